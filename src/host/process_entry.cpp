#include "src/host/process_entry.h"

#include "shell/support/fatal.h"
#include "src/host/startup.h"

namespace kt::host {
namespace {

void app_main(StartupSeams seams) {
    run(std::move(seams));
}

}  // namespace

int run_process(StartupSeams seams) {
    shell::set_current_thread_name("main", /*system_name=*/false);
    try {
        app_main(std::move(seams));
        return 0;
    } catch (const shell::FatalError&) {
        // The report was written when the error was raised.
        return shell::kFatalExitCode;
    }
}

int process_main(int /*argc*/, char** /*argv*/) {
    return run_process(StartupSeams{});
}

}  // namespace kt::host
