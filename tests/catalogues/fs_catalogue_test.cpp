// The fs catalogue beyond its command pairs: grouped permissions, the
// scope permissions of the base directories, and the sets built on them.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/catalogues/built_catalogues.h"

namespace kt::config::testing {
namespace {

// Builds one {"path": pattern} object per pattern, in the order given, which is the shape of the
// fs scope entries.
std::vector<Json> paths(std::initializer_list<std::string_view> patterns) {
    std::vector<Json> entries;
    for (std::string_view pattern : patterns) entries.push_back(Json{{"path", pattern}});
    return entries;
}

// Each row fixes the allowed-command count and its two ends; none of these permissions denies
// anything or carries a scope.
TEST(FsCatalogue, GroupedPermissionsAllowTheirCommandsAndNothingElse) {
    struct Case {
        std::string_view identifier;
        std::size_t allowed;
        std::string_view first, last;
    };
    const Case cases[] = {
        {"create-app-specific-dirs", 2, "mkdir", "scope-app-index"},
        {"read-all", 14, "read_dir", "unwatch"},
        {"read-app-specific-dirs-recursive", 7, "read_dir", "scope-app-recursive"},
        {"read-dirs", 5, "read_dir", "exists"},
        {"read-files", 11, "read_file", "exists"},
        {"read-meta", 6, "read_dir", "size"},
        {"write-all", 10, "mkdir", "write_text_file"},
        {"write-files", 9, "create", "write_text_file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const shell::Permission& p = permission("fs", c.identifier);
        // ASSERT on the size keeps front() and back() away from an empty list.
        ASSERT_EQ(p.allowed_commands.size(), c.allowed);
        EXPECT_EQ(p.allowed_commands.front(), c.first);
        EXPECT_EQ(p.allowed_commands.back(), c.last);
        EXPECT_TRUE(p.denied_commands.empty());
        // "scope-app-index" and "scope-app-recursive" stay command names.
        EXPECT_FALSE(p.scope_allow);
    }
    // Gives one list in full, where the rows above fix only its ends.
    EXPECT_EQ(permission("fs", "read-dirs").allowed_commands,
              (Texts{"read_dir", "stat", "lstat", "fstat", "exists"}));
}

// These three plus the 75 scope permissions make up the 78 commandless fs permissions counted in
// the totals test.
TEST(FsCatalogue, BarePermissionsHoldOnlyTheirIdentifier) {
    for (std::string_view id : {"deny-webview-data-linux", "deny-webview-data-windows", "scope"}) {
        SCOPED_TRACE(id);
        const shell::Permission& p = permission("fs", id);
        EXPECT_EQ(p.identifier, id);
        EXPECT_TRUE(p.allowed_commands.empty());
        EXPECT_TRUE(p.denied_commands.empty());
        EXPECT_FALSE(p.scope_allow || p.scope_deny || p.platforms || p.description);
    }
}

TEST(FsCatalogue, ScopePermissionsCoverTheirDirectoriesPathVariables) {
    struct Case {
        std::string_view identifier;
        std::vector<Json> entries;
    };
    const Case cases[] = {
        {"scope-exe-index", paths({"$EXE"})},
        {"scope-download", paths({"$DOWNLOAD", "$DOWNLOAD/*"})},
        {"scope-template-recursive", paths({"$TEMPLATE", "$TEMPLATE/**"})},
        {"scope-app",
         paths({"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA",
                "$APPLOCALDATA/*", "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"})},
        {"scope-app-index",
         paths({"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"})},
        {"scope-app-recursive",
         paths({"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA",
                "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"})},
        {"scope-applocaldata", paths({"$APPLOCALDATA", "$APPLOCALDATA/*"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const shell::Permission& p = permission("fs", c.identifier);
        ASSERT_TRUE(p.scope_allow);
        // Compared as a whole, so each bare variable must come before its pattern, and the app
        // rows must keep their directory order.
        EXPECT_EQ(*p.scope_allow, c.entries);
        EXPECT_TRUE(p.allowed_commands.empty());
        EXPECT_TRUE(p.denied_commands.empty());
    }
    // Near-miss names must not resolve: find_permission must return nullptr for an identifier that
    // is not a key.
    for (std::string_view unknown : {"scope-nowhere", "scope-nowhere-index", "scope-apps"}) {
        EXPECT_EQ(shell::find_permission(catalogue("fs"), unknown), nullptr) << unknown;
    }
}

// Every entry must be an object whose only key is "path", holding a string.
TEST(FsCatalogue, EveryScopeEntryIsAnObjectWithOnePathText) {
    std::size_t entries = 0;
    for (const auto& [id, p] : catalogue("fs").permissions) {
        if (!p.scope_allow) continue;
        for (const Json& entry : *p.scope_allow) {
            SCOPED_TRACE(id);
            // ASSERT before size() and contains() are used, since both here assume an object.
            ASSERT_TRUE(entry.is_object());
            EXPECT_EQ(entry.size(), 1u);
            ASSERT_TRUE(entry.contains("path"));
            EXPECT_TRUE(entry["path"].is_string());
            ++entries;
        }
    }
    // Must equal the total from the counts test, so no scope entry escapes the shape check.
    EXPECT_EQ(entries, 145u);
}

TEST(FsCatalogue, SetsPairAnAccessPermissionWithAScopePermission) {
    struct Case {
        std::string_view identifier;
        Texts members;
    };
    const Case cases[] = {
        {"allow-app-read", {"read-all", "scope-app"}},
        {"allow-app-meta", {"read-meta", "scope-app-index"}},
        {"allow-download-meta", {"read-meta", "scope-download-index"}},
        {"allow-desktop-meta-recursive", {"read-meta", "scope-desktop-recursive"}},
        {"allow-picture-read-recursive", {"read-all", "scope-picture-recursive"}},
        {"allow-temp-write", {"write-all", "scope-temp"}},
        {"allow-home-write-recursive", {"write-all", "scope-home-recursive"}},
        {"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const shell::PermissionSet* set = shell::find_permission_set(catalogue("fs"), c.identifier);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->identifier, c.identifier);
        // Member order is part of the check: the access permission first, then the scope
        // permission.
        EXPECT_EQ(set->members, c.members);
    }
    // Plausible but unknown set names must return nullptr.
    for (std::string_view unknown : {"allow-nowhere-read", "allow-app-list", "allow-apps-meta"}) {
        EXPECT_EQ(shell::find_permission_set(catalogue("fs"), unknown), nullptr) << unknown;
    }
}

// How often each permission is named by a set: the access permissions by
// 50 sets each; per directory "scope-<d>" by 2, "-index" by 1 and
// "-recursive" by 3, so every directory scope permission is used.
TEST(FsCatalogue, SetMembersAreUsedAsOftenAsTheRuleGives) {
    const shell::PermissionCatalogue& fs = catalogue("fs");
    std::map<std::string, std::size_t> uses;
    for (const auto& [id, set] : fs.permission_sets) {
        // Every set, deny-default included, has exactly two members; 151 × 2 gives the 302 members
        // counted in the counts test.
        EXPECT_EQ(set.members.size(), 2u) << id;
        for (const std::string& member : set.members) {
            EXPECT_NE(shell::find_permission(fs, member), nullptr) << id << ": " << member;
            // A member that names another set would fail here, because members must be permissions
            // only.
            EXPECT_EQ(shell::find_permission_set(fs, member), nullptr) << id << ": " << member;
            ++uses[member];
        }
    }
    // Each access permission is used by 50 sets; the three together account for 150 sets, and
    // deny-default makes 151.
    EXPECT_EQ(uses["read-meta"], 50u);
    EXPECT_EQ(uses["read-all"], 50u);
    EXPECT_EQ(uses["write-all"], 50u);

    // True when text ends with end; the size check keeps substr in range.
    auto ends_with = [](std::string_view text, std::string_view end) {
        return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
    };
    std::size_t scope_permissions = 0;
    for (const auto& [id, p] : fs.permissions) {
        if (!p.scope_allow) continue;
        ++scope_permissions;
        // "-index" is tested first. So "scope-app-index" expects 1, "scope-app-recursive" 3 and
        // "scope-app" 2. A scope permission that no set names reads 0 from uses[id] and fails.
        std::size_t expected = ends_with(id, "-index") ? 1 : ends_with(id, "-recursive") ? 3 : 2;
        EXPECT_EQ(uses[id], expected) << id;
    }
    // 75 scope permissions at three per directory is 25 directories. 25 × (2+1+3) = 150 scope
    // uses, which matches the 3 × 50 access uses in the 150 sets other than deny-default.
    EXPECT_EQ(scope_permissions, 75u);
}

}  // namespace
}  // namespace kt::config::testing
