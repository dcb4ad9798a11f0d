#pragma once

// The asynchronous run time: a pool of worker threads on which tasks are
// started without waiting for them and without keeping a handle.
//
// A task may block its worker (a download writes its file with a blocking
// call), so the pool never makes a task wait for another: when no worker is
// idle it starts one more, up to `max_threads`.  Workers beyond the core
// count retire after `keep_alive` without work.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kt::shell {

class AsyncRuntime {
public:
    struct Options {
        std::size_t core_threads = 0;  // 0: one per processor, at least 2
        std::size_t max_threads = 512;
        std::chrono::milliseconds keep_alive{10'000};
    };

    AsyncRuntime();
    explicit AsyncRuntime(Options options);
    // Waits for the queued and running tasks, then for the workers.
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    // The process's shared run time; it lives until the process ends.
    static AsyncRuntime& shared();

    // Starts `task` on a worker.  A task that throws ends the process: a
    // FatalError with exit status 101, anything else as an uncaught error.
    void spawn(std::move_only_function<void()> task);

    std::size_t thread_count() const;
    // Blocks until no task is queued or running.
    void wait_idle() const;

private:
    void worker_loop(bool core);

    Options options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable work_ready_;
    mutable std::condition_variable idle_;
    mutable std::condition_variable threads_done_;
    std::deque<std::move_only_function<void()>> queue_;
    std::size_t threads_ = 0;
    std::size_t idle_threads_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
};

}  // namespace kt::shell
