// Start-up through the shell's GTK back end: the main window with the
// bridge script on the page, which reports through the bridge when the
// page's load event has fired.
//
//   kestrin_bench_startup_shell <page url> <start, CLOCK_MONOTONIC ns>

#include <cstdio>

#include "bench/bridge/startup_clock.h"
#include "shell/platform/backend.h"
#include "src/config/main_window.h"
#include "tests/gtk/support/backend_session.h"

int main(int argc, char** argv) {
    using namespace kt::shell;
    if (argc != 3) return 2;
    auto created = create_platform_backend();
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().c_str());
        return 2;
    }
    Backend& backend = **created;
    const char* start = argv[2];
    return backend.run_event_loop([&] {
        kt::test::open_bridge_window(
            backend, kt::config::main_window_configuration(), argv[1],
            [&](PageMessage message, std::shared_ptr<ReplySink>) {
                if (message.text.find(R"("cmd":"loaded")") == std::string::npos) return;
                kt::bench::report_since(start);
                backend.exit_event_loop(0);
            });
    });
}
