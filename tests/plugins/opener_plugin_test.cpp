/*
 * Tests the opener plugin's commands as a page would call them through FakeApp. open_url is
 * checked against the program's own scope, against scopes with allow and deny entries, against no
 * scope, and against a malformed scope. reveal_item_in_dir is checked with real files in a
 * temporary folder. The last test checks open_path, an undeclared command and the page script.
 * FakeLauncher records every target it is handed, so each test checks both the reply and what
 * actually reached the launcher.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/plugins/opener/opener_plugin.h"
#include "tests/plugins/plugin_test_support.h"

namespace kt::shell::testing {
namespace {

// Builds the plugin with its page script switched on and initialises it with empty settings. A
// failed initialisation is only an EXPECT failure, so the plugin is still returned and the test
// goes on.
std::unique_ptr<Plugin> initialised_opener(FakeApp& app) {
    auto plugin = make_opener_plugin(true);
    auto initialized = plugin->initialize(app, Json());
    EXPECT_TRUE(initialized) << initialized.error();
    return plugin;
}

// The default FakeApp carries the program's own context, so this pins the scope the program ships
// with. The refused list includes an upper-case scheme, a URL with a line break, and a bare file
// path.
TEST(OpenerOpenUrl, TheProgramsScopeAdmitsWebMailAndTelephoneAddressesOnly) {
    FakeApp app;
    auto plugin = initialised_opener(app);
    const std::vector<std::string> accepted{"mailto:kim@kestrin.example", "tel:+441234567",
                                            "http://kestrin.example/",
                                            "https://other.example/a?b=c"};
    const std::vector<std::string> refused{"file:///etc/passwd",          "javascript:alert(1)",
                                           "ftp://files.example/x",       "HTTPS://OTHER.EXAMPLE",
                                           "https://other.example/\r\nx", "/home/kim/a.pdf"};
    for (const std::string& url : accepted) {
        Delivery reply = app.run(*plugin, "open_url", Json{{"url", url}});
        EXPECT_TRUE(reply.success) << url << ": " << reply.value;
    }
    for (const std::string& url : refused) {
        Delivery reply = app.run(*plugin, "open_url", Json{{"url", url}});
        EXPECT_FALSE(reply.success) << url;
        EXPECT_NE(reply.value.get<std::string>().find("forbidden URL"), std::string::npos);
    }
    // Refused URLs must never reach the launcher: the recorded list equals the accepted list, in
    // order.
    EXPECT_EQ(app.fake_launcher().opened, accepted);
}

// The first list of ResolvedScope holds the allowed patterns and the second holds the denied ones.
// A URL that matches both is refused.
TEST(OpenerOpenUrl, DenyEntriesWinAndNoScopeAdmitsNothing) {
    FakeApp narrowed(context_with_global_scopes(
        {{"opener", ResolvedScope{{Json{{"url", "https://*"}}},
                                  {Json{{"url", "https://blocked.example/*"}}}}}}));
    auto plugin = initialised_opener(narrowed);
    EXPECT_TRUE(narrowed.run(*plugin, "open_url", Json{{"url", "https://fine.example/"}}).success);
    EXPECT_FALSE(
        narrowed.run(*plugin, "open_url", Json{{"url", "https://blocked.example/x"}}).success);
    EXPECT_EQ(narrowed.fake_launcher().opened, std::vector<std::string>{"https://fine.example/"});

    // With no "opener" entry in the global scopes, every URL is refused.
    FakeApp unscoped(context_with_global_scopes({}));
    auto closed = initialised_opener(unscoped);
    EXPECT_FALSE(unscoped.run(*closed, "open_url", Json{{"url", "https://fine.example/"}}).success);
    EXPECT_TRUE(unscoped.fake_launcher().opened.empty());

    // A scope entry that is a number rather than an object makes initialize itself fail, before
    // any call is made.
    FakeApp broken(context_with_global_scopes({{"opener", ResolvedScope{{Json(42)}, {}}}}));
    EXPECT_FALSE(make_opener_plugin(true)->initialize(broken, Json()));
}

TEST(OpenerRevealItem, RevealsExistingAbsolutePathsOnly) {
    FakeApp app;
    auto plugin = initialised_opener(app);
    // The process id keeps concurrent test runs from sharing a folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrin-opener-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "report.txt").string();
    std::ofstream(file) << "x";

    // A trailing "/./" must be reduced to the bare folder before it reaches the launcher, as the
    // expected list shows.
    Delivery several =
        app.run(*plugin, "reveal_item_in_dir", Json{{"paths", {file, folder.string() + "/./"}}});
    EXPECT_TRUE(several.success) << several.value;
    EXPECT_EQ(app.fake_launcher().revealed, (std::vector<std::string>{file, folder.string()}));
    // A single "path" key is accepted as well as a "paths" array, so the launcher has now revealed
    // three items.
    EXPECT_TRUE(app.run(*plugin, "reveal_item_in_dir", Json{{"path", file}}).success);
    EXPECT_EQ(app.fake_launcher().revealed.size(), 3u);

    // Each of these is refused: an array containing one missing file, a relative path, an empty
    // array, no keys at all, and "paths" given as a string.
    const std::vector<Json> refused{Json{{"paths", {file, (folder / "missing").string()}}},
                                    Json{{"path", "report.txt"}}, Json{{"paths", Json::array()}},
                                    Json::object(), Json{{"paths", file}}};
    for (const Json& arguments : refused) {
        Delivery reply = app.run(*plugin, "reveal_item_in_dir", arguments);
        EXPECT_FALSE(reply.success) << arguments;
    }
    // The array with one missing file revealed nothing, not even its existing file, so the count
    // stays at three.
    EXPECT_EQ(app.fake_launcher().revealed.size(), 3u);
    std::filesystem::remove_all(folder);
}

TEST(OpenerCommands, OpenPathIsRefusedAndTheScriptFollowsTheSwitch) {
    FakeApp app;
    auto plugin = initialised_opener(app);
    Delivery reply = app.run(*plugin, "open_path", Json{{"path", "/home/kim/a.pdf"}});
    EXPECT_FALSE(reply.success);
    EXPECT_NE(reply.value.get<std::string>().find("not available"), std::string::npos);
    EXPECT_TRUE(app.fake_launcher().opened.empty());
    // default_urls is not dispatched at all, which differs from a dispatched call that replies
    // with an error.
    EXPECT_FALSE(app.call(*plugin, "default_urls", Json::object()).handled);

    EXPECT_EQ(plugin->name(), "opener");
    EXPECT_NE(plugin->page_script().find("plugin:opener|open_url"), std::string_view::npos);
    // With the switch off, the plugin offers no script to the page.
    EXPECT_TRUE(make_opener_plugin(false)->page_script().empty());
}

}  // namespace
}  // namespace kt::shell::testing
