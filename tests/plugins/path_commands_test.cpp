// The path group's commands: one table of cases, then the folders of the
// path variables.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "shell/app/core/core_plugins.h"
#include "shell/plugins/fs/path_variables.h"
#include "tests/plugins/plugin_test_support.h"

namespace kt::shell::testing {
namespace {

// Finds the "path" group among the core plugins and initialises it. If the group is absent it
// records a failure and returns nullptr, which each test then stops on with ASSERT_NE.
std::unique_ptr<Plugin> path_plugin(FakeApp& app) {
    for (auto& plugin : make_core_plugins()) {
        if (plugin->name() != "path") continue;
        auto initialized = plugin->initialize(app, Json());
        EXPECT_TRUE(initialized) << initialized.error();
        return std::move(plugin);
    }
    ADD_FAILURE() << "no path group";
    return nullptr;
}

// One row of the table: a command, its arguments and the exact JSON reply expected.
struct PathCase {
    const char* command;
    Json arguments;
    Json answer;  // "<cwd>" in a text stands for the working folder
};

// Fills in the working folder for the first "<cwd>" in a text answer, where 5 is the length of
// "<cwd>". When the working folder is "/", the marker becomes empty so that "<cwd>/a/b" yields
// "/a/b" rather than "//a/b". A bare "<cwd>" would then be empty, so it becomes "/". Answers that
// are not strings pass through unchanged.
Json with_working_folder(Json answer) {
    if (!answer.is_string()) return answer;
    std::string text = answer.get<std::string>();
    if (auto at = text.find("<cwd>"); at != std::string::npos) {
        std::string cwd = std::filesystem::current_path().generic_string();
        text.replace(at, 5, cwd == "/" ? "" : cwd);
        if (text.empty()) text = "/";
    }
    return text;
}

TEST(PathCommandsTest, AnswerEveryCaseOfTheTable) {
    using J = Json;
    // Rules the rows pin down. Trailing and doubled slashes are ignored by basename, dirname and
    // extname. basename removes ext only when something is left, so ".txt" stays ".txt". normalize
    // keeps a trailing slash and cannot climb above "/". join skips empty parts and gives "." when
    // nothing is left. resolve restarts at each absolute part and falls back to the working
    // folder.
    const std::vector<PathCase> cases = {
        // basename: trailing "/", root, ".", "..", dot-files, empty parts.
        {"basename", {{"path", "/usr/lib"}}, "lib"},
        {"basename", {{"path", "/usr/lib/"}}, "lib"},
        {"basename", {{"path", "/usr//lib//"}}, "lib"},
        {"basename", {{"path", "lib"}}, "lib"},
        {"basename", {{"path", "/"}}, "/"},
        {"basename", {{"path", "//"}}, "/"},
        {"basename", {{"path", ""}}, "."},
        {"basename", {{"path", "."}}, "."},
        {"basename", {{"path", "a/.."}}, ".."},
        {"basename", {{"path", "/home/kim/.bashrc"}}, ".bashrc"},
        {"basename", {{"path", "a/b.txt"}, {"ext", ".txt"}}, "b"},
        {"basename", {{"path", "a/b.txt/"}, {"ext", ".txt"}}, "b"},
        {"basename", {{"path", "a/.txt"}, {"ext", ".txt"}}, ".txt"},
        {"basename", {{"path", "a/b.txt"}, {"ext", ".md"}}, "b.txt"},
        // dirname
        {"dirname", {{"path", "/usr/lib"}}, "/usr"},
        {"dirname", {{"path", "/usr/lib/"}}, "/usr"},
        {"dirname", {{"path", "a//b//c//"}}, "a//b"},
        {"dirname", {{"path", "/usr"}}, "/"},
        {"dirname", {{"path", "//usr"}}, "/"},
        {"dirname", {{"path", "/"}}, "/"},
        {"dirname", {{"path", "usr"}}, "."},
        {"dirname", {{"path", "usr/"}}, "."},
        {"dirname", {{"path", ""}}, "."},
        {"dirname", {{"path", "."}}, "."},
        {"dirname", {{"path", ".."}}, "."},
        {"dirname", {{"path", "a/b/.."}}, "a/b"},
        // extname
        {"extname", {{"path", "a/b.txt"}}, ".txt"},
        {"extname", {{"path", "a.tar.gz"}}, ".gz"},
        {"extname", {{"path", "a/b.c/"}}, ".c"},
        {"extname", {{"path", "a.b/c"}}, ""},
        {"extname", {{"path", "a."}}, "."},
        {"extname", {{"path", ".bashrc"}}, ""},
        {"extname", {{"path", ".bashrc.old"}}, ".old"},
        {"extname", {{"path", "."}}, ""},
        {"extname", {{"path", ".."}}, ""},
        {"extname", {{"path", "..."}}, "."},
        {"extname", {{"path", "/"}}, ""},
        {"extname", {{"path", ""}}, ""},
        // is_absolute
        {"is_absolute", {{"path", "/a"}}, true},
        {"is_absolute", {{"path", "/"}}, true},
        {"is_absolute", {{"path", "a/b"}}, false},
        {"is_absolute", {{"path", "./a"}}, false},
        {"is_absolute", {{"path", ""}}, false},
        // normalize
        {"normalize", {{"path", "/a//b/./c/"}}, "/a/b/c/"},
        {"normalize", {{"path", "a/b/../c"}}, "a/c"},
        {"normalize", {{"path", "a/.."}}, "."},
        {"normalize", {{"path", "a/../"}}, "./"},
        {"normalize", {{"path", "../a/../../b"}}, "../../b"},
        {"normalize", {{"path", "/../a"}}, "/a"},
        {"normalize", {{"path", "/.."}}, "/"},
        {"normalize", {{"path", "//"}}, "/"},
        {"normalize", {{"path", "/"}}, "/"},
        {"normalize", {{"path", "."}}, "."},
        {"normalize", {{"path", "./"}}, "./"},
        {"normalize", {{"path", ""}}, "."},
        {"normalize", {{"path", ".hidden/./x"}}, ".hidden/x"},
        {"normalize", {{"path", "a/.../b"}}, "a/.../b"},
        // join
        {"join", {{"paths", J::array({"a", "b", "c.txt"})}}, "a/b/c.txt"},
        {"join", {{"paths", J::array({"/a", "/b"})}}, "/a/b"},
        {"join", {{"paths", J::array({"a/", "/b/"})}}, "a/b/"},
        {"join", {{"paths", J::array({"a", "", "b"})}}, "a/b"},
        {"join", {{"paths", J::array({"a", ".."})}}, "."},
        {"join", {{"paths", J::array({"/", ".."})}}, "/"},
        {"join", {{"paths", J::array({"", ""})}}, "."},
        {"join", {{"paths", J::array()}}, "."},
        // resolve
        {"resolve", {{"paths", J::array({"/a", "b", "../c"})}}, "/a/c"},
        {"resolve", {{"paths", J::array({"/a", "/b", "c/"})}}, "/b/c"},
        {"resolve", {{"paths", J::array({"/", "..", ".."})}}, "/"},
        {"resolve", {{"paths", J::array({"/a/", ""})}}, "/a"},
        {"resolve", {{"paths", J::array({"a", "", "b/"})}}, "<cwd>/a/b"},
        {"resolve", {{"paths", J::array()}}, "<cwd>"},
    };
    FakeApp app;
    auto plugin = path_plugin(app);
    ASSERT_NE(plugin, nullptr);
    // Every row must succeed and match exactly. The reply is compared as JSON, so booleans must
    // come back as booleans, not as text.
    for (const PathCase& row : cases) {
        Delivery reply = app.run(*plugin, row.command, row.arguments);
        EXPECT_TRUE(reply.success) << row.command << " " << row.arguments << ": " << reply.value;
        EXPECT_EQ(reply.value, with_working_folder(row.answer))
            << row.command << " " << row.arguments;
    }
}

// The error texts are compared word for word, because a page may show or parse them.
TEST(PathCommandsTest, RefuseArgumentsOfTheWrongKind) {
    FakeApp app;
    auto plugin = path_plugin(app);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(app.run(*plugin, "join", Json{{"paths", "a/b"}}).value,
              "invalid args `paths` for command `join`: expected a sequence of strings, found the "
              "string \"a/b\"");
    Delivery missing = app.run(*plugin, "basename", Json::object());
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.value,
              "invalid args `path` for command `basename`: command basename "
              "missing required key path");
}

// The process's environment for the length of a test.
class ScopedVariable {
public:
    // Remembers the variable's current value, then sets it, or unsets it when value is null.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts back the remembered value, or unsets the variable if it was unset before.
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Not owned: the name must outlive the object, which is why the tests pass string literals.
    const char* name_;
    // Empty when the variable was unset before construction.
    std::optional<std::string> old_;
};

// The variables are set before FakeApp and the plugin are built. XDG_RUNTIME_DIR is unset so that
// $RUNTIME has no folder.
TEST(PathCommandsTest, ResolveTheBaseFoldersAsTheFsScopeDoes) {
    ScopedVariable home("HOME", "/home/kim");
    ScopedVariable data("XDG_DATA_HOME", "/srv/data");
    ScopedVariable temp("TMPDIR", "/var/tmp");
    ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    FakeApp app;
    auto plugin = path_plugin(app);
    ASSERT_NE(plugin, nullptr);
    // The same computation the fs scope uses, taken from the same identifier, gives the expected
    // folder for every variable.
    const PathVariables variables = PathVariables::from_process(app.context().config.identifier);

    const std::vector<std::string> all = {
        "$APPCACHE", "$APPCONFIG", "$APPDATA",  "$APPLOCALDATA", "$APPLOG",   "$AUDIO",
        "$CACHE",    "$CONFIG",    "$DATA",     "$DESKTOP",      "$DOCUMENT", "$DOWNLOAD",
        "$EXE",      "$FONT",      "$HOME",     "$LOCALDATA",    "$LOG",      "$PICTURE",
        "$PUBLIC",   "$RESOURCE",  "$TEMPLATE", "$TEMP",         "$VIDEO",
    };
    for (const std::string& variable : all) {
        Delivery reply = app.run(*plugin, "resolve_directory", Json{{"directory", variable}});
        ASSERT_TRUE(reply.success) << variable << ": " << reply.value;
        EXPECT_EQ(reply.value, **variables.folder(variable)) << variable;
    }
    // These three pin concrete values to the variables set above. HOME gives $HOME, XDG_DATA_HOME
    // plus a further folder gives $APPDATA, and TMPDIR gives $TEMP.
    EXPECT_EQ(app.run(*plugin, "resolve_directory", Json{{"directory", "$HOME"}}).value,
              "/home/kim");
    EXPECT_EQ(app.run(*plugin, "resolve_directory", Json{{"directory", "$APPDATA"}}).value,
              "/srv/data/com.kestrin.lumo");
    EXPECT_EQ(app.run(*plugin, "resolve_directory", Json{{"directory", "$TEMP"}}).value,
              "/var/tmp");

    // A known variable with no folder on this system is an error, not an empty answer.
    Delivery undefined = app.run(*plugin, "resolve_directory", Json{{"directory", "$RUNTIME"}});
    EXPECT_FALSE(undefined.success);
    EXPECT_EQ(undefined.value, "the folder `$RUNTIME` is not defined on this system");
    // A name without the leading "$" is not a path variable.
    Delivery unknown = app.run(*plugin, "resolve_directory", Json{{"directory", "HOME"}});
    EXPECT_FALSE(unknown.success);
    EXPECT_EQ(unknown.value, "unknown path variable `HOME`");
}

}  // namespace
}  // namespace kt::shell::testing
