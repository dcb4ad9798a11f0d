#pragma once

// One window of the application and the web view inside it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/config/url.h"

namespace kt::shell {

// Title of a window whose configuration leaves out `title`.
inline constexpr std::string_view kDefaultWindowTitle = "Kestrin Shell";

// A path relative to the page location, e.g. "index.html".
struct AppPath {
    std::string path;
    friend bool operator==(const AppPath&, const AppPath&) = default;
};

// What the window's web view shows: an app path or a full URL.
using PageAddress = std::variant<AppPath, Url>;

struct LogicalSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
    friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

// Keep the window on the screen: on/off, or with a margin.
using PreventOverflow = std::variant<bool, LogicalSize>;

enum class Theme : std::uint8_t { light, dark };
enum class TitleBarStyle : std::uint8_t { visible, transparent, overlay };
enum class BackgroundThrottling : std::uint8_t { disabled, suspend, throttle };

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<Color> color;
    friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

struct WindowConfiguration {
    std::string label = "main";                                 // 1
    bool create = true;                                         // 2
    PageAddress url = AppPath{"index.html"};                    // 3
    std::optional<std::string> user_agent;                      // 4
    bool drag_drop_enabled = true;                              // 5
    bool center = false;                                        // 6
    std::optional<double> x;                                    // 7
    std::optional<double> y;                                    // 8
    double width = 800;                                         // 9
    double height = 600;                                        // 10
    std::optional<double> min_width;                            // 11
    std::optional<double> min_height;                           // 12
    std::optional<double> max_width;                            // 13
    std::optional<double> max_height;                           // 14
    std::optional<PreventOverflow> prevent_overflow;            // 15
    bool resizable = true;                                      // 16
    bool maximizable = true;                                    // 17
    bool minimizable = true;                                    // 18
    bool closable = true;                                       // 19
    std::string title = std::string(kDefaultWindowTitle);       // 20
    bool fullscreen = false;                                    // 21
    bool focus = true;                                          // 22
    bool transparent = false;                                   // 23
    bool maximized = false;                                     // 24
    bool visible = true;                                        // 25
    bool decorations = true;                                    // 26
    bool always_on_bottom = false;                              // 27
    bool always_on_top = false;                                 // 28
    bool visible_on_all_workspaces = false;                     // 29
    bool content_protected = false;                             // 30
    bool skip_taskbar = false;                                  // 31
    std::optional<std::string> window_classname;                // 32
    std::optional<Theme> theme;                                 // 33
    TitleBarStyle title_bar_style = TitleBarStyle::visible;     // 34
    std::optional<LogicalPosition> traffic_light_position;      // 35
    bool hidden_title = false;                                  // 36
    bool accept_first_mouse = false;                            // 37
    std::optional<std::string> tabbing_identifier;              // 38
    std::optional<std::string> additional_browser_args;         // 39
    bool shadow = true;                                         // 40
    std::optional<WindowEffects> window_effects;                // 41
    bool incognito = false;                                     // 42
    std::optional<std::string> parent;                          // 43
    std::optional<Url> proxy_url;                               // 44
    bool zoom_hotkeys_enabled = false;                          // 45
    bool browser_extensions_enabled = false;                    // 46
    bool use_https_scheme = false;                              // 47
    std::optional<bool> devtools;                               // 48
    std::optional<Color> background_color;                      // 49
    std::optional<BackgroundThrottling> background_throttling;  // 50
    bool javascript_disabled = false;                           // 51
    bool allow_link_preview = true;                             // 52
    bool disable_input_accessory_view = false;                  // 53

    friend bool operator==(const WindowConfiguration&, const WindowConfiguration&) = default;
};

// Reads a window configuration from a JSON object given as text.  Each
// member's key names a field by its canonical key or an alias; left-out
// fields take their defaults.  Errors: a field named twice ("duplicate
// field `<key>`"), a key that names no field, a value of the wrong type
// (the message names the key), text that is not a JSON object.
std::expected<WindowConfiguration, std::string> read_window_configuration(std::string_view json);

}  // namespace kt::shell
