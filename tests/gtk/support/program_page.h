#pragma once

// The program's own application (its plugins, command table and grants) on
// the GTK back end, showing a test page from a loopback server as its page
// location, so that the page calls every command from the local context as
// the maker's page would.
//
// The page drives the test with two commands of the test's own, answered
// beside the program's:
//   invoke('test_step', value)    runs the test's step handler with `value`
//                                 on a thread of its own (so that it may
//                                 wait for the window, use xdotool ...) and
//                                 answers with what it returns;
//   invoke('test_report', value)  records `value` and closes the window,
//                                 which ends the run.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "shell/app/app_builder.h"
#include "shell/support/json.h"
#include "tests/gtk/support/loopback_http_server.h"

namespace kt::test {

struct ProgramPageRun {
    int exit_code = -1;  // the event loop's; kTimedOut when the limit passed
    bool reported = false;
    Json report;
};

class ProgramPage {
public:
    // Off the main thread; the answer of the page's `test_step` call.
    using StepHandler = std::function<Json(const Json& value)>;

    ProgramPage();

    LoopbackHttpServer& server() { return server_; }

    // Serves `html` as the page location (/index.html) and runs the program
    // on it until the page reports, the window closes, or `limit` passes.
    // `adjust` runs on the application builder after the program's own
    // set-up.
    ProgramPageRun run(std::string html, StepHandler on_step = {},
                       std::chrono::milliseconds limit = std::chrono::seconds(60),
                       std::function<void(shell::AppBuilder&)> adjust = {});

private:
    LoopbackHttpServer server_;
};

// Whether windows can be opened here (see ensure_display); call first and
// skip the test without one.
bool program_page_available();

}  // namespace kt::test
