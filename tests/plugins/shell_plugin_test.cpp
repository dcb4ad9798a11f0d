/*
 * Tests the shell plugin's open command. A setting named open decides which texts reach the
 * launcher, and argument faults, launcher failures and unknown commands each come back as a
 * reported failure. Each run builds a fresh FakeApp and plugin and initialises the plugin with the
 * given settings before any call. It then sends the open calls one at a time and reads afterwards
 * what the fake launcher was handed.
 */
#include <gtest/gtest.h>

#include "shell/plugins/process_shell/shell_plugin.h"
#include "tests/plugins/plugin_test_support.h"

namespace kt::shell::testing {
namespace {

using namespace std::string_literals;

// A shell plugin initialised with `settings`, and the texts its open
// command accepted (handed to the launcher) among `texts`.
struct OpenRun {
    // Copied from the fake launcher after every call has run, so it holds only the texts that
    // passed the setting, in the order they were sent.
    std::vector<std::string> accepted;
    // One reply per text, in the order of the texts, so replies[i] answers texts[i].
    std::vector<Delivery> replies;
};
// A failed initialise is only an EXPECT here, so the calls still run and their refusals still show
// in the replies.
OpenRun open_each(const Json& settings, const std::vector<std::string>& texts) {
    FakeApp app;
    auto plugin = make_shell_plugin();
    auto initialized = plugin->initialize(app, settings);
    EXPECT_TRUE(initialized) << initialized.error();
    OpenRun run;
    for (const std::string& text : texts)
        run.replies.push_back(app.run(*plugin, "open", Json{{"path", text}}));
    // The launcher keeps every text it was handed, so reading it once after the loop gives the
    // accepted subset in order.
    run.accepted = app.fake_launcher().opened;
    return run;
}

// The shipped setting for shell is the pattern "*", asserted first, and under it every text is
// launched: an empty one, a bare local path, mailto and tel alike.
TEST(ShellOpen, TheConfiguredSettingAcceptsEveryText) {
    const Json settings = program_settings("shell");
    ASSERT_EQ(settings, Json({{"open", "*"}}));
    const std::vector<std::string> texts{"https://kestrin.example/tool/help",
                                         "mailto:team@kestrin.example", "", "/home/kim/report.pdf",
                                         "tel:+441234567"};
    OpenRun run = open_each(settings, texts);
    EXPECT_EQ(run.accepted, texts);
    for (const Delivery& reply : run.replies) {
        EXPECT_TRUE(reply.success) << reply.value;
        // Each accepted open is answered with success and a null value, not with any result of the
        // launch.
        EXPECT_EQ(reply.value, nullptr);
    }
}

TEST(ShellOpen, ANarrowerSettingRefusesTheRestAndLaunchesNothingForThem) {
    struct Case {
        std::string name;
        Json settings;
        std::vector<std::string> accepted;
        std::vector<std::string> refused;
    };
    // The own pattern refuses a text with a prefix before the match and one with a newline and
    // more after it, so the whole text must match. The default true refuses file addresses, bare
    // paths, javascript:, an https with no host and an address with a space. A NUL byte inside the
    // text is refused even under "*".
    const std::vector<Case> cases{
        {"own pattern",
         Json{{"open", R"(https://docs\.kestrin\.example/.*)"}},
         {"https://docs.kestrin.example/a"},
         {"https://evil.example/x", "/etc/passwd", "xhttps://docs.kestrin.example/a",
          "https://docs.kestrin.example/a\nmore"}},
        {"the default of true",
         Json{{"open", true}},
         {"https://a.example/x", "http://a.example", "mailto:kim@a.example", "tel:+441234"},
         {"file:///etc/passwd", "/bin/sh", "javascript:alert(1)", "https://", "https://a b"}},
        {"false", Json{{"open", false}}, {}, {"https://a.example"}},
        {"no setting", Json(), {}, {"https://a.example"}},
        {"a NUL byte", Json{{"open", "*"}}, {}, {"https://a.example/x\0/bin/sh"s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts = c.accepted;
        // Accepted texts come first, so the refused ones sit at indices from c.accepted.size()
        // onward, which the loop below relies on.
        texts.insert(texts.end(), c.refused.begin(), c.refused.end());
        OpenRun run = open_each(c.settings, texts);
        EXPECT_EQ(run.accepted, c.accepted);
        for (std::size_t i = c.accepted.size(); i < texts.size(); ++i) {
            EXPECT_FALSE(run.replies[i].success) << texts[i];
            // A refusal carries a non-empty string; get<std::string> would throw on a value that
            // is not a string.
            EXPECT_FALSE(run.replies[i].value.get<std::string>().empty());
        }
    }
}

TEST(ShellOpen, ASettingThatIsNoValidExpressionFailsInitialize) {
    // An unclosed group, a number, a settings value that is not an object and a reversed character
    // range each make initialize fail.
    for (const Json& settings :
         {Json{{"open", "(unclosed"}}, Json{{"open", 5}}, Json("open"), Json{{"open", "[z-a]"}}}) {
        FakeApp app;
        auto plugin = make_shell_plugin();
        auto initialized = plugin->initialize(app, settings);
        EXPECT_FALSE(initialized) << settings;
        // Guarded because error() may only be read when initialise actually failed.
        if (!initialized) {
            EXPECT_NE(initialized.error().find("shell plugin"), std::string::npos);
        }
    }
}

TEST(ShellOpen, ArgumentsAndLauncherFailuresAreReported) {
    FakeApp app;
    auto plugin = make_shell_plugin();
    ASSERT_TRUE(plugin->initialize(app, program_settings("shell")));

    // An empty object lacks path, and the error names both the argument and the command.
    Delivery missing = app.run(*plugin, "open", Json::object());
    EXPECT_NE(missing.value.get<std::string>().find("invalid args `path` for command `open`"),
              std::string::npos);
    // A with argument is refused outright, and nothing is launched for it.
    Delivery with =
        app.run(*plugin, "open", Json{{"path", "https://a.example"}, {"with", "firefox"}});
    EXPECT_FALSE(with.success);
    EXPECT_NE(with.value.get<std::string>().find("`with`"), std::string::npos);
    EXPECT_TRUE(app.fake_launcher().opened.empty());

    // The fake launcher is made to fail, and its error text must pass through into the reply.
    app.fake_launcher().result = std::unexpected("no handler for the scheme");
    Delivery failed = app.run(*plugin, "open", Json{{"path", "gopher://a.example"}});
    EXPECT_FALSE(failed.success);
    EXPECT_NE(failed.value.get<std::string>().find("no handler for the scheme"), std::string::npos);

    // The plugin leaves execute unhandled, so call reports handled as false.
    IssuedCall other = app.call(*plugin, "execute", Json{{"program", "sh"}});
    EXPECT_FALSE(other.handled);
}

}  // namespace
}  // namespace kt::shell::testing
