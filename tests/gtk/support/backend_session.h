#pragma once

// Helpers for tests and benchmarks that run the GTK back end: a private
// web view profile, the display check, a watchdog for the event loop, and
// one window with the bridge script on a page.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "shell/config/window_configuration.h"
#include "shell/ipc/page_session.h"
#include "shell/platform/backend.h"

namespace kt::test {

// Exit code of a loop that the watchdog ended.
inline constexpr int kTimedOut = 124;

// Makes sure that windows can be opened: on an X server of this process's
// own (Xvfb, started once, on a 1920 x 1080 screen) where Xvfb is
// installed, so that tests running side by side neither take each other's
// keyboard focus nor see each other's windows; else on $DISPLAY.  False
// when there is neither.  Call before the first back end is created.
bool ensure_display();

// Points the web view's profile folders (XDG cache, data and config) at a
// temporary folder of this process, removed when it exits.  Call before
// the first back end is created.
void use_private_profile();

// Runs `command` through the shell; its standard output, trailing line
// feeds removed.  `status` receives the exit status.
std::string run_command(const std::string& command, int* status = nullptr);

// Runs `command` until it exits with status 0, at most `attempts` times;
// the last output.  For xdotool, which gives up on an X error when a
// window of another process vanishes while it searches.
std::string run_command_until_success(const std::string& command, int attempts = 10);

// The platform back end, for tests; it remembers that GTK has started in
// this process.
std::expected<std::unique_ptr<shell::Backend>, std::string> start_backend();
// Whether GTK has started in this process before: it has then read what it
// reads once (GDK_SCALE, the user's settings file).
bool backend_started_before();

// Ends the event loop with kTimedOut if it still runs after `limit`.
class Watchdog {
public:
    Watchdog(shell::Backend& backend, std::chrono::milliseconds limit);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;
};

// A page connection that gives documents no script and ignores messages.
std::shared_ptr<shell::PageConnection> blank_page();

// Opens a window on `url` whose pages get the bridge script and whose
// messages go to `handler`; a window that cannot be opened is fatal.
std::shared_ptr<shell::WebViewWindow> open_bridge_window(shell::Backend& backend,
                                                         shell::WindowConfiguration config,
                                                         std::string url,
                                                         shell::PageMessageHandler handler);

class BackendSession {
public:
    // Throws std::runtime_error when the back end cannot start.
    BackendSession();

    shell::Backend& backend() { return *backend_; }

    // When the loop is ready, opens a bridge window (open_bridge_window),
    // then runs the loop until it ends or `limit` passes.  Returns the
    // loop's exit code.
    int run_window(shell::WindowConfiguration config, std::string url,
                   shell::PageMessageHandler handler,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));

    // The window that run_window opened.
    std::shared_ptr<shell::WebViewWindow> window;

private:
    std::unique_ptr<shell::Backend> backend_;
};

}  // namespace kt::test
