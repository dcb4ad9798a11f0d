// GTK dialogs, answered from the keyboard through the X server.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "shell/support/fatal.h"
#include "src/config/main_window.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/close_request.h"

namespace kt::test {
namespace {

using namespace std::chrono_literals;

// A title no other test process uses, for xdotool to find the dialog by.
std::string unique_title(std::string_view what) {
    // The process id separates concurrent test processes, and the counter separates calls within
    // one process. For example, the first call in process 4242 gives "kt-message-4242-1".
    static std::atomic<int> counter{0};
    return "kt-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(++counter);
}

// Focuses the window titled `title` once it is shown and types `key`.
std::thread press_key_in(std::string title, std::string key) {
    return std::thread([title = std::move(title), key = std::move(key)] {
        // search --sync waits until a visible window with exactly this title exists; ^ and $
        // anchor the name match. --clearmodifiers keeps held modifier keys from changing `key`.
        // timeout bounds each attempt that run_command_until_success repeats.
        run_command_until_success("timeout 20 xdotool search --sync --onlyvisible --name '^" +
                                  title +
                                  "$' windowfocus --sync %1 sleep 0.2 key --clearmodifiers " + key);
    });
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The session is created only after both checks, so a skipped test never starts a back
        // end.
        if (!ensure_display()) GTEST_SKIP() << "neither Xvfb nor an X display";
        if (run_command("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        session_ = std::make_unique<BackendSession>();
    }

    // Runs the loop with a parent window open; `show` opens the dialog
    // and its callback closes the parent, which ends the loop.
    int run_with_parent(std::function<void(std::shared_ptr<shell::WebViewWindow>)> show) {
        shell::Backend& backend = session_->backend();
        Watchdog watchdog(backend, 40s);
        // The return value is run_event_loop's exit code, which the tests expect to be 0 once the
        // parent closes. A failed window creation raises a fatal error instead of running with no
        // parent.
        return backend.run_event_loop([&] {
            auto window = backend.create_window(shell::WindowSpec{
                .config = config::main_window_configuration(),
                .page_url = "about:blank",
                .icon = std::nullopt,
                .page = test::blank_page(),
            });
            if (!window) shell::raise_fatal(window.error());
            show(*window);
        });
    }

    std::unique_ptr<BackendSession> session_;
};

struct MessageCase {
    const char* name;
    shell::MessageButtons buttons;
    const char* key;
    bool expected;
};

// Without this, gtest would print the parameter struct as raw bytes. With it, it prints the case's
// name.
void PrintTo(const MessageCase& param, std::ostream* out) {
    *out << param.name;
}

class MessageBoxTest : public DialogsTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageBoxTest, AnswersWithTheButtonThatTheKeyChose) {
    const MessageCase& param = GetParam();
    std::string title = unique_title("message");
    std::optional<bool> answer;
    // The typist starts before the loop. xdotool's --sync makes it wait for the dialog, so the
    // loop does not need to signal it. It is joined after the loop ends.
    std::thread typist = press_key_in(title, param.key);
    int code = run_with_parent([&](std::shared_ptr<shell::WebViewWindow> parent) {
        session_->backend().dialogs().show_message(
            parent.get(),
            shell::MessageDialogRequest{.title = title,
                                        .message = "Proceed?",
                                        .kind = shell::MessageKind::warning,
                                        .buttons = param.buttons,
                                        .ok_label = std::nullopt,
                                        .cancel_label = "Not now"},
            [&answer, parent](bool accepted) {
                answer = accepted;
                parent->close();
            });
    });
    typist.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(answer, param.expected);
}

// The cases pair a button set with a key: Return on ok_cancel must accept (true), and Escape on
// yes_no must decline (false). The third argument names each case after MessageCase::name.
INSTANTIATE_TEST_SUITE_P(
    Keys, MessageBoxTest,
    ::testing::Values(
        MessageCase{"ReturnAcceptsOkCancel", shell::MessageButtons::ok_cancel, "Return", true},
        MessageCase{"EscapeDeclinesYesNo", shell::MessageButtons::yes_no, "Escape", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogsTest, CancelledFileChooserAnswersWithNoPaths) {
    std::string title = unique_title("open");
    bool answered = false;
    // paths starts as a non-empty sentinel, so nullopt at the end can only come from the callback.
    // answered separately shows the callback ran.
    std::optional<std::vector<std::string>> paths{std::vector<std::string>{"not answered"}};
    std::thread typist = press_key_in(title, "Escape");
    int code = run_with_parent([&](std::shared_ptr<shell::WebViewWindow> parent) {
        session_->backend().dialogs().choose_to_open(
            parent.get(),
            shell::FileDialogRequest{.title = title,
                                     .default_path = "/tmp",
                                     .filters = {{"Images", {"png", "jpg"}}},
                                     .multiple = true},
            [&, parent](std::optional<std::vector<std::string>> chosen) {
                answered = true;
                paths = std::move(chosen);
                parent->close();
            });
    });
    typist.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(answered);
    EXPECT_EQ(paths, std::nullopt);
}

TEST_F(DialogsTest, ClosingTheParentAnswersAnOpenMessageBoxOnce) {
    int answers = 0;
    std::optional<bool> answer;
    int code = run_with_parent([&](std::shared_ptr<shell::WebViewWindow> parent) {
        shell::MessageDialogRequest request;
        request.title = unique_title("orphan");
        request.message = "Parent goes away";
        session_->backend().dialogs().show_message(parent.get(), std::move(request),
                                                   [&](bool accepted) {
                                                       ++answers;
                                                       answer = accepted;
                                                   });
        // The close is posted to the main thread, so it runs after show_message has returned and
        // the box is open. No key is typed, so closing the parent is the only thing that can
        // answer the box, and it must do so once, with false.
        session_->backend().main_thread().post([parent] { parent->close(); });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, false);
}

// What a window manager sends for a window's close button: the client
// message WM_DELETE_WINDOW, here to the window titled `title` once it is
// shown.
std::thread ask_to_close(std::string title) {
    return std::thread([title = std::move(title)] {
        std::string id = run_command_until_success(
            "timeout 20 xdotool search --sync --onlyvisible --name '^" + title + "$'");
        // Sleeping after the parent is found gives the two message boxes and the file chooser time
        // to appear before the close request arrives.
        std::this_thread::sleep_for(500ms);  // the dialogs are up by then
        send_close_request(id);
    });
}

// The user closes the window while message boxes and a file chooser are
// open: they close, each answering as a closed dialog, and so does the
// window, which ends the loop.
TEST_F(DialogsTest, ClosingTheWindowClosesItsOpenDialogsAndEndsTheLoop) {
    shell::Backend& backend = session_->backend();
    std::vector<std::string> answers;
    shell::WindowConfiguration config = config::main_window_configuration();
    // The title is set on the parent's configuration, so ask_to_close finds the parent window
    // rather than one of its dialogs.
    config.title = unique_title("parent");
    std::thread closer = ask_to_close(config.title);
    Watchdog watchdog(backend, 40s);
    int code = backend.run_event_loop([&] {
        auto window = backend.create_window(shell::WindowSpec{.config = config,
                                                              .page_url = "about:blank",
                                                              .icon = std::nullopt,
                                                              .page = test::blank_page()});
        if (!window) shell::raise_fatal(window.error());
        shell::WebViewWindow* parent = window->get();
        // Two message boxes, one with ok and one with yes_no, plus a file chooser opened with a
        // default request are all open on the same parent before it is asked to close.
        for (shell::MessageButtons buttons :
             {shell::MessageButtons::ok, shell::MessageButtons::yes_no}) {
            shell::MessageDialogRequest request;
            request.title = unique_title("box");
            request.message = "Still open when the window closes";
            request.buttons = buttons;
            backend.dialogs().show_message(parent, std::move(request), [&](bool accepted) {
                answers.push_back(accepted ? "accepted" : "closed");
            });
        }
        backend.dialogs().choose_to_open(parent, shell::FileDialogRequest{},
                                         [&](std::optional<std::vector<std::string>> paths) {
                                             answers.push_back(paths ? "chosen" : "cancelled");
                                         });
    });
    closer.join();
    EXPECT_EQ(code, 0) << "the window did not close";
    // The test does not fix the order in which the callbacks run, so answers are sorted first.
    // "cancelled" sorts before "closed", and both message boxes must answer "closed", never
    // "accepted".
    std::ranges::sort(answers);
    EXPECT_EQ(answers, (std::vector<std::string>{"cancelled", "closed", "closed"}));
}

TEST_F(DialogsTest, NoCallbackRunsWhenTheBackEndEndsWithADialogOpen) {
    // The flag is owned through a shared_ptr captured by value. A callback run at any later point,
    // even during session_.reset(), would still write to live memory that the final check reads.
    auto called = std::make_shared<bool>(false);
    int code = run_with_parent([&](std::shared_ptr<shell::WebViewWindow> parent) {
        session_->backend().dialogs().choose_to_save(
            parent.get(), shell::FileDialogRequest{},
            [called](std::optional<std::string>) { *called = true; });
        // The loop is ended right after the save dialog opens, and its code of 3 becomes
        // run_with_parent's result.
        session_->backend().exit_event_loop(3);
    });
    EXPECT_EQ(code, 3);
    // The session is destroyed before the flag is checked, so a callback fired during teardown
    // would also be caught.
    session_.reset();  // closes the parent, which takes the dialog with it
    EXPECT_FALSE(*called);
}

}  // namespace
}  // namespace kt::test
