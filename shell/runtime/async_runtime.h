#pragma once

// The asynchronous run time: a pool of worker threads on which tasks are
// started without waiting for them and without keeping a handle.
//
// A task may block its worker (a download writes its file with a blocking
// call), so the pool never makes a task wait for another: when no worker is
// idle it starts one more, up to `max_threads`; past that, tasks wait in
// line.  Workers beyond the core count retire after `keep_alive` without
// work.
//
// Ending a run time asks its tasks to stop (stop_token()), waits for every
// task queued or running, and joins every worker: when the destructor
// returns, no thread of the pool is left, not even one on its way out.  A
// task that waits on something without end (the network: there are no
// time-outs) therefore watches the stop token and gives up when it is
// asked, so that the run time, and with it the application, can end.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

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
    // Asks the tasks to stop, waits for the queued and running ones, then
    // joins the workers.
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    // A run time that lives until the process ends, for work that belongs
    // to no application.
    static AsyncRuntime& shared();

    // Starts `task` on a worker.  A task that throws ends the process: a
    // FatalError with exit status 101, anything else as an uncaught error.
    void spawn(std::move_only_function<void()> task);

    // Requested when the run time begins to end; tasks started afterwards
    // see it requested already.
    std::stop_token stop_token() const noexcept { return stop_.get_token(); }

    std::size_t thread_count() const;
    // Blocks until no task is queued or running.
    void wait_idle() const;

private:
    void worker_loop(std::uint64_t number, bool core);
    // Joins the workers that have left their loop.  Outside the lock.
    void join_retired();

    Options options_;
    std::stop_source stop_;
    mutable std::mutex mutex_;
    mutable std::condition_variable work_ready_;
    mutable std::condition_variable idle_;
    mutable std::condition_variable threads_done_;
    std::deque<std::move_only_function<void()>> queue_;
    std::map<std::uint64_t, std::thread> workers_;  // by number
    std::vector<std::thread> retired_;              // left their loop, not yet joined
    std::uint64_t next_worker_ = 0;
    std::size_t idle_threads_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
};

}  // namespace kt::shell
