#pragma once

// Runs posted tasks on the thread that created it, from the GLib default
// main context.  Tasks wait in a queue that one idle source drains, one
// task per dispatch, so a burst of posts costs one wake-up and the loop's
// other sources (input, redraws, web view messages) still run between
// tasks.  A task that throws goes through EventLoop::guard.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/gtk/event_loop.h"
#include "shell/runtime/main_thread.h"

namespace kt::shell::gtk {

class MainLoopExecutor final : public MainThreadExecutor {
public:
    explicit MainLoopExecutor(EventLoop& loop);
    // Drops the tasks that have not run; a post after this drops its task.
    ~MainLoopExecutor() override;
    MainLoopExecutor(const MainLoopExecutor&) = delete;
    MainLoopExecutor& operator=(const MainLoopExecutor&) = delete;

    bool on_main_thread() const override;
    void post(std::move_only_function<void()> task) override;

    // The queue outlives the executor for the idle source and for handles
    // that must release main-thread resources from any thread.
    class Queue;
    std::shared_ptr<Queue> queue() const { return queue_; }

private:
    std::shared_ptr<Queue> queue_;
    std::thread::id main_thread_;
};

class MainLoopExecutor::Queue : public std::enable_shared_from_this<Queue> {
public:
    explicit Queue(EventLoop& loop) : loop_(&loop) {}

    // Queues `task`; once the queue is closed, returns false and leaves
    // `task` to the caller.
    bool push(std::move_only_function<void()>&& task);
    void close();

private:
    static gboolean dispatch(gpointer data);
    bool run_one();

    std::mutex mutex_;
    std::deque<std::move_only_function<void()>> tasks_;
    bool scheduled_ = false;
    EventLoop* loop_;  // null once closed
};

}  // namespace kt::shell::gtk
