/*
 * Checks how filesystem scopes are built and applied. PathVariables::resolve turns a set of user
 * folders and the application identifier into $-named folders, FsScope::compile substitutes those
 * folders into allow and deny glob entries, and check then admits or refuses absolute paths.
 * scope_of is the shared route from JSON entries to a compiled scope, using kim's variables unless
 * a test passes others. The last test covers normalise_requested_path, which makes a raw request
 * absolute and normal.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

#include "shell/plugins/fs/path_scope.h"
#include "shell/plugins/fs/path_variables.h"
#include "tests/support/default_user_folders.h"

namespace kt::shell {
namespace {

constexpr std::string_view kIdentifier = "com.kestrin.lumo";

// The folders of a user "kim" as Linux names them by default.
UserFolders kims_folders(const std::string& home = "/home/kim") {
    // Only home varies between callers; the resource folder stays fixed, which is why $RESOURCE
    // below expects it.
    return test::default_user_folders(home, "/opt/kestrin");
}

const PathVariables& kim() {
    // Resolved once on first call and then shared by every test that takes the default variables.
    static const PathVariables variables = PathVariables::resolve(kims_folders(), kIdentifier);
    return variables;
}

FsScope scope_of(std::vector<Json> allow, std::vector<Json> deny = {},
                 bool require_literal_leading_dot = false, const PathVariables& variables = kim()) {
    ScopeEntries<FsScopeEntry> entries;
    // The optional from from_scope_entry is dereferenced directly, so each value given here must
    // be a string or an object with a path.
    for (const Json& value : allow) entries.allow.push_back(*FsScopeEntry::from_scope_entry(value));
    for (const Json& value : deny) entries.deny.push_back(*FsScopeEntry::from_scope_entry(value));
    auto scope = FsScope::compile(entries, variables, require_literal_leading_dot);
    // A compile failure is recorded here, but the test keeps running with a default-constructed
    // scope.
    EXPECT_TRUE(scope) << scope.error();
    return scope ? std::move(*scope) : FsScope();
}

TEST(PathVariables, StandForThePlatformsFoldersAndTheApplicationsOwn) {
    UserFolders folders = kims_folders();
    // Only these folders are overridden; the rest keep their defaults, so $VIDEO, for example,
    // still resolves below /home/kim.
    folders.data = "/data";
    folders.local_data = "/local";
    folders.downloads = "/home/kim/Fetched";
    folders.music = "/media/music";
    folders.desktop = "/home/kim";
    folders.state = "/";  // the application's folder below the root has one "/"
    const PathVariables variables = PathVariables::resolve(folders, kIdentifier);
    const std::map<std::string, std::optional<std::string>> expected{
        {"$HOME", "/home/kim"},
        {"$CONFIG", "/home/kim/.config"},
        {"$APPCONFIG", "/home/kim/.config/com.kestrin.lumo"},
        {"$DATA", "/data"},
        {"$APPDATA", "/data/com.kestrin.lumo"},
        {"$LOCALDATA", "/local"},
        {"$APPLOCALDATA", "/local/com.kestrin.lumo"},
        {"$CACHE", "/home/kim/.cache"},
        {"$APPCACHE", "/home/kim/.cache/com.kestrin.lumo"},
        {"$LOG", "/"},
        {"$APPLOG", "/com.kestrin.lumo"},
        {"$DOWNLOAD", "/home/kim/Fetched"},
        {"$AUDIO", "/media/music"},
        {"$DESKTOP", "/home/kim"},
        {"$VIDEO", "/home/kim/Videos"},
        {"$DOCUMENT", "/home/kim/Documents"},
        {"$PICTURE", "/home/kim/Pictures"},
        {"$PUBLIC", "/home/kim/Public"},
        {"$TEMPLATE", "/home/kim/Templates"},
        {"$FONT", "/home/kim/.local/share/fonts"},
        {"$EXE", "/home/kim/.local/bin"},
        {"$RESOURCE", "/opt/kestrin"},
        {"$TEMP", "/tmp"},
        {"$RUNTIME", std::nullopt},
    };
    for (const auto& [name, folder] : expected) {
        auto found = variables.folder(name);
        ASSERT_TRUE(found) << found.error();
        EXPECT_EQ(*found, folder) << name;
    }
    // Lookup is exact: a longer name, or one without the leading $, is not a variable.
    EXPECT_FALSE(variables.folder("$HOMES"));
    EXPECT_FALSE(variables.folder("HOME"));

    // Without a folder of its own the application has none either.
    folders.cache.reset();
    auto without_cache = PathVariables::resolve(folders, kIdentifier).folder("$APPCACHE");
    ASSERT_TRUE(without_cache);
    // A known variable with no folder resolves successfully to an empty optional, unlike an
    // unknown name, which fails.
    EXPECT_EQ(*without_cache, std::nullopt);
}

TEST(FsScope, LeadingDotNamesFollowTheSetting) {
    struct Case {
        std::string path;
        bool with_dots;     // requireLiteralLeadingDot false
        bool without_dots;  // requireLiteralLeadingDot true
    };
    const std::vector<Case> cases{
        {"/home/kim/.bashrc", true, false},
        {"/home/kim/.config/kestrin/settings.json", true, false},
        {"/home/kim/notes.txt", true, true},
        {"/home/kim/v1.2/notes", true, true},
        {"/", true, true},
    };
    const FsScope with_dots = scope_of({"**/*"}, {}, false);
    const FsScope without_dots = scope_of({"**/*"}, {}, true);
    for (const Case& c : cases) {
        EXPECT_EQ(with_dots.check(c.path).has_value(), c.with_dots) << c.path;
        EXPECT_EQ(without_dots.check(c.path).has_value(), c.without_dots) << c.path;
    }
}

TEST(FsScope, VariablesStandForTheirFoldersAndDenyEntriesWin) {
    const FsScope scope = scope_of({"$HOME/docs/**", Json{{"path", "$APPDATA/*"}}, "$DOWNLOAD"},
                                   {Json{{"path", "$HOME/docs/private/**"}}});
    const std::vector<std::pair<std::string, bool>> cases{
        {"/home/kim/docs/a/b.txt", true},
        {"/home/kim/docs", false},  // "/**" is what is inside the folder
        {"/home/kim/docs/private/key", false},
        {"/home/kim/other.txt", false},
        {"/home/kim/.local/share/com.kestrin.lumo/settings.json", true},
        {"/home/kim/.local/share/com.kestrin.lumo/sub/settings.json", false},
        {"/home/kim/Downloads", true},
        {"/home/kim/Downloads/x", false},
        {"/home/kimberly/docs/a", false},
    };
    for (const auto& [path, admitted] : cases) {
        auto checked = scope.check(path);
        EXPECT_EQ(checked.has_value(), admitted) << path;
        if (!checked) {
            // Every refusal carries the same message, naming the path as it was given.
            EXPECT_EQ(checked.error(), "forbidden path: " + path);
        }
    }

    // A folder's own glob characters match only themselves.
    const FsScope odd = scope_of({"$HOME/*"}, {}, false,
                                 PathVariables::resolve(kims_folders("/home/[k]*"), kIdentifier));
    // Taken as a glob, [k] would match k and * any name; the checks show the substituted home
    // matches only its literal text.
    EXPECT_TRUE(odd.check("/home/[k]*/notes"));
    EXPECT_FALSE(odd.check("/home/k/notes"));
    EXPECT_FALSE(odd.check("/home/[k]ate/notes"));
}

TEST(FsScope, EntriesWithoutAFolderAdmitNothingAndUnknownVariablesFail) {
    // $RUNTIME resolves to no folder for kim, so the entry compiles but admits nothing.
    EXPECT_FALSE(scope_of({"$RUNTIME/**"}).check("/run/user/1000/x"));
    ScopeEntries<FsScopeEntry> unknown{{FsScopeEntry{"$NOWHERE/**"}}, {}};
    // Compiling fails for a variable that does not exist, and the error names it.
    auto compiled = FsScope::compile(unknown, kim(), false);
    ASSERT_FALSE(compiled);
    EXPECT_NE(compiled.error().find("$NOWHERE"), std::string::npos);
    // A number, and an object without a path key, are not filesystem entries.
    EXPECT_FALSE(FsScopeEntry::from_scope_entry(Json(7)));
    EXPECT_FALSE(FsScopeEntry::from_scope_entry(Json{{"url", "https://*"}}));
}

TEST(RequestedPaths, AreMadeAbsoluteAndNormalOrRefused) {
    // Relative requests are expected to land below the process's current directory.
    const std::string cwd = std::filesystem::current_path().string();
    const std::vector<std::pair<std::string, std::string>> normalised{
        {"/a/./b//c/", "/a/b/c"},
        {"/", "/"},
        {"/a/...", "/a/..."},
        {"notes/today.txt", cwd + "/notes/today.txt"},
    };
    for (const auto& [raw, expected] : normalised) {
        auto path = normalise_requested_path(raw);
        ASSERT_TRUE(path) << raw << ": " << path.error();
        EXPECT_EQ(path->generic_string(), expected);
    }
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL inside the string; a plain literal would stop at it and
    // give /a. Every .. is refused, even one that could be resolved, as are an empty path and a
    // path containing a NUL.
    for (const std::string& raw : {"/a/../b"s, ".."s, "a/.."s, "/a/b/.."s, ""s, "/a\0/b"s}) {
        auto path = normalise_requested_path(raw);
        EXPECT_FALSE(path) << raw;
        if (!path) {
            EXPECT_TRUE(path.error().starts_with("forbidden path")) << path.error();
        }
    }
}

}  // namespace
}  // namespace kt::shell
