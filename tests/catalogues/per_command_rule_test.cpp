// The per-command rule: "allow-<c>" allows c alone and "deny-<c>" denies
// it alone, with <c> the command with "_" turned into "-"; and the few
// permissions that break it.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/app/shell_version.h"
#include "tests/catalogues/built_catalogues.h"

namespace kt::config::testing {
namespace {

// Copies the command and turns each underscore into a dash, leaving every other character as it
// is; for example "set_size_constraints" becomes "set-size-constraints".
std::string dashed(std::string_view command) {
    std::string text(command);
    for (char& c : text) {
        if (c == '_') c = '-';
    }
    return text;
}

// When text is shorter than prefix, substr clamps to the whole text, and that shorter string can
// never equal prefix, so the result is false rather than an out-of-range error.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Gathers the commands that the catalogue's "deny-" permissions deny into
// `commands`, checking on the way that each deny/allow pair follows the
// rule.  `outside_rule` lists identifiers that the check skips.
void check_pairs(std::string_view name, const std::set<std::string>& outside_rule,
                 std::set<std::string>& commands) {
    // Names the catalogue in every failure reported below, since one call checks many permissions.
    SCOPED_TRACE(name);
    const shell::PermissionCatalogue& cat = catalogue(name);
    for (const auto& [id, p] : cat.permissions) {
        // An identifier listed in outside_rule is skipped before anything is asserted about it, so
        // a "deny-" permission that carries no command does not trip the size check.
        if (outside_rule.contains(id) || !starts_with(id, "deny-")) continue;
        SCOPED_TRACE(id);
        // ASSERT ends this call on failure, so front() below is never read from an empty list.
        ASSERT_EQ(p.denied_commands.size(), 1u);
        EXPECT_TRUE(p.allowed_commands.empty());
        const std::string& command = p.denied_commands.front();
        // For example, the command "open_url" must sit under the identifier "deny-open-url".
        EXPECT_EQ(id, "deny-" + dashed(command));
        EXPECT_FALSE(p.scope_allow || p.scope_deny || p.platforms);
        // Because this is a set, a command denied by two permissions is counted once, and the
        // callers' count comparisons would then fail.
        commands.insert(command);

        // find_permission gives null when the twin is absent, and the ASSERT stops before it is
        // dereferenced.
        const shell::Permission* allow = shell::find_permission(cat, "allow-" + dashed(command));
        ASSERT_NE(allow, nullptr);
        // The twin must still exist, but an allow listed in outside_rule skips the one-command
        // shape check. This is how the wider fs allows pass.
        if (outside_rule.contains(allow->identifier)) continue;
        EXPECT_EQ(allow->allowed_commands, Texts{command});
        EXPECT_TRUE(allow->denied_commands.empty());
        EXPECT_FALSE(allow->scope_allow || allow->scope_deny || allow->platforms);
    }
}

TEST(PerCommandRule, EveryPermissionOutsideFsAndOpenerIsOneHalfOfAPair) {
    // Half the permissions are "deny-" ones, and each has its "allow-" twin.
    for (std::string_view name : {"clipboard-manager", "core:app", "core:event", "core:image",
                                  "core:menu", "core:path", "core:resources", "core:tray",
                                  "core:webview", "core:window", "dialog", "http", "shell"}) {
        std::set<std::string> commands;
        check_pairs(name, {}, commands);
        // Each "deny-" adds one command and each pair is two permissions. The equality therefore
        // holds only if the catalogue has no allow without a deny twin and no permission of any
        // other kind.
        EXPECT_EQ(2 * commands.size(), catalogue(name).permissions.size()) << name;
    }
}

TEST(PerCommandRule, OpenerHasOneExtraPermission) {
    std::set<std::string> commands;
    // Exempting "allow-default-urls" lets it sit beside the pairs without being taken for a twin.
    check_pairs("opener", {"allow-default-urls"}, commands);
    EXPECT_EQ(commands, (std::set<std::string>{"open_path", "open_url", "reveal_item_in_dir"}));
    // With three commands, three pairs plus the one extra give seven permissions.
    EXPECT_EQ(catalogue("opener").permissions.size(), 2 * commands.size() + 1);
}

TEST(PerCommandRule, ShellVersionCommandHasItsPair) {
    const std::string suffix = dashed(shell::kShellVersionCommand);
    // The constant must hold exactly one underscore in that place for its pair to be named this
    // way.
    EXPECT_EQ(suffix, "shell-version");
    EXPECT_EQ(permission("core:app", "allow-" + suffix).allowed_commands,
              Texts{std::string(shell::kShellVersionCommand)});
    EXPECT_EQ(permission("core:app", "deny-" + suffix).denied_commands,
              Texts{std::string(shell::kShellVersionCommand)});
}

TEST(PerCommandRule, SimilarCommandsHaveSeparatePermissions) {
    struct Case {
        std::string_view name, identifier, allowed;
    };
    const Case cases[] = {
        {"core:window", "allow-set-size", "set_size"},
        {"core:window", "allow-set-size-constraints", "set_size_constraints"},
        {"core:window", "allow-title", "title"},
        {"core:window", "allow-set-title", "set_title"},
        {"core:window", "allow-theme", "theme"},
        {"core:window", "allow-cursor-position", "cursor_position"},
        {"core:window", "allow-toggle-maximize", "toggle_maximize"},
        {"core:window", "allow-internal-toggle-maximize", "internal_toggle_maximize"},
        {"core:webview", "allow-webview-position", "webview_position"},
        {"core:webview", "allow-set-webview-position", "set_webview_position"},
        {"core:app", "allow-version", "version"},
        {"core:app", "allow-app-hide", "app_hide"},
        {"fs", "allow-read-text-file-lines-next", "read_text_file_lines_next"},
    };
    // Each row pairs a command with one that extends it or shares a prefix. Each identifier must
    // therefore select its own command, not a longer or shorter neighbour.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(permission(c.name, c.identifier).allowed_commands, Texts{std::string(c.allowed)});
    }
    // "core" holds no permissions of its own, and lookup matches whole identifiers: a truncated
    // "allow-set-siz" finds nothing.
    EXPECT_EQ(shell::find_permission(catalogue("core"), "allow-version"), nullptr);
    EXPECT_EQ(shell::find_permission(catalogue("core:window"), "allow-set-siz"), nullptr);
}

TEST(PerCommandRule, FsPairsWithTheTwoWiderAllows) {
    // Two allows grant more than their one command, and two denies carry no command at all.
    const std::set<std::string> outside_rule = {
        "allow-read-text-file-lines", "allow-write-file",        // allow more
        "deny-webview-data-linux", "deny-webview-data-windows",  // carry nothing
    };
    std::set<std::string> commands;
    check_pairs("fs", outside_rule, commands);
    // The 25 commands come from the "deny-" permissions that follow the rule.
    EXPECT_EQ(commands.size(), 25u);

    // Their "deny-" twins were checked above and deny the command alone.
    EXPECT_EQ(permission("fs", "allow-read-text-file-lines").allowed_commands,
              (Texts{"read_text_file_lines", "read_text_file_lines_next"}));
    EXPECT_EQ(permission("fs", "allow-write-file").allowed_commands,
              (Texts{"write_file", "open", "write"}));
    // The wider allows still deny nothing and add no allowed scope.
    for (std::string_view id : {"allow-read-text-file-lines", "allow-write-file"}) {
        const shell::Permission& p = permission("fs", id);
        EXPECT_TRUE(p.denied_commands.empty()) << id;
        EXPECT_FALSE(p.scope_allow) << id;
    }
}

}  // namespace
}  // namespace kt::config::testing
