#include "shell/runtime/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <latch>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace kt::shell {
namespace {

TEST(AsyncRuntime, RunsEveryTask) {
    std::atomic<int> done{0};
    {
        AsyncRuntime runtime(AsyncRuntime::Options{.core_threads = 2});
        for (int i = 0; i < 1000; ++i) runtime.spawn([&] { ++done; });
        runtime.wait_idle();
        EXPECT_EQ(done.load(), 1000);
    }
}

TEST(AsyncRuntime, BlockedTasksDoNotHoldBackNewOnes) {
    AsyncRuntime runtime(
        AsyncRuntime::Options{.core_threads = 2, .keep_alive = std::chrono::milliseconds(50)});
    constexpr int kBlocked = 6;  // more than the core threads
    std::latch all_started(kBlocked);
    std::latch release(1);
    for (int i = 0; i < kBlocked; ++i) {
        runtime.spawn([&] {
            all_started.count_down();
            release.wait();
        });
    }
    all_started.wait();  // would hang if a task waited for another
    EXPECT_GE(runtime.thread_count(), static_cast<std::size_t>(kBlocked));
    release.count_down();
    runtime.wait_idle();
    // The extra workers retire once idle.
    for (int i = 0; i < 100 && runtime.thread_count() > 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(runtime.thread_count(), 2u);
}

std::size_t process_threads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// Ending a run time asks its tasks to stop, waits for them, and joins its
// workers: none is left, not even on its way out, once it has ended.
TEST(AsyncRuntime, EndingStopsTheTasksThatWaitAndJoinsEveryWorker) {
    std::thread([] {}).join();  // a sanitizer's own thread starts with the first one
    const std::size_t before = process_threads();
    std::atomic<int> stopped{0};
    {
        AsyncRuntime runtime(AsyncRuntime::Options{.core_threads = 2, .max_threads = 8});
        std::latch started(6);
        for (int i = 0; i < 6; ++i) {
            runtime.spawn([&, stop = runtime.stop_token()] {
                std::mutex mutex;
                std::condition_variable_any wake;
                std::unique_lock lock(mutex);
                started.count_down();
                // Waits for ever unless asked to stop.
                wake.wait(lock, stop, [] { return false; });
                ++stopped;
            });
        }
        started.wait();
        EXPECT_EQ(runtime.thread_count(), 6u);
    }
    EXPECT_EQ(stopped.load(), 6);
    EXPECT_EQ(process_threads(), before);
}

// A task still waiting in line when the end begins runs all the same, and
// finds the stop requested.
TEST(AsyncRuntime, TasksInLineWhenItEndsRunAndSeeTheStop) {
    std::optional<bool> saw_stop;
    {
        AsyncRuntime runtime(AsyncRuntime::Options{.core_threads = 1, .max_threads = 1});
        std::latch started(1);
        runtime.spawn([&, stop = runtime.stop_token()] {
            started.count_down();
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            wake.wait(lock, stop, [] { return false; });
        });
        started.wait();
        runtime.spawn([&, stop = runtime.stop_token()] { saw_stop = stop.stop_requested(); });
    }
    EXPECT_EQ(saw_stop, true);
}

TEST(AsyncRuntime, ReleasesWhatATaskHoldsWhenItEnds) {
    AsyncRuntime runtime;
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    runtime.spawn([held = std::move(held)] {});
    runtime.wait_idle();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace kt::shell
