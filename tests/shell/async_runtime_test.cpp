#include "shell/runtime/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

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
