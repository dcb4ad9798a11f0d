// Where the permissions and sets of each catalogue stand in key order.

#include <gtest/gtest.h>

#include <string>

#include "tests/catalogues/built_catalogues.h"

namespace kt::config::testing {
namespace {

// "core" has no row because it holds no permissions, so it has no first or last key.
TEST(CatalogueOrder, FirstAndLastPermissionOfEachCatalogue) {
    struct Case {
        std::string_view name, first, last;
    };
    const Case cases[] = {
        {"clipboard-manager", "allow-clear", "deny-write-text"},
        {"core:app", "allow-app-hide", "deny-version"},
        {"core:event", "allow-emit", "deny-unlisten"},
        {"core:image", "allow-from-bytes", "deny-size"},
        {"core:menu", "allow-append", "deny-text"},
        {"core:path", "allow-basename", "deny-resolve-directory"},
        {"core:resources", "allow-close", "deny-close"},
        {"core:tray", "allow-get-by-id", "deny-set-visible"},
        {"core:webview", "allow-clear-all-browsing-data", "deny-webview-size"},
        {"core:window", "allow-available-monitors", "deny-unminimize"},
        {"dialog", "allow-ask", "deny-save"},
        {"fs", "allow-copy-file", "write-files"},
        {"http", "allow-fetch", "deny-fetch-send"},
        {"opener", "allow-default-urls", "deny-reveal-item-in-dir"},
        {"shell", "allow-execute", "deny-stdin-write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const shell::PermissionMap& permissions = catalogue(c.name).permissions;
        // Guards begin() and rbegin(), which must not be dereferenced on an empty map.
        ASSERT_FALSE(permissions.empty());
        EXPECT_EQ(permissions.begin()->first, c.first);
        // In key order every deny-* sorts after every allow-*. Fs still ends on "write-files",
        // because "w" sorts after "d".
        EXPECT_EQ(permissions.rbegin()->first, c.last);
    }
}

// Each row is a run of keys that follow one another directly.
struct KeyRun {
    // The catalogue that the run belongs to; it is used only in the failure trace.
    std::string_view name;
    // The keys that must appear next to each other in iteration order; the first one must exist in
    // the map.
    Texts keys;
};

// Finds the first key, then steps the iterator once per remaining key and compares. The ASSERTs
// return only from this helper, so a broken run stops that run while later runs are still checked.
template <class Map>
void expect_consecutive(const Map& map, const KeyRun& run) {
    // front() needs a non-empty key list; every run given here has at least two keys.
    SCOPED_TRACE(std::string(run.name) + " from " + run.keys.front());
    auto it = map.find(run.keys.front());
    ASSERT_NE(it, map.end());
    for (std::size_t i = 1; i < run.keys.size(); ++i) {
        ++it;
        // Stops before end() is dereferenced when the run is longer than what remains of the map.
        ASSERT_NE(it, map.end());
        EXPECT_EQ(it->first, run.keys[i]);
    }
}

// The runs sit where sort order is easy to misjudge. A key sorts before its own extensions, so
// "allow-set-icon" precedes "allow-set-icon-as-template". "-" sorts before "l", so
// "scope-temp-recursive" precedes "scope-template". "allow-unminimize" is the last allow-* before
// the first deny-*.
TEST(CatalogueOrder, NeighbouringPermissions) {
    const KeyRun runs[] = {
        {"core:app", {"allow-set-dock-visibility", "allow-shell-version", "allow-version"}},
        {"core:app", {"deny-set-dock-visibility", "deny-shell-version", "deny-version"}},
        {"core:tray", {"allow-set-icon", "allow-set-icon-as-template"}},
        {"core:menu", {"allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"}},
        {"core:window", {"allow-set-size", "allow-set-size-constraints", "allow-set-skip-taskbar"}},
        {"core:window", {"allow-unminimize", "deny-available-monitors"}},
        {"fs", {"allow-write-text-file", "create-app-specific-dirs", "deny-copy-file"}},
        {"fs",
         {"deny-watch", "deny-webview-data-linux", "deny-webview-data-windows", "deny-write"}},
        {"fs",
         {"deny-write-text-file", "read-all", "read-app-specific-dirs-recursive", "read-dirs",
          "read-files", "read-meta", "scope", "scope-app", "scope-app-index", "scope-app-recursive",
          "scope-appcache"}},
        {"fs", {"scope-temp-recursive", "scope-template"}},
        {"fs", {"scope-video-recursive", "write-all", "write-files"}},
    };
    for (const KeyRun& run : runs) expect_consecutive(catalogue(run.name).permissions, run);
}

TEST(CatalogueOrder, FsSetsRunByDirectoryThenKind) {
    const shell::PermissionSetMap& sets = catalogue("fs").permission_sets;
    // begin() and rbegin() are dereferenced without a guard; this relies on the 151 fs sets
    // checked in the counts test.
    EXPECT_EQ(sets.begin()->first, "allow-app-meta");
    EXPECT_EQ(sets.rbegin()->first, "deny-default");
    // Within one directory the kinds run meta, meta-recursive, read, read-recursive, write,
    // write-recursive. "allow-temp-write-recursive" precedes "allow-template-meta" because "-"
    // sorts before "l".
    const KeyRun runs[] = {
        {"fs",
         {"allow-app-meta", "allow-app-meta-recursive", "allow-app-read",
          "allow-app-read-recursive", "allow-app-write", "allow-app-write-recursive",
          "allow-appcache-meta"}},
        {"fs", {"allow-temp-write-recursive", "allow-template-meta"}},
        {"fs", {"allow-video-write-recursive", "deny-default"}},
    };
    for (const KeyRun& run : runs) expect_consecutive(sets, run);
}

// Members are compared as whole vectors, so the stored order is what is asserted, not a sorted
// one; for example, core:app lists "allow-version" before "allow-name".
TEST(CatalogueOrder, DefaultSetsKeepTheirStoredOrder) {
    struct Case {
        std::string_view name;
        Texts members;
    };
    const Case cases[] = {
        {"core",
         {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
          "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
          "core:tray:default"}},
        {"core:app", {"allow-version", "allow-name", "allow-shell-version", "allow-identifier"}},
        {"dialog", {"allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open"}},
        {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
        {"fs", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dereferencing default_set relies on every catalogue having one, which the counts test
        // asserts.
        EXPECT_EQ(catalogue(c.name).default_set->members, c.members);
    }
    // Longer lists: where they start and end, not sorted.
    const Texts& menu = catalogue("core:menu").default_set->members;
    // Only the two ends of the 22-member menu list and the 26-member window list are fixed.
    EXPECT_EQ(menu.front(), "allow-new");
    EXPECT_EQ(menu.back(), "allow-set-icon");
    const Texts& window = catalogue("core:window").default_set->members;
    EXPECT_EQ(window.front(), "allow-get-all-windows");
    EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
}

}  // namespace
}  // namespace kt::config::testing
