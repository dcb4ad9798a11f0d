/*
 * Checks the shell::AppContext that build_app_context makes. It covers the built-in window icon,
 * an empty asset store, optionals left absent, and package information taken from the constants. A
 * constant that fails to parse must end the build with a shell::FatalError whose message is also
 * written to stderr. The fixture builds one context in SetUpTestSuite, and every TEST_F in the
 * suite shares it until TearDownTestSuite deletes it. A change one test makes to it, such as the
 * asset store's prepare(), is seen by later tests.
 */
#include "src/config/app_context.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/support/fatal.h"
#include "src/config/default_icon.h"

namespace kt::config {
namespace {

class AppContextTest : public testing::Test {
protected:
    // Built once for the whole suite and reached through a static pointer, because the static
    // hooks cannot use a member.
    static void SetUpTestSuite() { context_ = new shell::AppContext(build_app_context()); }
    static void TearDownTestSuite() { delete context_; }
    static shell::AppContext* context_;
};
shell::AppContext* AppContextTest::context_ = nullptr;

TEST_F(AppContextTest, DefaultIconIsOpaque32By32OverConstantBytes) {
    ASSERT_TRUE(context_->default_window_icon.has_value());
    const shell::RgbaImage& icon = *context_->default_window_icon;
    EXPECT_EQ(icon.width(), 32u);
    EXPECT_EQ(icon.height(), 32u);
    // 32 by 32 pixels at 4 bytes each make 4096 bytes.
    ASSERT_EQ(icon.pixels().size(), 4096u);
    EXPECT_TRUE(icon.refers_to_constant());
    // Equal data pointers show the icon refers to the constant bytes rather than holding a copy.
    EXPECT_EQ(icon.pixels().data(), default_icon_pixels().data());
    // Starting at index 3 and stepping by 4 visits the alpha byte of each RGBA pixel. ASSERT stops
    // at the first non-opaque pixel.
    for (std::size_t i = 3; i < icon.pixels().size(); i += 4) {
        ASSERT_EQ(icon.pixels()[i], 255) << "alpha of pixel " << i / 4;
    }
    // Something is drawn: the icon is not one flat colour.
    auto first = icon.pixels().subspan(0, 4);
    bool varied = false;
    for (std::size_t i = 0; i < icon.pixels().size(); i += 4) {
        // Compares every 4-byte pixel with the first; one difference is enough.
        varied |= !std::equal(first.begin(), first.end(), icon.pixels().begin() + i);
    }
    EXPECT_TRUE(varied);
}

TEST_F(AppContextTest, AssetStoreIsEmpty) {
    shell::AssetStore& assets = *context_->assets;
    // prepare() is called before any lookup.
    assets.prepare();
    // Covers a bare name, a leading slash, an empty path and the path the page uses.
    for (const char* path : {"index.html", "/index.html", "", "tool/index.html"}) {
        EXPECT_FALSE(assets.get_asset(path).has_value()) << path;
        EXPECT_TRUE(assets.content_security_hashes(path).empty()) << path;
    }
    EXPECT_TRUE(assets.list_assets().empty());
}

TEST_F(AppContextTest, OptionalsAreAbsentNotEmpty) {
    EXPECT_FALSE(context_->app_icon.has_value());
    EXPECT_FALSE(context_->global_api_scripts.has_value());
}

TEST_F(AppContextTest, PackageInformation) {
    const shell::PackageInfo& package = context_->package_info;
    EXPECT_EQ(package.name, "KestrinTessaline");
    EXPECT_EQ(package.name, *context_->config.product_name);
    // Equal text at different addresses shows the package name has its own storage.
    EXPECT_NE(package.name.data(), context_->config.product_name->data());
    EXPECT_EQ(package.version, shell::parse_semantic_version("1.0.0").value());
    EXPECT_EQ(package.version.major, 1u);
    EXPECT_EQ(package.version.minor, 0u);
    EXPECT_EQ(package.version.patch, 0u);
    EXPECT_TRUE(package.version.pre_release.empty() && package.version.build_metadata.empty());
    EXPECT_EQ(package.authors, "you");
    EXPECT_EQ(package.package_name, "kestrin");
    EXPECT_NE(package.description.find("Kestrin"), std::string_view::npos);
}

TEST(AppContextParseFailure, ABrokenConstantStopsWithTheParsersDescription) {
    struct Case {
        ContextConstants constants;
        const char* what;
    };
    ContextConstants good = kContextConstants;
    // field is a pointer to a ContextConstants member. Each call returns a copy of the good
    // constants with only that field replaced, so each case breaks exactly one value.
    auto with = [&](auto field, std::string_view value) {
        ContextConstants c = good;
        c.*field = value;
        return c;
    };
    const Case cases[] = {
        {with(&ContextConstants::package_version, "1.0"), "version with two numbers"},
        {with(&ContextConstants::package_version, "01.0.0"), "version with a leading zero"},
        {with(&ContextConstants::development_location, "localhost:1420"), "development URL"},
        {with(&ContextConstants::page_location, "https://"), "page URL"},
        {with(&ContextConstants::window_pattern, "[main"), "window pattern"},
    };
    for (const Case& c : cases) {
        // Capturing stderr lets the test check that the same message was reported there.
        testing::internal::CaptureStderr();
        std::string message;
        try {
            build_app_context(c.constants);
        } catch (const shell::FatalError& error) {
            message = error.message();
        }
        std::string report = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(message.starts_with("unexpected error value: ")) << c.what << ": " << message;
        // The message must carry a description after the fixed prefix, not the prefix alone.
        EXPECT_GT(message.size(), std::string_view("unexpected error value: ").size()) << c.what;
        EXPECT_NE(report.find(message), std::string::npos) << c.what << ": " << report;
    }
}

}  // namespace
}  // namespace kt::config
