/*
 * Builds the main window's resolved grants from fixed tables: a command list per plugin, the keys
 * granted more than once, the four fetch commands tied to command scopes, and two whole-plugin
 * scopes. build_resolution walks the command table and looks up each key in the repeat and scope
 * tables. Every grant gets the same local execution context and its own compiled copy of the
 * window pattern. The ids in kScopedGrants link each fetch grant to its entry in command_scopes,
 * so both uses must keep the same ids.
 */
#include "src/config/capability_grants.h"

#include <array>
#include <initializer_list>

#include "shell/app/shell_version.h"
#include "shell/support/fatal.h"

namespace kt::config {
namespace {

struct PluginGrants {
    std::string_view plugin;
    std::initializer_list<std::string_view> commands;
};

// The commands granted to the main window, by plugin; one grant each
// unless listed below.  "scope-app-index" and "scope-app-recursive" are not
// commands of the file-system plugin: they stand in the allowed-command
// lists of two fs permissions and are granted as they stand.
// clang-format off
const std::initializer_list<PluginGrants> kGrantedCommands = {
    {"app", {"identifier", "name", shell::kShellVersionCommand, "version"}},
    {"clipboard-manager", {"clear", "read_image", "read_text", "write_html", "write_image",
                           "write_text"}},
    {"dialog", {"ask", "confirm", "message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs", {"copy_file", "create", "exists", "ftruncate", "mkdir", "read_dir", "read_file",
            "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "remove",
            "rename", "scope-app-index", "scope-app-recursive", "truncate", "write",
            "write_file", "write_text_file"}},
    {"http", {"fetch", "fetch_cancel", "fetch_read_body", "fetch_send"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items",
              "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
              "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
              "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
              "set_text", "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
              "resolve_directory"}},
    {"resources", {"close"}},
    {"shell", {"open"}},
    {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
              "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
              "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                 "webview_size"}},
    {"window", {"available_monitors", "current_monitor", "cursor_position", "get_all_windows",
                "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
                "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
                "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                "is_resizable", "is_visible", "monitor_from_point", "outer_position",
                "outer_size", "primary_monitor", "scale_factor", "theme", "title"}},
};
// clang-format on

// Keys with more than one grant.
struct GrantCount {
    std::string_view key;
    std::size_t grants;
};
// Looked up by grant_count with the full command key. For example, plugin:fs|mkdir gets a list of
// three identical grants, and a key not listed here gets one.
constexpr std::array<GrantCount, 2> kRepeatedGrants{{
    {"plugin:fs|exists", 2},
    {"plugin:fs|mkdir", 3},
}};

// The HTTP fetch commands carry a command scope each, all with the same
// entries (the fourth repeats the second).
struct ScopedGrant {
    std::string_view key;
    std::uint64_t scope_id;
};
// Ids 1 to 4 serve both as the scope_id of each fetch grant and as the key of its entry in
// command_scopes.
constexpr std::array<ScopedGrant, 4> kScopedGrants{{
    {"plugin:http|fetch", 1},
    {"plugin:http|fetch_cancel", 2},
    {"plugin:http|fetch_read_body", 3},
    {"plugin:http|fetch_send", 4},
}};
// url_entries turns these patterns into objects in this order, and the repeat is kept as it
// stands.
constexpr std::array<std::string_view, 4> kFetchUrlPatterns{"https://*", "https://*:*", "http://*",
                                                            "https://*:*"};

// Whole-plugin scopes.
constexpr std::string_view kFsScopePath = "**/*";
// The opener scope is global, unlike the fetch scopes, so it applies to the whole plugin rather
// than to one command.
constexpr std::array<std::string_view, 4> kOpenerUrlPatterns{"mailto:*", "tel:*", "http://*",
                                                             "https://*"};

// Each pattern becomes an object with a single member, url, in the order of the span. An empty
// span gives an empty list.
std::vector<Json> url_entries(std::span<const std::string_view> patterns) {
    std::vector<Json> entries;
    entries.reserve(patterns.size());
    for (std::string_view pattern : patterns) {
        Json entry = Json::object();
        entry["url"] = pattern;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Linear search over the two repeated keys. Any other key, including one that is not in
// kGrantedCommands, gets 1.
std::size_t grant_count(std::string_view key) {
    for (const GrantCount& repeated : kRepeatedGrants) {
        if (repeated.key == key) return repeated.grants;
    }
    return 1;
}

// Gives nullopt for every key except the four fetch commands, so all other grants carry no command
// scope.
std::optional<std::uint64_t> scope_id(std::string_view key) {
    for (const ScopedGrant& scoped : kScopedGrants) {
        if (scoped.key == key) return scoped.scope_id;
    }
    return std::nullopt;
}

}  // namespace

shell::Resolution build_resolution(std::string_view window_pattern) {
    shell::Resolution resolution;

    for (const PluginGrants& plugin : kGrantedCommands) {
        for (std::string_view command : plugin.commands) {
            shell::CommandKey key = shell::make_command_key(plugin.plugin, command);
            std::vector<shell::ResolvedGrant> grants;
            std::size_t count = grant_count(key);
            grants.reserve(count);
            // The pattern is compiled again on each pass, so each grant holds its own Glob. A
            // pattern that does not compile fails at the very first grant.
            for (std::size_t i = 0; i < count; ++i) {
                shell::ResolvedGrant grant;
                grant.context = shell::ExecutionContext::local();
                grant.window_patterns.push_back(
                    shell::expect_value(shell::Glob::compile(window_pattern)));
                // Set on every copy, so all the repeated grants of one key point to the same
                // scope.
                grant.scope_id = scope_id(key);
                grants.push_back(std::move(grant));
            }
            shell::insert_replacing(resolution.allowed_commands, std::move(key), std::move(grants));
        }
    }

    // One scope per fetch command, each a fresh copy of the same four url entries, keyed by the
    // ids the grants carry.
    for (const ScopedGrant& scoped : kScopedGrants) {
        resolution.command_scopes.emplace(scoped.scope_id,
                                          shell::ResolvedScope{url_entries(kFetchUrlPatterns), {}});
    }

    // The fs scope holds the bare path string, not an object with a url member like the other
    // scopes.
    resolution.global_scopes.emplace("fs", shell::ResolvedScope{{Json(kFsScopePath)}, {}});
    resolution.global_scopes.emplace("opener",
                                     shell::ResolvedScope{url_entries(kOpenerUrlPatterns), {}});

    resolution.own_commands_checked = false;
    return resolution;
}

}  // namespace kt::config
