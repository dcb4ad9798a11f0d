/*
 * Fills the shell's configuration record section by section: identity, the single main window, the
 * two page locations, packaging, and the settings of the shell and fs plugins. Only the two
 * locations are parsed here, and each one goes through shell::expect_value.
 */
#include "src/config/app_configuration.h"

#include "shell/support/fatal.h"
#include "src/config/main_window.h"

namespace kt::config {

shell::AppConfiguration build_app_configuration(const ContextConstants& constants) {
    shell::AppConfiguration config;

    // Identity.
    config.product_name = "KestrinTessaline";
    // Read back through the optional that was just set, so the executable name is always the
    // product name.
    config.main_executable_name = *config.product_name;
    config.version = "1.0.0";
    config.identifier = "com.kestrin.lumo";

    // App section: the one window; security, tray icon and flags neutral.
    config.app.windows.push_back(main_window_configuration());

    // Where the page comes from.
    config.build.development_location =
        shell::expect_value(shell::Url::parse(constants.development_location));
    // The page location is parsed after the development location, so a bad development location is
    // reported first.
    config.build.page_location = shell::expect_value(shell::Url::parse(constants.page_location));

    // Packaging.
    config.bundle.icons = {
        "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
        "icons/icon.icns", "icons/icon.ico",
    };
    config.bundle.webview_install_mode =
        shell::WebViewInstaller{shell::InstallerKind::download_bootstrapper, /*silent=*/true};

    // Plugin settings.
    Json shell_settings = Json::object();
    // The shell plugin's open setting is the pattern "*", and fs gets requireLiteralLeadingDot
    // turned off.
    shell_settings["open"] = "*";
    Json fs_settings = Json::object();
    fs_settings["requireLiteralLeadingDot"] = false;
    config.plugins.emplace("shell", std::move(shell_settings));
    config.plugins.emplace("fs", std::move(fs_settings));

    return config;
}

}  // namespace kt::config
