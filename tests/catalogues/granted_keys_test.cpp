// Every command key that the program grants to its main window, written out
// in full here rather than assembled from the plugin tables the program is
// built from: a key misspelt on either side, missing or extra, fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/app/shell_version.h"
#include "src/config/capability_grants.h"

namespace kt::config::testing {
namespace {

// The granted keys in key order, with how many grants each holds.
std::map<std::string, std::size_t> expected_grant_counts() {
    // clang-format off
    const std::vector<std::string> keys = {
        "plugin:app|identifier",
        "plugin:app|name",
        "plugin:app|" + std::string(shell::kShellVersionCommand),
        "plugin:app|version",
        "plugin:clipboard-manager|clear",
        "plugin:clipboard-manager|read_image",
        "plugin:clipboard-manager|read_text",
        "plugin:clipboard-manager|write_html",
        "plugin:clipboard-manager|write_image",
        "plugin:clipboard-manager|write_text",
        "plugin:dialog|ask",
        "plugin:dialog|confirm",
        "plugin:dialog|message",
        "plugin:dialog|open",
        "plugin:dialog|save",
        "plugin:event|emit",
        "plugin:event|emit_to",
        "plugin:event|listen",
        "plugin:event|unlisten",
        "plugin:fs|copy_file",
        "plugin:fs|create",
        "plugin:fs|exists",
        "plugin:fs|ftruncate",
        "plugin:fs|mkdir",
        "plugin:fs|read_dir",
        "plugin:fs|read_file",
        "plugin:fs|read_text_file",
        "plugin:fs|read_text_file_lines",
        "plugin:fs|read_text_file_lines_next",
        "plugin:fs|remove",
        "plugin:fs|rename",
        "plugin:fs|scope-app-index",
        "plugin:fs|scope-app-recursive",
        "plugin:fs|truncate",
        "plugin:fs|write",
        "plugin:fs|write_file",
        "plugin:fs|write_text_file",
        "plugin:http|fetch",
        "plugin:http|fetch_cancel",
        "plugin:http|fetch_read_body",
        "plugin:http|fetch_send",
        "plugin:image|from_bytes",
        "plugin:image|from_path",
        "plugin:image|new",
        "plugin:image|rgba",
        "plugin:image|size",
        "plugin:menu|append",
        "plugin:menu|create_default",
        "plugin:menu|get",
        "plugin:menu|insert",
        "plugin:menu|is_checked",
        "plugin:menu|is_enabled",
        "plugin:menu|items",
        "plugin:menu|new",
        "plugin:menu|popup",
        "plugin:menu|prepend",
        "plugin:menu|remove",
        "plugin:menu|remove_at",
        "plugin:menu|set_accelerator",
        "plugin:menu|set_as_app_menu",
        "plugin:menu|set_as_help_menu_for_nsapp",
        "plugin:menu|set_as_window_menu",
        "plugin:menu|set_as_windows_menu_for_nsapp",
        "plugin:menu|set_checked",
        "plugin:menu|set_enabled",
        "plugin:menu|set_icon",
        "plugin:menu|set_text",
        "plugin:menu|text",
        "plugin:opener|open_url",
        "plugin:opener|reveal_item_in_dir",
        "plugin:path|basename",
        "plugin:path|dirname",
        "plugin:path|extname",
        "plugin:path|is_absolute",
        "plugin:path|join",
        "plugin:path|normalize",
        "plugin:path|resolve",
        "plugin:path|resolve_directory",
        "plugin:resources|close",
        "plugin:shell|open",
        "plugin:tray|get_by_id",
        "plugin:tray|new",
        "plugin:tray|remove_by_id",
        "plugin:tray|set_icon",
        "plugin:tray|set_icon_as_template",
        "plugin:tray|set_menu",
        "plugin:tray|set_show_menu_on_left_click",
        "plugin:tray|set_temp_dir_path",
        "plugin:tray|set_title",
        "plugin:tray|set_tooltip",
        "plugin:tray|set_visible",
        "plugin:webview|get_all_webviews",
        "plugin:webview|internal_toggle_devtools",
        "plugin:webview|webview_position",
        "plugin:webview|webview_size",
        "plugin:window|available_monitors",
        "plugin:window|current_monitor",
        "plugin:window|cursor_position",
        "plugin:window|get_all_windows",
        "plugin:window|inner_position",
        "plugin:window|inner_size",
        "plugin:window|internal_toggle_maximize",
        "plugin:window|is_always_on_top",
        "plugin:window|is_closable",
        "plugin:window|is_decorated",
        "plugin:window|is_enabled",
        "plugin:window|is_focused",
        "plugin:window|is_fullscreen",
        "plugin:window|is_maximizable",
        "plugin:window|is_maximized",
        "plugin:window|is_minimizable",
        "plugin:window|is_minimized",
        "plugin:window|is_resizable",
        "plugin:window|is_visible",
        "plugin:window|monitor_from_point",
        "plugin:window|outer_position",
        "plugin:window|outer_size",
        "plugin:window|primary_monitor",
        "plugin:window|scale_factor",
        "plugin:window|theme",
        "plugin:window|title",
    };
    // clang-format on
    std::map<std::string, std::size_t> counts;
    // Each key starts at one grant. emplace returns false on a repeated key; that is reported as a
    // failure, and the first entry stays at 1.
    for (const std::string& key : keys) {
        EXPECT_TRUE(counts.emplace(key, 1).second) << key << " is listed twice";
    }
    // at() throws for a key that is not listed, so these two lines also require both keys to be
    // present. exists is expected with two grants and mkdir with three.
    counts.at("plugin:fs|exists") = 2;
    counts.at("plugin:fs|mkdir") = 3;
    // The map sorts the keys, so the order of the vector above does not matter; only the set of
    // keys and these counts do.
    return counts;
}

TEST(GrantedKeys, TheMainWindowIsGrantedExactlyTheseKeys) {
    const std::map<std::string, std::size_t> expected = expected_grant_counts();
    // Checks the list itself first: adding or dropping a line changes this count before anything
    // is compared with the program.
    ASSERT_EQ(expected.size(), 121u);

    const shell::Resolution resolution = build_resolution("main");
    std::map<std::string, std::size_t> granted;
    // Only the number of grants per key is kept, not the grants themselves.
    for (const auto& [key, grants] : resolution.allowed_commands) granted[key] = grants.size();

    // Each side's surplus by name, so that a misspelt key shows on both.
    for (const auto& [key, count] : granted) {
        // Reports each key by name, which the single map comparison below would not do as
        // readably.
        EXPECT_TRUE(expected.contains(key)) << "granted but not expected: " << key;
    }
    for (const auto& [key, count] : expected) {
        EXPECT_TRUE(granted.contains(key)) << "expected but not granted: " << key;
    }
    // This also compares counts, so a key granted the wrong number of times fails here even when
    // every name matches.
    EXPECT_EQ(granted, expected);
}

TEST(GrantedKeys, OnlyTheFourFetchCommandsCarryAScopeIdEachOfItsOwn) {
    const std::map<std::string, std::uint64_t> expected{
        {"plugin:http|fetch", 1},
        {"plugin:http|fetch_cancel", 2},
        {"plugin:http|fetch_read_body", 3},
        {"plugin:http|fetch_send", 4},
    };
    const shell::Resolution resolution = build_resolution("main");
    std::map<std::string, std::uint64_t> scoped;
    for (const auto& [key, grants] : resolution.allowed_commands) {
        for (const shell::ResolvedGrant& grant : grants) {
            if (grant.scope_id) {
                // emplace fails if one key carries two scoped grants, so each key can contribute
                // at most one id.
                EXPECT_TRUE(scoped.emplace(key, *grant.scope_id).second) << key;
            }
        }
    }
    // Every other key must carry no scoped grant, and the four fetch keys must carry four
    // different ids.
    EXPECT_EQ(scoped, expected);

    std::vector<std::uint64_t> ids;
    // Ids are gathered in the scope map's iteration order, so the comparison fixes that order too.
    // The table must hold exactly 1 through 4 and nothing more.
    for (const auto& [id, scope] : resolution.command_scopes) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kt::config::testing
