#pragma once

// The GLib main loop that the GTK back end runs on the main thread, and the
// rule for C++ code that GTK calls back: an exception never crosses a C
// frame.  `guard` runs the body, keeps the first exception that escapes it,
// asks the loop to stop, and `run` throws that exception again once the
// loop has returned.  GLib still dispatches the other sources that were
// ready in the same iteration; `guard` skips their bodies, so no callback
// runs after the failing one.

#include <glib.h>

#include <exception>
#include <optional>
#include <utility>

namespace kt::shell::gtk {

class EventLoop {
public:
    EventLoop() = default;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;
    ~EventLoop();

    // Iterates the default main context until quit() or a failure.  Returns
    // the first exit code asked for, 0 if none was given; throws the kept
    // exception if a guarded callback failed.  Main thread only.
    int run();

    // Ends the running loop with `code` (the first code asked for wins).
    // Main thread only; does nothing while no loop runs.
    void quit(int code);

    bool running() const noexcept { return loop_ != nullptr; }
    bool failed() const noexcept { return failure_ != nullptr; }

    template <class Body>
    void guard(Body&& body) noexcept {
        if (failure_ != nullptr) return;
        try {
            std::forward<Body>(body)();
        } catch (...) {
            fail(std::current_exception());
        }
    }

private:
    void fail(std::exception_ptr failure) noexcept;

    GMainLoop* loop_ = nullptr;
    std::optional<int> exit_code_;
    std::exception_ptr failure_;
};

}  // namespace kt::shell::gtk
