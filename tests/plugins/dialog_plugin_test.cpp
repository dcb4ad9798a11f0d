/*
 * Tests the dialog plugin by running it inside a FakeApp, whose fake dialogs record each request,
 * the window it was shown over and a `done` callback. Each test issues a call and inspects the
 * recorded request. It then completes the dialog with `done` and calls `settle` so that the
 * plugin's answer is delivered to the IssuedCall. That order matters: a reply exists only after
 * both `done` and `settle`. Argument errors, the default title and kind, file-chooser results,
 * dialogs dropped without an answer and unknown commands are each checked.
 */
#include <gtest/gtest.h>

#include "shell/app/plugin_builder.h"
#include "shell/plugins/dialog/dialog_plugin.h"
#include "tests/plugins/plugin_test_support.h"

namespace kt::shell::testing {
namespace {

// Each test gets a freshly built plugin initialized against its own FakeApp; an ASSERT in SetUp
// ends the test before its body runs if building or initializing fails.
class DialogPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto built = build_dialog_plugin();
        ASSERT_TRUE(built) << built.error();
        plugin = std::move(*built);
        // Initialized with an empty Json as its settings.
        ASSERT_TRUE(plugin->initialize(app, Json()));
    }

    FakeApp app;
    std::unique_ptr<Plugin> plugin;
};

// Checks that the built plugin reports the name "dialog" and that its page script refers to the
// confirm command, then that PluginBuilder refuses each reserved name.
TEST(DialogPluginBuild, BuildsUnderItsNameWhileTheBuilderRefusesReservedNames) {
    auto built = build_dialog_plugin();
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ((*built)->name(), "dialog");
    EXPECT_NE((*built)->page_script().find("plugin:dialog|confirm"), std::string_view::npos);

    // Each reserved name must fail to build, and the error text must contain that name.
    for (std::string name : {"window", "resources", "core"}) {
        auto refused = PluginBuilder(name).build();
        ASSERT_FALSE(refused) << name;
        EXPECT_NE(refused.error().find(name), std::string::npos) << refused.error();
    }
}

TEST_F(DialogPluginTest, MessageBoxesAreModalToTheCallerAndAnswerWhenClosed) {
    // `answer` is the reply expected once the box closes: "message" answers null whichever way it
    // closed, while ask and confirm answer whether the box was accepted.
    struct Case {
        std::string command;
        MessageButtons buttons;
        bool pressed;
        Json answer;
    };
    const std::vector<Case> cases{
        {"message", MessageButtons::ok, true, nullptr},
        {"ask", MessageButtons::yes_no, true, true},
        {"ask", MessageButtons::yes_no, false, false},
        {"confirm", MessageButtons::ok_cancel, true, true},
        {"confirm", MessageButtons::ok_cancel, false, false},
    };
    // An index is used because every call adds one entry to `messages`, so after case i there must
    // be exactly i + 1 boxes shown.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.command + (c.pressed ? " pressed" : " cancelled"));
        IssuedCall call = app.call(*plugin, c.command,
                                   Json{{"message", "Proceed?"},
                                        {"title", "Export"},
                                        {"kind", "warning"},
                                        {"okLabel", "Go"},
                                        {"cancelLabel", "Stop"}});
        ASSERT_TRUE(call.handled);
        ASSERT_EQ(app.fake_dialogs().messages.size(), i + 1);
        FakeDialogs::Message& shown = app.fake_dialogs().messages.back();
        // Being shown over the app's window is what makes the box modal to the caller.
        EXPECT_EQ(shown.parent, app.window().get());
        EXPECT_EQ(shown.request.message, "Proceed?");
        EXPECT_EQ(shown.request.title, "Export");
        EXPECT_EQ(shown.request.kind, MessageKind::warning);
        EXPECT_EQ(shown.request.buttons, c.buttons);
        EXPECT_EQ(shown.request.ok_label, "Go");
        // Only boxes with a second button carry the cancel label; for an ok-only message the given
        // "Stop" label is dropped.
        EXPECT_EQ(shown.request.cancel_label, c.buttons == MessageButtons::ok
                                                  ? std::nullopt
                                                  : std::optional<std::string>("Stop"));

        // Checked before `done` so that an answer sent too early would be caught.
        EXPECT_EQ(call.replies(), 0u) << "answered before the box was closed";
        shown.done(c.pressed);
        // `done` only hands the result to the plugin; `settle` lets the reply reach the call.
        app.settle();
        Delivery reply = call.reply();
        EXPECT_TRUE(reply.success);
        EXPECT_EQ(reply.value, c.answer);
    }
}

// A message with only its text gets the program's default title and the info kind.
TEST_F(DialogPluginTest, MessageDefaultsAndArgumentErrors) {
    app.call(*plugin, "message", Json{{"message", "Saved"}});
    ASSERT_EQ(app.fake_dialogs().messages.size(), 1u);
    EXPECT_EQ(app.fake_dialogs().messages[0].request.title, "KestrinTessaline");
    EXPECT_EQ(app.fake_dialogs().messages[0].request.kind, MessageKind::info);

    struct Case {
        std::string command;
        Json arguments;
        std::string error;
    };
    // Each refused call must fail with an error containing the listed text: a missing or
    // non-string message, a kind that "ask" does not accept, filters given as a lone object
    // instead of a list, a filter without extensions and a non-string defaultPath.
    const std::vector<Case> refused{
        {"message", Json::object(), "invalid args `message` for command `message`"},
        {"confirm", Json{{"message", 3}}, "invalid args `message` for command `confirm`"},
        {"ask", Json{{"message", "?"}, {"kind", "question"}},
         "invalid args `kind` for command `ask`"},
        {"open", Json{{"filters", Json{{"name", "x"}}}},
         "invalid args `filters` for command `open`"},
        {"open", Json{{"filters", {{{"name", "Images"}}}}}, "invalid args `extensions`"},
        {"save", Json{{"defaultPath", false}}, "invalid args `defaultPath` for command `save`"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.command + " " + c.arguments.dump());
        // `run` issues the call and hands back its delivery.
        Delivery reply = app.run(*plugin, c.command, c.arguments);
        EXPECT_FALSE(reply.success);
        EXPECT_NE(reply.value.get<std::string>().find(c.error), std::string::npos) << reply.value;
    }
    // Only the first, valid message reached a dialog; no refused call opened a message box,
    // chooser or save dialog.
    EXPECT_EQ(app.fake_dialogs().messages.size(), 1u);
    EXPECT_TRUE(app.fake_dialogs().opens.empty());
    EXPECT_TRUE(app.fake_dialogs().saves.empty());
}

TEST_F(DialogPluginTest, FileChoosersAnswerThePathsOrNullWhenCancelled) {
    const Json options{{"title", "Pick"},
                       {"defaultPath", "/home/kim"},
                       {"filters", {{{"name", "Images"}, {"extensions", {"png", ".jpg"}}}}},
                       {"directory", false}};

    // All three choosers are opened before any is answered, so several can be pending at once, and
    // each reply must still reach its own call.
    IssuedCall cancelled = app.call(*plugin, "open", options);
    IssuedCall single = app.call(*plugin, "open", options);
    Json several_options = options;
    several_options["multiple"] = true;
    IssuedCall several = app.call(*plugin, "open", several_options);
    ASSERT_EQ(app.fake_dialogs().opens.size(), 3u);

    const FileDialogRequest& request = app.fake_dialogs().opens[0].request;
    EXPECT_EQ(app.fake_dialogs().opens[0].parent, app.window().get());
    EXPECT_EQ(request.title, "Pick");
    EXPECT_EQ(request.default_path, "/home/kim");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].name, "Images");
    // The ".jpg" extension arrives without its leading dot.
    EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
    EXPECT_FALSE(request.multiple);
    EXPECT_TRUE(app.fake_dialogs().opens[2].request.multiple);

    // Cancelling is `std::nullopt` and answers null; one chosen path answers a string when
    // `multiple` is false, while a multiple chooser answers the array of paths.
    app.fake_dialogs().opens[0].done(std::nullopt);
    app.fake_dialogs().opens[1].done(std::vector<std::string>{"/home/kim/a.png"});
    app.fake_dialogs().opens[2].done(
        std::vector<std::string>{"/home/kim/a.png", "/home/kim/b.jpg"});
    app.settle();
    EXPECT_EQ(cancelled.reply().value, nullptr);
    EXPECT_EQ(single.reply().value, "/home/kim/a.png");
    EXPECT_EQ(several.reply().value, Json({"/home/kim/a.png", "/home/kim/b.jpg"}));

    IssuedCall save_cancelled = app.call(*plugin, "save", Json{{"defaultPath", "report.csv"}});
    // An empty argument object is accepted for "save".
    IssuedCall saved = app.call(*plugin, "save", Json::object());
    ASSERT_EQ(app.fake_dialogs().saves.size(), 2u);
    EXPECT_EQ(app.fake_dialogs().saves[0].parent, app.window().get());
    EXPECT_EQ(app.fake_dialogs().saves[0].request.default_path, "report.csv");
    app.fake_dialogs().saves[0].done(std::nullopt);
    app.fake_dialogs().saves[1].done("/home/kim/report.csv");
    app.settle();
    EXPECT_EQ(save_cancelled.reply().value, nullptr);
    EXPECT_EQ(saved.reply().value, "/home/kim/report.csv");
}

TEST_F(DialogPluginTest, ADialogThatGoesWithoutAnsweringStillSettlesTheCall) {
    IssuedCall call = app.call(*plugin, "confirm", Json{{"message", "Sure?"}});
    ASSERT_EQ(app.fake_dialogs().messages.size(), 1u);
    // Clearing the list destroys the stored callback without calling it; the plugin must still
    // settle the call, with a failure.
    app.fake_dialogs().messages.clear();  // the callback is dropped unanswered
    app.settle();
    Delivery reply = call.reply();
    EXPECT_FALSE(reply.success);
    EXPECT_NE(reply.value.get<std::string>().find("without an answer"), std::string::npos);
}

TEST_F(DialogPluginTest, UnknownCommandsAreLeftToTheShell) {
    IssuedCall call = app.call(*plugin, "prompt", Json{{"message", "Name?"}});
    // An unknown command is not handled, so the shell can deal with it, and no reply is ever sent
    // for it.
    EXPECT_FALSE(call.handled);
    app.settle();
    EXPECT_EQ(call.replies(), 0u);
}

}  // namespace
}  // namespace kt::shell::testing
