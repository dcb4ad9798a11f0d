// How much each catalogue holds, and the totals over all of them.

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

#include "tests/catalogues/built_catalogues.h"

namespace kt::config::testing {
namespace {

// Keys come back in the map's own iteration order, so this fixes both the sixteen names and their
// sorted order: "core" comes before "core:app" because it is a prefix of it.
TEST(CatalogueCounts, TheMapHoldsTheSixteenNamespacesInKeyOrder) {
    EXPECT_EQ(keys_of(built_catalogues()),
              (Texts{"clipboard-manager", "core", "core:app", "core:event", "core:image",
                     "core:menu", "core:path", "core:resources", "core:tray", "core:webview",
                     "core:window", "dialog", "fs", "http", "opener", "shell"}));
}

TEST(CatalogueCounts, EachCatalogueHoldsItsPermissionsSetsAndDefaultMembers) {
    struct Case {
        std::string_view name;
        std::size_t permissions;
        std::size_t further_sets;
        std::size_t default_members;
    };
    // The rows add up to the totals checked below: 12+0+22+8+10+44+16+2+22+36+148+10+136+8+7+10
    // gives 491 permissions, and only fs has further sets, 151 of them.
    const Case cases[] = {
        {"clipboard-manager", 12, 0, 0},
        {"core", 0, 0, 9},
        {"core:app", 22, 0, 4},
        {"core:event", 8, 0, 4},
        {"core:image", 10, 0, 5},
        {"core:menu", 44, 0, 22},
        {"core:path", 16, 0, 8},
        {"core:resources", 2, 0, 1},
        {"core:tray", 22, 0, 11},
        {"core:webview", 36, 0, 4},
        {"core:window", 148, 0, 26},
        {"dialog", 10, 0, 5},
        {"fs", 136, 151, 3},
        {"http", 8, 0, 4},
        {"opener", 7, 0, 3},
        {"shell", 10, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const shell::PermissionCatalogue& cat = catalogue(c.name);
        EXPECT_EQ(cat.permissions.size(), c.permissions);
        EXPECT_EQ(cat.permission_sets.size(), c.further_sets);
        // ASSERT ends the whole test at the first catalogue that has no default set, because the
        // next line dereferences it.
        ASSERT_TRUE(cat.default_set.has_value());
        EXPECT_EQ(cat.default_set->members.size(), c.default_members);
    }
}

TEST(CatalogueCounts, TotalsOverAllCatalogues) {
    std::size_t permissions = 0, default_sets = 0, further_sets = 0;
    std::map<std::string, std::size_t> scoped_by_catalogue, commandless_by_catalogue;
    for (const auto& [name, cat] : built_catalogues()) {
        permissions += cat.permissions.size();
        // The bool adds 1 for each catalogue that has a default set, so 16 means all sixteen have
        // one.
        default_sets += cat.default_set.has_value();
        further_sets += cat.permission_sets.size();
        for (const auto& [id, p] : cat.permissions) {
            // operator[] makes an entry only when it counts something, so a catalogue with no such
            // permission is absent rather than mapped to zero; this is why the expected maps name
            // only fs and opener.
            if (p.scope_allow) ++scoped_by_catalogue[name];
            if (p.allowed_commands.empty() && p.denied_commands.empty()) {
                ++commandless_by_catalogue[name];
            }
        }
    }

    EXPECT_EQ(permissions, 491u);
    EXPECT_EQ(default_sets, 16u);
    EXPECT_EQ(further_sets, 151u);
    // 76 permissions carry scope entries, 79 carry no command.
    EXPECT_EQ(scoped_by_catalogue, (std::map<std::string, std::size_t>{{"fs", 75}, {"opener", 1}}));
    // Opener's single commandless permission is also its single scoped one. Fs's 78 are its 75
    // scoped permissions plus the three bare ones checked in the fs catalogue tests.
    EXPECT_EQ(commandless_by_catalogue,
              (std::map<std::string, std::size_t>{{"fs", 78}, {"opener", 1}}));
}

TEST(CatalogueCounts, FsEntryTotals) {
    std::size_t allowed = 0, denied = 0, scope_entries = 0, set_members = 0;
    for (const auto& [id, p] : catalogue("fs").permissions) {
        allowed += p.allowed_commands.size();
        denied += p.denied_commands.size();
        if (p.scope_allow) scope_entries += p.scope_allow->size();
    }
    for (const auto& [id, set] : catalogue("fs").permission_sets) set_members += set.members.size();
    EXPECT_EQ(allowed, 92u);
    EXPECT_EQ(denied, 25u);
    // This is the same 145 that the fs catalogue tests reach by counting each scope entry one at a
    // time.
    EXPECT_EQ(scope_entries, 145u);
    // 302 is the 151 sets times the two members each set is checked to hold.
    EXPECT_EQ(set_members, 302u);
}

}  // namespace
}  // namespace kt::config::testing
