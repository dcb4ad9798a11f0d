// Start-up through the shell's GTK back end: the main window with the
// bridge script on the page, which reports through the bridge when the
// page's load event has fired.
//
//   kestrin_bench_startup_shell <page url> <start, CLOCK_MONOTONIC ns>

#include <cstdio>

#include "bench/bridge/startup_clock.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/ipc/bridge_script.h"
#include "shell/support/fatal.h"

int main(int argc, char** argv) {
    using namespace kt::shell;
    if (argc != 3) return 2;
    auto created = create_gtk_backend();
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().c_str());
        return 2;
    }
    Backend& backend = **created;
    const char* start = argv[2];
    return backend.run_event_loop([&] {
        WindowConfiguration config;
        config.title = "Kestrin-Tessaline";
        config.width = 1366;
        config.height = 768;
        config.center = true;
        config.drag_drop_enabled = false;
        auto window = backend.create_window(WindowSpec{
            .config = config,
            .page_url = argv[1],
            .icon = std::nullopt,
            .page_scripts =
                [](std::string_view key) { return std::vector<std::string>{bridge_script(key)}; },
            .on_message =
                [&](PageMessage message, std::shared_ptr<ReplySink>) {
                    if (message.text.find(R"("cmd":"loaded")") == std::string::npos) return;
                    kt::bench::report_since(start);
                    backend.exit_event_loop(0);
                },
        });
        if (!window) raise_fatal(window.error());
    });
}
