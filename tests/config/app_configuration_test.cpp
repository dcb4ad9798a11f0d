/*
 * Checks the shell::AppConfiguration that build_app_configuration makes from kContextConstants. It
 * covers the identity fields, the single "main" window, and the release and development page
 * locations with how window_page_url chooses between them. It also checks the empty security
 * settings, the two plugin entries and the bundle settings. The fixture builds a fresh
 * configuration for each test. The fixed-WebView-runtime checks read and write a process
 * environment variable, and they unset it so no value carries into other tests.
 */
#include "src/config/app_configuration.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/app/page_address.h"
#include "shell/app/webview_runtime.h"

namespace kt::config {
namespace {

class AppConfigurationTest : public testing::Test {
protected:
    // As a member initializer this runs for each TEST_F, so no test sees another's changes.
    shell::AppConfiguration config = build_app_configuration(kContextConstants);
};

TEST_F(AppConfigurationTest, Identity) {
    EXPECT_EQ(config.product_name, "KestrinTessaline");
    EXPECT_EQ(config.main_executable_name, "KestrinTessaline");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.identifier, "com.kestrin.lumo");
    EXPECT_FALSE(config.schema.has_value());
    ASSERT_EQ(config.app.windows.size(), 1u);
    EXPECT_EQ(config.app.windows[0].label, "main");
    EXPECT_FALSE(config.app.tray_icon.has_value());
}

TEST_F(AppConfigurationTest, PageLocationAndItsAppPath) {
    ASSERT_TRUE(config.build.page_location.has_value());
    // std::get throws if the location holds anything but a Url, which fails the test with an
    // exception.
    const auto& page = std::get<shell::Url>(*config.build.page_location);
    EXPECT_EQ(page.scheme(), "https");
    EXPECT_EQ(page.path(), "/tool/index.html");
    EXPECT_EQ(page.port(), 443);

    // The last argument says whether this is a development build. With false, the window resolves
    // to the page location itself.
    auto resolved = shell::window_page_url(config.app.windows[0], config.build, false);
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(*resolved, page);
}

TEST_F(AppConfigurationTest, DevelopmentLocationIsOnlyForDevelopmentBuilds) {
    ASSERT_TRUE(config.build.development_location.has_value());
    const shell::Url& dev = *config.build.development_location;
    EXPECT_EQ(dev.str(), "http://localhost:1420/");
    EXPECT_EQ(dev.host(), "localhost");
    EXPECT_EQ(dev.port(), 1420);

    auto released = shell::window_page_url(config.app.windows[0], config.build, false);
    auto development = shell::window_page_url(config.app.windows[0], config.build, true);
    ASSERT_TRUE(released && development);
    // The release page is https on port 443 and the development server is http on 1420, so their
    // origins differ.
    EXPECT_FALSE(released->same_origin(dev));
    EXPECT_EQ(development->str(), "http://localhost:1420/index.html");
}

TEST_F(AppConfigurationTest, SecurityAddsNothing) {
    const shell::SecuritySettings& security = config.app.security;
    EXPECT_FALSE(security.content_security_policy || security.development_content_security_policy ||
                 security.headers);
    EXPECT_FALSE(security.freeze_prototype || security.asset_protocol.enabled);
    EXPECT_TRUE(security.asset_protocol.scope.empty() && security.capabilities.empty());
    EXPECT_EQ(security.isolation, shell::IsolationPattern::none);
    EXPECT_FALSE(config.app.global_script_object);
}

TEST_F(AppConfigurationTest, PluginSettingsHoldShellAndFsOnly) {
    EXPECT_EQ(config.plugins.size(), 2u);
    // dump() gives compact JSON text, so the comparison pins both keys and values exactly.
    EXPECT_EQ(config.plugins.at("shell").dump(), R"({"open":"*"})");
    EXPECT_EQ(config.plugins.at("fs").dump(), R"({"requireLiteralLeadingDot":false})");
    // "Shell" checks that plugin keys are matched case-sensitively.
    for (const char* other : {"clipboard-manager", "http", "dialog", "opener", "Shell"}) {
        EXPECT_EQ(config.plugins.count(other), 0u) << other;
    }
}

TEST_F(AppConfigurationTest, BundleIconsAndInstallModeSetNoRuntimeFolder) {
    EXPECT_EQ(config.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png",
                                                             "icons/icon.icns", "icons/icon.ico"}));
    const auto& installer = std::get<shell::WebViewInstaller>(config.bundle.webview_install_mode);
    EXPECT_EQ(installer.kind, shell::InstallerKind::download_bootstrapper);
    EXPECT_TRUE(installer.silent);

    ::unsetenv(shell::kFixedWebViewRuntimeVariable);
    bool asked = false;
    // In download-bootstrapper mode, apply_fixed_webview_runtime returns nothing and never calls
    // the resource-folder callback, so asked stays false.
    auto set = shell::apply_fixed_webview_runtime(config.bundle, [&] {
        asked = true;
        return std::optional<std::string>("/opt/kestrin");
    });
    EXPECT_FALSE(set.has_value());
    EXPECT_FALSE(asked);
    EXPECT_EQ(std::getenv(shell::kFixedWebViewRuntimeVariable), nullptr);
}

TEST(FixedWebViewRuntime, PointsAtTheResourceFolderWhenOneIsShipped) {
    shell::BundleSettings bundle;
    bundle.webview_install_mode = shell::FixedWebViewRuntime{"runtime/webview"};
    auto set = shell::apply_fixed_webview_runtime(
        bundle, [] { return std::optional<std::string>("/opt/app"); });
    // The fixed runtime path is joined to the folder: "/opt/app" and "runtime/webview" give
    // "/opt/app/runtime/webview".
    EXPECT_EQ(set, "/opt/app/runtime/webview");
    EXPECT_STREQ(std::getenv(shell::kFixedWebViewRuntimeVariable), "/opt/app/runtime/webview");
    ::unsetenv(shell::kFixedWebViewRuntimeVariable);
    // When the callback yields no folder, nothing is set and the result is empty.
    EXPECT_FALSE(
        shell::apply_fixed_webview_runtime(bundle, [] { return std::optional<std::string>(); }));
}

}  // namespace
}  // namespace kt::config
