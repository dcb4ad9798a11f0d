#include "shell/runtime/async_runtime.h"

#include <cstdlib>
#include <thread>

#include "shell/support/fatal.h"

namespace kt::shell {

AsyncRuntime::AsyncRuntime() : AsyncRuntime(Options{}) {}

AsyncRuntime::AsyncRuntime(Options options) : options_(options) {
    if (options_.core_threads == 0) {
        options_.core_threads = std::max<std::size_t>(2, std::thread::hardware_concurrency());
    }
    if (options_.max_threads < options_.core_threads) options_.max_threads = options_.core_threads;
}

AsyncRuntime::~AsyncRuntime() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
    stopping_ = true;
    work_ready_.notify_all();
    threads_done_.wait(lock, [&] { return threads_ == 0; });
}

AsyncRuntime& AsyncRuntime::shared() {
    // Never destroyed: workers may still be blocked when the process ends.
    static AsyncRuntime* runtime = new AsyncRuntime();
    return *runtime;
}

void AsyncRuntime::spawn(std::move_only_function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    if (idle_threads_ >= queue_.size() || threads_ >= options_.max_threads) {
        work_ready_.notify_one();
        return;
    }
    bool core = threads_ < options_.core_threads;
    ++threads_;
    lock.unlock();
    std::thread([this, core] { worker_loop(core); }).detach();
}

std::size_t AsyncRuntime::thread_count() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

void AsyncRuntime::wait_idle() const {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void AsyncRuntime::worker_loop(bool core) {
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
    --threads_;
    threads_done_.notify_all();
}

}  // namespace kt::shell
