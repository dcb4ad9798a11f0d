#pragma once

// The whole configuration of an application of the shell.

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "shell/config/url.h"
#include "shell/config/window_configuration.h"
#include "shell/support/json.h"
#include "shell/support/keyed_hash.h"

namespace kt::shell {

enum class IsolationPattern : std::uint8_t { none };

struct AssetProtocolSettings {
    bool enabled = false;
    std::vector<std::string> scope;  // path globs the protocol may serve
};

struct SecuritySettings {
    std::optional<std::string> content_security_policy;
    std::optional<std::string> development_content_security_policy;
    bool freeze_prototype = false;
    AssetProtocolSettings asset_protocol;
    IsolationPattern isolation = IsolationPattern::none;
    std::vector<Json> capabilities;  // capability entries declared in the configuration
    std::optional<std::map<std::string, std::string>> headers;  // extra response headers
};

struct TrayIconSettings {
    std::string icon_path;
    std::optional<std::string> tooltip;
};

struct AppSection {
    std::vector<WindowConfiguration> windows;
    SecuritySettings security;
    std::optional<TrayIconSettings> tray_icon;
    bool global_script_object = false;    // give the page the shell's global script object
    bool private_platform_api = false;    // platform-private APIs, where a platform has them
    bool desktop_application_id = false;  // announce the identifier to the desktop
};

// Where the released page comes from: a URL, or a folder of page files.
struct PageFolder {
    std::string path;
};
using PageSource = std::variant<Url, PageFolder>;

struct BuildSettings {
    std::optional<Url> development_location;
    std::optional<PageSource> page_location;
    std::optional<std::string> before_development_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_bundle_command;
    std::optional<std::string> runner;
    std::optional<std::vector<std::string>> features;
    bool strip_unused_commands = false;
};

// How the web-view run time reaches the user's machine (a Windows
// packaging setting; on Linux the system's WebKitGTK is used).
enum class InstallerKind : std::uint8_t {
    skip,
    download_bootstrapper,
    embed_bootstrapper,
    offline_installer,
};

struct WebViewInstaller {
    InstallerKind kind = InstallerKind::download_bootstrapper;
    bool silent = true;
};

struct FixedWebViewRuntime {
    std::string path;  // inside the program's resource folder
};

using WebViewInstallMode = std::variant<WebViewInstaller, FixedWebViewRuntime>;

struct BundleSettings {
    bool active = false;
    std::vector<std::string> icons;
    WebViewInstallMode webview_install_mode = WebViewInstaller{};
    std::vector<std::string> resources;
    std::optional<std::string> publisher;
    std::optional<std::string> copyright;
    std::optional<std::string> category;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
};

// Settings for each plugin, by the name it is registered under.
using PluginSettings = std::unordered_map<std::string, Json, KeyedHash, StringEqual>;

struct AppConfiguration {
    std::optional<std::string> schema;
    std::optional<std::string> product_name;
    std::optional<std::string> main_executable_name;
    std::optional<std::string> version;
    std::string identifier;
    AppSection app;
    BuildSettings build;
    BundleSettings bundle;
    PluginSettings plugins;
};

}  // namespace kt::shell
