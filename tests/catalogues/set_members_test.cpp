// What the members of the sets name.

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "tests/catalogues/built_catalogues.h"

namespace kt::config::testing {
namespace {

TEST(SetMembers, CoreHoldsOnlyNamespacedDefaultSets) {
    const shell::PermissionCatalogue& core = catalogue("core");
    EXPECT_TRUE(core.permissions.empty());
    EXPECT_TRUE(core.permission_sets.empty());
    // Each member of core's default set must be "<catalogue>:default".
    for (const std::string& member : core.default_set->members) {
        SCOPED_TRACE(member);
        // The second argument is the catalogue the member is read from.
        shell::MemberReference ref = shell::split_member(member, "core");
        EXPECT_EQ(ref.identifier, "default");
        // The pointer comparison below checks that the member resolves to that catalogue's own
        // default set object, not to an equal copy.
        auto target = shell::resolve_member(built_catalogues(), "core", member);
        ASSERT_TRUE(std::holds_alternative<const shell::PermissionSet*>(target));
        EXPECT_EQ(std::get<const shell::PermissionSet*>(target),
                  &*catalogue(ref.catalogue).default_set);
    }
    // Split at the last colon: not an identifier "window:default" of "core".
    EXPECT_EQ(shell::split_member("core:window:default", "core").catalogue, "core:window");
}

TEST(SetMembers, EveryMemberNamesAnEntryAndOnlyCoreNamespacesThem) {
    for (const auto& [name, cat] : built_catalogues()) {
        // Checks the default set together with every named set.
        std::vector<const shell::PermissionSet*> sets = {&*cat.default_set};
        for (const auto& [id, set] : cat.permission_sets) sets.push_back(&set);
        for (const shell::PermissionSet* set : sets) {
            for (const std::string& member : set->members) {
                SCOPED_TRACE(name + " " + set->identifier + ": " + member);
                // A std::monostate result means the member resolved to nothing.
                EXPECT_FALSE(std::holds_alternative<std::monostate>(
                    shell::resolve_member(built_catalogues(), name, member)));
                // A member has a colon exactly when it belongs to a set in "core".
                EXPECT_EQ(member.find(':') != std::string::npos, name == "core");
            }
        }
    }
}

TEST(SetMembers, FsDefaultSetNamesTwoPermissionsAndASet) {
    const auto& members = catalogue("fs").default_set->members;
    // The ASSERT guards the indexing of members[0] and members[1].
    ASSERT_EQ(members.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(std::holds_alternative<const shell::Permission*>(
            shell::resolve_member(built_catalogues(), "fs", members[i])))
            << members[i];
    }
    // "deny-default" is not a permission in fs, yet it resolves to a set. resolve_member therefore
    // looks among sets as well as permissions.
    EXPECT_EQ(shell::find_permission(catalogue("fs"), "deny-default"), nullptr);
    EXPECT_TRUE(std::holds_alternative<const shell::PermissionSet*>(
        shell::resolve_member(built_catalogues(), "fs", "deny-default")));
}

TEST(SetMembers, DefaultSetsOutsideFsHoldOnlyAllowPermissions) {
    for (const auto& [name, cat] : built_catalogues()) {
        // Core's members are namespaced default sets, and fs's default set includes the
        // "deny-default" set, so both are skipped.
        if (name == "core" || name == "fs") continue;
        for (const std::string& member : cat.default_set->members) {
            EXPECT_TRUE(member.starts_with("allow-")) << name << ": " << member;
        }
    }
    // Some permissions are in no set at all.
    const auto& app = catalogue("core:app").default_set->members;
    // find returns end() when the member is absent. The permission exists, but the default set
    // leaves it out.
    EXPECT_EQ(std::find(app.begin(), app.end(), "allow-app-hide"), app.end());
    EXPECT_NE(shell::find_permission(catalogue("core:app"), "allow-app-hide"), nullptr);
}

}  // namespace
}  // namespace kt::config::testing
