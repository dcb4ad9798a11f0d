/*
 * Implements the worker pool. spawn queues a task and starts a new worker only when fewer workers
 * are idle than tasks are queued and the pool is below max_threads. One mutex guards all state.
 * Workers wait on work_ready_, signal an empty pool on idle_, and signal their exit on
 * threads_done_. A worker that leaves its loop moves its own thread object into retired_, because
 * a thread cannot join itself.
 */
#include "shell/runtime/async_runtime.h"

#include <cstdlib>

#include "shell/support/fatal.h"

namespace kt::shell {

AsyncRuntime::AsyncRuntime() : AsyncRuntime(Options{}) {}

AsyncRuntime::AsyncRuntime(Options options) : options_(options) {
    if (options_.core_threads == 0) {
        // hardware_concurrency may report 0 or 1; either way at least two core threads are kept.
        options_.core_threads = std::max<std::size_t>(2, std::thread::hardware_concurrency());
    }
    if (options_.max_threads < options_.core_threads) options_.max_threads = options_.core_threads;
}

AsyncRuntime::~AsyncRuntime() {
    stop_.request_stop();
    {
        std::unique_lock lock(mutex_);
        // stopping_ is set only after the queue drains, so tasks queued before destruction still
        // run to the end.
        idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
        stopping_ = true;
        work_ready_.notify_all();
        threads_done_.wait(lock, [&] { return workers_.empty(); });
    }
    join_retired();
}

AsyncRuntime& AsyncRuntime::shared() {
    // Never destroyed: workers may still be blocked when the process ends.
    static AsyncRuntime* runtime = new AsyncRuntime();
    return *runtime;
}

void AsyncRuntime::spawn(std::move_only_function<void()> task) {
    join_retired();
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // Example: with 2 idle workers and the queue now holding 2 tasks, one wake-up is enough. With
    // 1 idle worker and 2 queued tasks, a worker is added unless max_threads already exist.
    if (idle_threads_ >= queue_.size() || workers_.size() >= options_.max_threads) {
        work_ready_.notify_one();
        return;
    }
    // Made under the lock, so that the worker is in the map before it can
    // look for itself there.
    std::uint64_t number = next_worker_++;
    // The first core_threads workers wait without a time limit, and later ones retire after
    // keep_alive. The flag is fixed when the worker starts, so a core worker stays core even after
    // others leave.
    bool core = workers_.size() < options_.core_threads;
    workers_.emplace(number, std::thread([this, number, core] { worker_loop(number, core); }));
}

std::size_t AsyncRuntime::thread_count() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void AsyncRuntime::wait_idle() const {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void AsyncRuntime::join_retired() {
    std::vector<std::thread> retired;
    {
        std::lock_guard lock(mutex_);
        retired.swap(retired_);
    }
    for (std::thread& thread : retired) thread.join();
}

void AsyncRuntime::worker_loop(std::uint64_t number, bool core) {
    set_current_thread_name("kestrin-worker");
    std::unique_lock lock(mutex_);
    while (true) {
        if (queue_.empty()) {
            if (stopping_) break;
            ++idle_threads_;
            bool woken = true;
            if (core) {
                work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            } else {
                woken = work_ready_.wait_for(lock, options_.keep_alive,
                                             [&] { return stopping_ || !queue_.empty(); });
            }
            --idle_threads_;
            if (!woken) break;
            continue;
        }
        auto task = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        try {
            task();
        } catch (const FatalError&) {
            // The report has been written when the error was raised.
            std::_Exit(kFatalExitCode);
        }
        task = nullptr;  // release what the task holds before counting it done
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
    // Joined by the next spawn or by the destructor.
    auto self = workers_.find(number);
    retired_.push_back(std::move(self->second));
    workers_.erase(self);
    threads_done_.notify_all();
}

}  // namespace kt::shell
