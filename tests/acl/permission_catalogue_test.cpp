/*
 * Tests the permission catalogue's data model: keyed maps filled through insert_replacing, the
 * splitting of namespaced member references, and member lookups across catalogues. It also checks
 * that optional fields keep absent apart from empty.
 */
#include "shell/acl/permission_catalogue.h"

#include <gtest/gtest.h>

namespace kt::shell {
namespace {

// Collects keys in iteration order, so a comparison checks the order the map itself keeps.
template <class Map>
std::vector<std::string> keys(const Map& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) out.push_back(key);
    return out;
}

// Keys sort by plain byte comparison, and a key that is a prefix of another sorts first. So
// allow-set-icon precedes allow-set-icon-as-template, and core precedes core:app and
// clipboard-manager precedes core.
TEST(PermissionCatalogueModel, KeysAreOrderedByBytesWithAPrefixFirst) {
    PermissionMap permissions;
    for (const char* id :
         {"deny-set-icon", "allow-set-icon-as-template", "allow-set-icon",
          "allow-set-size-constraints", "allow-set-size", "allow-set-skip-taskbar"}) {
        insert_replacing(permissions, id, Permission{.identifier = id});
    }
    EXPECT_EQ(keys(permissions),
              (std::vector<std::string>{"allow-set-icon", "allow-set-icon-as-template",
                                        "allow-set-size", "allow-set-size-constraints",
                                        "allow-set-skip-taskbar", "deny-set-icon"}));

    CatalogueMap catalogues;
    for (const char* name :
         {"core:window", "core", "core:webview", "clipboard-manager", "core:app"}) {
        insert_replacing(catalogues, name, PermissionCatalogue{});
    }
    EXPECT_EQ(keys(catalogues), (std::vector<std::string>{"clipboard-manager", "core", "core:app",
                                                          "core:webview", "core:window"}));
    // Bytes, not characters: a byte above 0x7f sorts after every ASCII byte.
    PermissionSetMap sets;
    insert_replacing(sets, "\xc3\xa9", PermissionSet{});
    insert_replacing(sets, "z", PermissionSet{});
    EXPECT_EQ(keys(sets).front(), "z");
}

// Inserting an existing key replaces the whole value without merging: the command list becomes
// just y, and the count stays 1.
TEST(PermissionCatalogueModel, InsertReplacesAndKeepsTheCount) {
    PermissionMap permissions;
    insert_replacing(permissions, "allow-x",
                     Permission{.identifier = "allow-x", .allowed_commands = {"x"}});
    insert_replacing(permissions, "allow-x",
                     Permission{.identifier = "allow-x", .allowed_commands = {"y"}});
    ASSERT_EQ(permissions.size(), 1u);
    EXPECT_EQ(permissions.at("allow-x").allowed_commands, std::vector<std::string>{"y"});
}

// A reference splits at its last colon into catalogue and identifier, and one with no colon
// belongs to the catalogue it is resolved from. core:window:default from core therefore reaches
// core:window's default set. window:default finds no catalogue named window, and allow-title is
// not in core.
TEST(PermissionCatalogueModel, NamespacedMembersSplitAtTheLastColon) {
    CatalogueMap catalogues;
    PermissionCatalogue core;
    core.default_set = PermissionSet{"default", "", {"core:window:default"}};
    insert_replacing(catalogues, "core", std::move(core));
    PermissionCatalogue window;
    window.default_set = PermissionSet{"default", "", {"allow-title"}};
    insert_replacing(window.permissions, "allow-title",
                     Permission{.identifier = "allow-title", .allowed_commands = {"title"}});
    insert_replacing(catalogues, "core:window", std::move(window));

    MemberReference ref = split_member("core:window:default", "core");
    EXPECT_EQ(ref.catalogue, "core:window");
    EXPECT_EQ(ref.identifier, "default");
    EXPECT_EQ(split_member("allow-title", "core:window").catalogue, "core:window");

    auto target = resolve_member(catalogues, "core", "core:window:default");
    ASSERT_TRUE(std::holds_alternative<const PermissionSet*>(target));
    // The result points into the map's own default set, not at a copy.
    EXPECT_EQ(std::get<const PermissionSet*>(target), &*catalogues.at("core:window").default_set);
    EXPECT_TRUE(std::holds_alternative<const Permission*>(
        resolve_member(catalogues, "core:window", "allow-title")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        resolve_member(catalogues, "core", "window:default")));
    EXPECT_TRUE(
        std::holds_alternative<std::monostate>(resolve_member(catalogues, "core", "allow-title")));
}

// An unset optional and a set but empty list stay distinct. A catalogue without a default set
// finds no default, and setting one makes default findable without adding anything to
// permission_sets.
TEST(PermissionCatalogueModel, AbsentAndEmptyStayDistinct) {
    Permission bare{.identifier = "scope"};
    EXPECT_FALSE(bare.description.has_value());
    EXPECT_FALSE(bare.scope_allow.has_value());
    Permission scoped{.identifier = "s", .scope_allow = std::vector<Json>{}};
    EXPECT_TRUE(scoped.scope_allow.has_value());
    EXPECT_TRUE(scoped.scope_allow->empty());

    PermissionCatalogue catalogue;
    EXPECT_EQ(find_permission_set(catalogue, "default"), nullptr);
    catalogue.default_set = PermissionSet{"default", "", {}};
    ASSERT_NE(find_permission_set(catalogue, "default"), nullptr);
    EXPECT_TRUE(find_permission_set(catalogue, "default")->members.empty());
    EXPECT_TRUE(catalogue.permission_sets.empty());
}

}  // namespace
}  // namespace kt::shell
