// The resolved grants of the core command groups agree with their
// catalogues' default sets.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/app/shell_version.h"
#include "src/config/app_context.h"
#include "src/config/capability_grants.h"
#include "tests/catalogues/built_catalogues.h"

namespace kt::config::testing {
namespace {

// Keeps the command part of each key under "plugin:<plugin>|"; for example, "plugin:app|name" with
// plugin "app" gives "name". The trailing "|" stops one plugin's prefix from matching a longer
// plugin name.
std::set<std::string> granted_commands(const shell::Resolution& resolution,
                                       std::string_view plugin) {
    const std::string prefix = "plugin:" + std::string(plugin) + "|";
    std::set<std::string> commands;
    for (const auto& [key, grants] : resolution.allowed_commands) {
        if (key.starts_with(prefix)) commands.insert(key.substr(prefix.size()));
    }
    return commands;
}

// Unions the allowed commands of each default-set member. Denied commands are ignored, and a
// member that is not a permission is reported and skipped.
std::set<std::string> default_set_commands(std::string_view name) {
    std::set<std::string> commands;
    for (const std::string& member : catalogue(name).default_set->members) {
        const shell::Permission* p = shell::find_permission(catalogue(name), member);
        if (!p) {
            ADD_FAILURE() << name << ": " << member << " is not a permission";
            continue;
        }
        commands.insert(p->allowed_commands.begin(), p->allowed_commands.end());
    }
    return commands;
}

// Each count equals the default member count in the counts test, so each member adds exactly one
// command not added by another.
TEST(GrantsConsistency, EachGroupIsGrantedExactlyWhatItsDefaultSetAllows) {
    const shell::Resolution resolution = build_resolution("main");
    struct Case {
        std::string_view name, plugin;
        std::size_t commands;
    };
    const Case cases[] = {
        {"core:app", "app", 4},        {"core:event", "event", 4},
        {"core:image", "image", 5},    {"core:menu", "menu", 22},
        {"core:path", "path", 8},      {"core:resources", "resources", 1},
        {"core:tray", "tray", 11},     {"core:webview", "webview", 4},
        {"core:window", "window", 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::string> granted = granted_commands(resolution, c.plugin);
        EXPECT_EQ(granted.size(), c.commands);
        EXPECT_EQ(granted, default_set_commands(c.name));
    }
    // The shell version command must be among the granted app commands, whatever its name is.
    EXPECT_TRUE(
        granted_commands(resolution, "app").contains(std::string(shell::kShellVersionCommand)));
}

// The context's table must hold the same catalogue names in the same order, and its fs catalogue
// must have the same 136 permissions.
TEST(GrantsConsistency, TheApplicationContextHoldsTheCatalogues) {
    const shell::AppContext context = build_app_context();
    const shell::CatalogueMap& held = context.capability_table.catalogues();
    EXPECT_EQ(keys_of(held), keys_of(built_catalogues()));
    EXPECT_EQ(held.at("fs").permissions.size(), 136u);
}

}  // namespace
}  // namespace kt::config::testing
