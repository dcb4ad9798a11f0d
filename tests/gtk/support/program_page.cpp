/*
 * Runs the program on a page from the loopback server. run() registers the HTML, then hands
 * host::run_until_exit seams that point the context at that page, wrap the back end in a Watchdog,
 * and put a handler for test_report and test_step before the program's own command table. A report
 * is recorded, the watchdog is dropped and the window is closed; each step runs on a new thread
 * collected in RunState. RunState is shared by pointer among the closures and step threads, and
 * run() joins those threads after the event loop returns.
 */
#include "tests/gtk/support/program_page.h"

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "shell/platform/backend.h"
#include "src/config/app_context.h"
#include "src/host/command_table.h"
#include "src/host/startup.h"
#include "tests/gtk/support/backend_session.h"

namespace kt::test {
namespace {

// The state of one run, shared by the main thread and the step threads.
struct RunState {
    ProgramPage::StepHandler on_step;
    std::chrono::milliseconds limit;
    // Created when the back end starts, and reset on a report or after the loop.
    std::unique_ptr<Watchdog> watchdog;
    std::mutex mutex;
    std::vector<std::thread> steps;
    ProgramPageRun result;
};

bool is(const shell::CommandCall& call, std::string_view name) {
    return call.command_name == name;
}

Json argument_value(shell::CommandCall& call) {
    // Moves the argument out, so it can be taken only once; arguments of another kind give a null
    // Json.
    if (auto* json = std::get_if<Json>(&call.arguments)) return std::move(*json);
    return Json();
}

}  // namespace

bool program_page_available() {
    return ensure_display();
}

ProgramPage::ProgramPage() {
    use_private_profile();
}

ProgramPageRun ProgramPage::run(std::string html, StepHandler on_step,
                                std::chrono::milliseconds limit,
                                std::function<void(shell::AppBuilder&)> adjust) {
    server_.serve_html("/index.html", std::move(html));
    const std::string page = server_.url("/index.html");
    auto state = std::make_shared<RunState>();
    state->on_step = std::move(on_step);
    state->limit = limit;

    host::StartupSeams seams;
    seams.build_context = [page] {
        config::ContextConstants constants = config::kContextConstants;
        constants.page_location = page;
        constants.development_location = page;
        return config::build_app_context(constants);
    };
    seams.backend = [state]() -> std::expected<std::unique_ptr<shell::Backend>, std::string> {
        auto backend = start_backend();
        // Made only when the back end came up, with the run's limit.
        if (backend) state->watchdog = std::make_unique<Watchdog>(**backend, state->limit);
        return backend;
    };
    seams.adjust_builder = [state, adjust = std::move(adjust)](shell::AppBuilder& builder) {
        if (adjust) adjust(builder);
        builder.command_handler([state](shell::CommandCall call, shell::AsyncRuntime& runtime) {
            if (is(call, "test_report")) {
                state->result.reported = true;
                state->result.report = argument_value(call);
                call.reply_channel.resolve(nullptr);
                state->watchdog.reset();
                if (auto window = call.source.window.lock()) window->close();
                return true;
            }
            if (is(call, "test_step")) {
                std::lock_guard lock(state->mutex);
                // The call moves into the thread, so the step handler may block while the reply
                // waits there.
                state->steps.emplace_back([state, call = std::move(call)]() mutable {
                    Json value = argument_value(call);
                    Json answer = state->on_step ? state->on_step(value) : Json();
                    call.reply_channel.resolve(answer);
                });
                return true;
            }
            return host::command_handler(std::move(call), runtime);
        });
    };

    state->result.exit_code = host::run_until_exit(std::move(seams));
    state->watchdog.reset();
    std::vector<std::thread> steps;
    {
        std::lock_guard lock(state->mutex);
        // Taken under the lock because the handler appends to this list.
        steps.swap(state->steps);
    }
    for (std::thread& step : steps) step.join();
    return std::move(state->result);
}

}  // namespace kt::test
