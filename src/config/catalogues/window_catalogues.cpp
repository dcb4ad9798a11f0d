// The catalogues of the web-view and window command groups, called by the
// page under "webview" and "window".  Every permission is the allow/deny
// pair of one command.

#include "src/config/catalogues/catalogue_builders.h"
#include "src/config/catalogues/namespace_catalogues.h"

namespace kt::config::catalogues {
namespace {

// Commands in the order of their "allow-" identifiers; default sets in
// their stored order.

constexpr std::string_view kWebviewCommands[] = {
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "get_all_webviews",
    "internal_toggle_devtools",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_position",
    "webview_show",
    "webview_size",
};
// Only four of the 18 webview commands are in the default set. The other fourteen appear in the
// catalogue only as their allow/deny pairs.
constexpr std::string_view kWebviewDefaultSet[] = {
    "allow-get-all-webviews",
    "allow-webview-position",
    "allow-webview-size",
    "allow-internal-toggle-devtools",
};

// There are 74 commands in this table. The ordering check has real work here: "set_max_size"
// precedes "set_maximizable" because after "set-max" the byte '-' is less than 'i'. Likewise
// "inner_size" precedes "internal_toggle_maximize" because after "in" the byte 'n' is less than
// 't'. "is_maximizable" precedes "is_maximized" because after "is-maximiz" the byte 'a' is less
// than 'e'. "set_title" precedes "set_title_bar_style" by the shorter-prefix rule.
constexpr std::string_view kWindowCommands[] = {
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "get_all_windows",
    "hide",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_fullscreen",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};
// Queries only: no "set_" command and not "toggle_maximize".
constexpr std::string_view kWindowDefaultSet[] = {
    "allow-get-all-windows",    "allow-scale-factor",
    "allow-inner-position",     "allow-outer-position",
    "allow-inner-size",         "allow-outer-size",
    "allow-is-fullscreen",      "allow-is-minimized",
    "allow-is-maximized",       "allow-is-focused",
    "allow-is-decorated",       "allow-is-resizable",
    "allow-is-maximizable",     "allow-is-minimizable",
    "allow-is-closable",        "allow-is-visible",
    "allow-is-enabled",         "allow-title",
    "allow-current-monitor",    "allow-primary-monitor",
    "allow-monitor-from-point", "allow-available-monitors",
    "allow-cursor-position",    "allow-theme",
    "allow-is-always-on-top",   "allow-internal-toggle-maximize",
};

// If either table is reordered, or a command is added out of place or twice, the build fails here.
static_assert(in_key_order(kWebviewCommands));
static_assert(in_key_order(kWindowCommands));

}  // namespace

// Yields 36 permissions: all 18 "allow-" entries, then all 18 "deny-" entries. The default set has
// four members.
shell::PermissionCatalogue core_webview_catalogue() {
    return per_command_catalogue(kWebviewCommands, kWebviewDefaultSet);
}

// Yields 148 permissions, 74 "allow-" then 74 "deny-", and a default set of 26 query permissions.
shell::PermissionCatalogue core_window_catalogue() {
    return per_command_catalogue(kWindowCommands, kWindowDefaultSet);
}

}  // namespace kt::config::catalogues
