/*
 * Implements the test host declared in the header. Posted tasks queue on FakeMainThread until the
 * test drains them. RecordingSink turns each reply text into a Delivery. FakeApp::call builds a
 * CommandCall whose replies land in a fresh sink, and dispatches it on the calling thread. settle,
 * await and run then drain the runtime and the main-thread queue until the reply is there. Because
 * every call uses callback ids 1 and 2, id 1 marks success.
 */
#include "tests/plugins/plugin_test_support.h"

#include <gtest/gtest.h>

#include "src/config/app_context.h"
#include "tests/support/recording_reply.h"

namespace kt::shell::testing {

void FakeMainThread::post(std::move_only_function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

// The queue is swapped out under the lock, so that tasks which post new tasks do not deadlock.
// Tasks posted meanwhile run on the next call. The count covers only the tasks taken in this
// round.
std::size_t FakeMainThread::run_pending() {
    std::deque<std::move_only_function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
    return tasks.size();
}

void RecordingSink::send(std::string reply_text) {
    test::ReplyText reply = test::parse_reply_text(reply_text);
    std::lock_guard lock(mutex_);
    // The callback id tells success from failure: 1 is the resolve id handed out in FakeApp::call.
    deliveries_.push_back({reply.callback == 1, Json::parse(reply.payload)});
}

std::vector<Delivery> RecordingSink::deliveries() const {
    std::lock_guard lock(mutex_);
    return deliveries_;
}

// If there are two or more replies, the first is returned after the failure is recorded. If there
// are none, a failed Delivery is returned.
Delivery IssuedCall::reply() const {
    auto all = sink->deliveries();
    EXPECT_EQ(all.size(), 1u) << "a call must be answered exactly once";
    if (all.empty()) return {false, "no reply"};
    return all.front();
}

FakeApp::FakeApp() : FakeApp(config::build_app_context()) {}

FakeApp::FakeApp(AppContext context) : context_(std::move(context)) {}

// The main window comes first, then other_windows in their order.
std::vector<std::shared_ptr<WebViewWindow>> FakeApp::windows() const {
    std::vector<std::shared_ptr<WebViewWindow>> all{window_};
    all.insert(all.end(), other_windows.begin(), other_windows.end());
    return all;
}

// Grants are left unresolved and the source is the main window, as for a call that has already
// passed the capability check. handled is false when the plugin declares no such command.
IssuedCall FakeApp::call(Plugin& plugin, std::string_view command, CallArguments arguments) {
    IssuedCall issued;
    issued.sink = std::make_shared<RecordingSink>();
    std::string full_name = make_command_key(plugin.name(), command);
    auto state =
        std::make_shared<ReplyState>(full_name, CallbackIds{1, 2}, issued.sink, main_thread_);
    CommandCall call{
        .command_name = full_name,
        .arguments = std::move(arguments),
        .reply_channel = ReplyChannel(state),
        .resolved_grants = std::nullopt,
        .source = CallSource{"main", "main", window_},
    };
    issued.handled = plugin.commands().dispatch(command, std::move(call), *this);
    return issued;
}

// A task run on the main thread may start more work, so waiting for idle and draining the queue
// repeat until a round runs no task.
void FakeApp::settle() {
    do {
        runtime_.wait_idle();
    } while (main_thread_.run_pending() > 0);
}

// Unlike settle, this does not wait for the workers to go idle. It polls the queue and the sink
// every 2 ms until the reply arrives or the deadline passes.
std::optional<Delivery> FakeApp::await(const IssuedCall& call, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        main_thread_.run_pending();
        if (call.replies() > 0) return call.reply();
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Delivery FakeApp::run(Plugin& plugin, std::string_view command, CallArguments arguments) {
    IssuedCall issued = call(plugin, command, std::move(arguments));
    EXPECT_TRUE(issued.handled) << command;
    settle();
    return issued.reply();
}

// The catalogue is left empty, so only the given global scopes grant anything.
AppContext context_with_global_scopes(std::map<std::string, ResolvedScope, std::less<>> scopes) {
    AppContext context = config::build_app_context();
    Resolution resolution;
    resolution.global_scopes = std::move(scopes);
    context.capability_table = CapabilityTable(CatalogueMap{}, std::move(resolution));
    return context;
}

// A missing entry yields a null Json, not an error.
Json program_settings(std::string_view plugin) {
    AppContext context = config::build_app_context();
    auto found = context.config.plugins.find(std::string(plugin));
    return found == context.config.plugins.end() ? Json() : found->second;
}

}  // namespace kt::shell::testing
