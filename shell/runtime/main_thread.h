#pragma once

#include <functional>

namespace kt::shell {

// Runs work on the thread that owns the event loop, windows and web views.
class MainThreadExecutor {
public:
    virtual ~MainThreadExecutor() = default;
    virtual bool on_main_thread() const = 0;
    // Queues `task` to run on the main thread; callable from any thread.
    virtual void post(std::move_only_function<void()> task) = 0;
};

}  // namespace kt::shell
