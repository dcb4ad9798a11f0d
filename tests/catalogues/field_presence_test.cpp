// Absent versus present-but-empty fields, and lists made without spare
// room.

#include <gtest/gtest.h>

#include "tests/catalogues/built_catalogues.h"

namespace kt::config::testing {
namespace {

// Walks every permission of every catalogue; the optional fields must be empty optionals, not
// present empty values.
TEST(FieldPresence, PermissionsLeaveTheirOptionalFieldsAbsent) {
    for (const auto& [name, cat] : built_catalogues()) {
        for (const auto& [id, p] : cat.permissions) {
            SCOPED_TRACE(name + " " + id);
            // Each permission's own identifier must equal its map key.
            EXPECT_EQ(p.identifier, id);
            EXPECT_FALSE(p.description);
            EXPECT_FALSE(p.scope_deny);
            EXPECT_FALSE(p.platforms);
            // Never a present empty scope list.
            if (p.scope_allow) {
                EXPECT_FALSE(p.scope_allow->empty());
            }
        }
    }
}

// Every catalogue, including those with no further sets, must have a present default set named
// "default" whose description is an empty string, not an absent one.
TEST(FieldPresence, SetsHaveAnEmptyDescriptionAndCataloguesNoSchema) {
    for (const auto& [name, cat] : built_catalogues()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(cat.default_set);
        EXPECT_EQ(cat.default_set->identifier, "default");
        EXPECT_EQ(cat.default_set->description, "");
        EXPECT_FALSE(cat.global_scope_schema);
        // The default set is not an entry of the set map.
        EXPECT_FALSE(cat.permission_sets.contains("default"));
        for (const auto& [id, set] : cat.permission_sets) {
            // A set's identifier must match its map key, just as for permissions.
            EXPECT_EQ(set.identifier, id);
            EXPECT_EQ(set.description, "") << id;
        }
    }
}

// Clipboard-manager's default set has zero members, yet find_permission_set still returns it, so
// an absent set and an empty set stay distinct.
TEST(FieldPresence, AnEmptyDefaultSetIsStillPresent) {
    const shell::PermissionSet* set =
        shell::find_permission_set(catalogue("clipboard-manager"), "default");
    // ASSERT before the dereference below.
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->members.empty());
}

TEST(FieldPresence, OpenerDefaultUrlsCarriesOnlyItsFourUrlObjects) {
    const shell::Permission& p = permission("opener", "allow-default-urls");
    EXPECT_TRUE(p.allowed_commands.empty());
    EXPECT_TRUE(p.denied_commands.empty());
    ASSERT_TRUE(p.scope_allow);
    // Compared as a whole vector, so the number and order of the four url objects are both fixed.
    EXPECT_EQ(*p.scope_allow, (std::vector<Json>{{{"url", "mailto:*"}},
                                                 {{"url", "tel:*"}},
                                                 {{"url", "http://*"}},
                                                 {{"url", "https://*"}}}));
    EXPECT_FALSE(p.scope_deny);
}

// Capacity equal to size means no list was allocated with room beyond its entry count.
TEST(FieldPresence, ListsAreMadeWithExactlyTheirEntries) {
    for (const auto& [name, cat] : built_catalogues()) {
        SCOPED_TRACE(name);
        for (const auto& [id, p] : cat.permissions) {
            EXPECT_EQ(p.allowed_commands.capacity(), p.allowed_commands.size()) << id;
            EXPECT_EQ(p.denied_commands.capacity(), p.denied_commands.size()) << id;
            if (p.scope_allow) {
                EXPECT_EQ(p.scope_allow->capacity(), p.scope_allow->size()) << id;
            }
        }
        // Relies on every catalogue having a default set, as asserted in the test above.
        EXPECT_EQ(cat.default_set->members.capacity(), cat.default_set->members.size());
        for (const auto& [id, set] : cat.permission_sets) {
            EXPECT_EQ(set.members.capacity(), set.members.size()) << id;
        }
    }
}

}  // namespace
}  // namespace kt::config::testing
