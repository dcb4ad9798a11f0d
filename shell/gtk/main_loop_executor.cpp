#include "shell/gtk/main_loop_executor.h"

namespace kt::shell::gtk {

MainLoopExecutor::MainLoopExecutor(EventLoop& loop)
    : queue_(std::make_shared<Queue>(loop)), main_thread_(std::this_thread::get_id()) {}

MainLoopExecutor::~MainLoopExecutor() {
    queue_->close();
}

bool MainLoopExecutor::on_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

void MainLoopExecutor::post(std::move_only_function<void()> task) {
    queue_->push(std::move(task));
}

bool MainLoopExecutor::Queue::push(std::move_only_function<void()>&& task) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (loop_ == nullptr) return false;
        tasks_.push_back(std::move(task));
        schedule = !std::exchange(scheduled_, true);
    }
    if (schedule) {
        // Default priority rather than idle priority: replies to the page
        // must not wait behind redraws.  Attaching wakes the main context
        // from any thread.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            source, &Queue::dispatch, new std::shared_ptr<Queue>(shared_from_this()),
            [](gpointer data) { delete static_cast<std::shared_ptr<Queue>*>(data); });
        g_source_attach(source, nullptr);
        g_source_unref(source);
    }
    return true;
}

void MainLoopExecutor::Queue::close() {
    std::deque<std::move_only_function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        loop_ = nullptr;
        dropped.swap(tasks_);
    }
    // Destroyed outside the lock: a task's destructor may post again.
}

gboolean MainLoopExecutor::Queue::dispatch(gpointer data) {
    Queue& queue = **static_cast<std::shared_ptr<Queue>*>(data);
    return queue.run_one() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool MainLoopExecutor::Queue::run_one() {
    std::move_only_function<void()> task;
    EventLoop* loop = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (loop_ == nullptr || tasks_.empty() || loop_->failed()) {
            // After a failure the loop is ending: what is left waits for
            // the next run, which a later post schedules again.
            scheduled_ = false;
            return false;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
        loop = loop_;
    }
    loop->guard(task);
    task = nullptr;  // destroyed on the main thread, before the next dispatch
    std::lock_guard lock(mutex_);
    if (loop_ != nullptr && !tasks_.empty()) return true;
    scheduled_ = false;
    return false;
}

}  // namespace kt::shell::gtk
