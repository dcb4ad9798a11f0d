// The GTK back end's event loop and main-thread executor.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shell/support/fatal.h"
#include "src/config/main_window.h"
#include "tests/gtk/support/backend_session.h"

namespace kt::test {
namespace {

using namespace std::chrono_literals;

// Fixture for the loop tests. When no display can be had the test is skipped; otherwise each test
// gets a fresh BackendSession, and the test drives that session through backend().
class EventLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so session_ stays null and the test body does not run.
        if (!ensure_display()) GTEST_SKIP() << "neither Xvfb nor an X display";
        session_ = std::make_unique<BackendSession>();
    }
    // Dereferences session_, so it is only valid after SetUp has not skipped.
    shell::Backend& backend() { return session_->backend(); }

    std::unique_ptr<BackendSession> session_;
};

// Two threads each post 200 tasks. The task that brings the total to 400 ends the loop with code
// 7, so a return of 7 shows that every task ran.
TEST_F(EventLoopTest, PostsFromOtherThreadsRunInOrderOnTheMainThread) {
    const std::thread::id main_id = std::this_thread::get_id();
    constexpr int kPerThread = 200;
    // One vector per posting thread, written only by tasks. If posts from one thread keep their
    // order, each vector ends up holding 0 through 199 in ascending order.
    std::vector<int> order[2];
    // Atomic because both the worker threads and the posted tasks may increment it. Any increment
    // means code ran off the main thread, or a worker took itself for the main thread.
    std::atomic<int> off_main{0};
    // Starts true, so the test fails unless the on-ready body records that the posted task had not
    // yet run.
    bool ran_inline = true;
    std::vector<std::thread> threads;
    Watchdog watchdog(backend(), 30s);

    // run_event_loop calls the lambda once the loop runs and returns the code later given to
    // exit_event_loop.
    int code = backend().run_event_loop([&] {
        bool posted_task_ran = false;
        backend().main_thread().post([&] { posted_task_ran = true; });
        ran_inline = posted_task_ran;  // a post from the main thread is queued too

        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                // A worker thread must not be reported as the main thread; if it is, off_main ends
                // nonzero.
                if (backend().main_thread().on_main_thread()) ++off_main;
                for (int i = 0; i < kPerThread; ++i) {
                    // t and i are captured by value because the task runs long after this
                    // iteration. The vectors and counters are captured by reference and outlive
                    // every task, since run_event_loop returns only after the exit.
                    backend().main_thread().post([&, t, i] {
                        if (std::this_thread::get_id() != main_id ||
                            !backend().main_thread().on_main_thread()) {
                            ++off_main;
                        }
                        order[t].push_back(i);
                        // Only the final task sees the sum reach 400. For example, with 200
                        // entries in order[0] and 199 in order[1], the next push makes 400 and
                        // requests exit 7.
                        if (order[0].size() + order[1].size() == 2 * kPerThread) {
                            backend().exit_event_loop(7);
                        }
                    });
                }
            });
        }
    });
    // Every post happened before the 400th task could run, so by now each worker has finished
    // posting.
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(code, 7);
    EXPECT_FALSE(ran_inline);
    EXPECT_EQ(off_main.load(), 0);
    for (auto& tasks : order) {
        ASSERT_EQ(tasks.size(), static_cast<std::size_t>(kPerThread));
        // Values are pushed in run order, so a sorted vector shows first-in, first-out order per
        // poster.
        EXPECT_TRUE(std::ranges::is_sorted(tasks));
    }
}

// A thread started from the on-ready body requests exit 42. The loop must return exactly that
// code, showing that exit_event_loop may be called from another thread.
TEST_F(EventLoopTest, ExitRequestedFromAnotherThreadEndsTheLoopWithItsCode) {
    Watchdog watchdog(backend(), 30s);
    std::thread requester;
    int code = backend().run_event_loop(
        [&] { requester = std::thread([&] { backend().exit_event_loop(42); }); });
    // requester was assigned inside the on-ready body, which ran before run_event_loop returned,
    // so it is joinable here.
    requester.join();
    EXPECT_EQ(code, 42);
}

// One fatal-error scenario. name labels the test instance, and from_posted_task chooses where fail
// runs: directly in the on-ready body, or as a task posted from another thread.
struct FatalCase {
    const char* name;
    bool from_posted_task;
};

// Lets GoogleTest print a case by its name rather than as raw bytes.
void PrintTo(const FatalCase& param, std::ostream* out) {
    *out << param.name;
}

class FatalErrorTest : public EventLoopTest, public ::testing::WithParamInterface<FatalCase> {};

// In either case the fatal error must end the loop and come out of run_event_loop as a FatalError
// with its message. The task queued just before the failure must never run.
TEST_P(FatalErrorTest, EndsTheLoopAndIsThrownAgainFromRun) {
    Watchdog watchdog(backend(), 30s);
    bool later_task_ran = false;
    // fail posts first and raises second, so the posted task is already waiting when the failure
    // happens; the first test shows that posts are queued, not run inline.
    auto fail = [&] {
        // Queued before the failure: must not run before the loop returns.
        backend().main_thread().post([&] { later_task_ran = true; });
        shell::raise_fatal("Failed to setup app: test failure");
    };
    std::thread poster;
    try {
        backend().run_event_loop([&] {
            // In the OnReady case fail runs inside on-ready itself. In the PostedTask case a
            // separate thread posts fail, so it runs later as a queued task.
            if (!GetParam().from_posted_task) return fail();
            poster = std::thread([&] { backend().main_thread().post(fail); });
        });
        // Reached only when run_event_loop returned without throwing.
        ADD_FAILURE() << "run_event_loop returned normally";
    } catch (const shell::FatalError& error) {
        EXPECT_EQ(error.message(), "Failed to setup app: test failure");
    }
    // poster is joinable only in the PostedTask case.
    if (poster.joinable()) poster.join();
    EXPECT_FALSE(later_task_ran);
}

// The name generator turns the cases into the test name suffixes OnReady and PostedTask.
INSTANTIATE_TEST_SUITE_P(Sources, FatalErrorTest,
                         ::testing::Values(FatalCase{"OnReady", false},
                                           FatalCase{"PostedTask", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two windows are opened. Closing the first must leave the loop running; closing the second ends
// it with code 0.
TEST_F(EventLoopTest, ClosingTheLastWindowEndsTheLoopWithZero) {
    Watchdog watchdog(backend(), 30s);
    std::vector<std::shared_ptr<shell::WebViewWindow>> windows;
    bool ran_after_first_close = false;
    // Each window takes the main-window configuration with a new label and a blank page. A
    // creation failure is raised as fatal, which would end the loop with an error instead of 0.
    auto open = [&](std::string label) {
        shell::WindowConfiguration config = config::main_window_configuration();
        config.label = std::move(label);
        auto window = backend().create_window(shell::WindowSpec{
            .config = config,
            .page_url = "about:blank",
            .icon = std::nullopt,
            .page = test::blank_page(),
        });
        if (!window) shell::raise_fatal(window.error());
        windows.push_back(*window);
    };

    int code = backend().run_event_loop([&] {
        open("main");
        open("second");
        // The first close is posted rather than done in on-ready, so both windows already exist
        // when it happens. The nested post can only run, and set the flag, if the loop survived
        // that first close.
        backend().main_thread().post([&] {
            windows[0]->close();
            backend().main_thread().post([&] {
                ran_after_first_close = true;
                windows[1]->close();
            });
        });
    });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ran_after_first_close) << "the loop ended while a window was open";
    ASSERT_EQ(windows.size(), 2u);
    // The objects outlive their toplevels and report them closed.
    EXPECT_EQ(windows[0]->label(), "main");
    // The second window is read through webview_label, so both label accessors keep their values
    // after close.
    EXPECT_EQ(windows[1]->webview_label(), "second");
    EXPECT_EQ(windows[0]->outer_geometry().width, 0);
    windows[0]->close();  // closing again does nothing
}

}  // namespace
}  // namespace kt::test
