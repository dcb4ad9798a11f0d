#pragma once

// Start-up and run: the plugins, the command table, the context, the
// application and its event loop.

#include <functional>
#include <memory>
#include <string_view>

#include "shell/app/app_builder.h"
#include "src/host/context_thread.h"

namespace kt::host {

// Texts of the fatal start-up failures.
inline constexpr std::string_view kThreadCreationFailedText =
    "unable to create thread with 8MiB stack";
inline constexpr std::string_view kContextFailedLine =
    "error: the generated application context failed during its creation";
inline constexpr std::string_view kPluginBuildFailedText = "valid plugin";
inline constexpr std::string_view kApplicationBuildFailedText =
    "error while running the Kestrin shell application";

// What a test may replace to provoke each start-up failure; the program
// itself runs with the defaults.
struct StartupSeams {
    ContextBuilder build_context{};  // default: the program's context
    ThreadCreator create_thread = &pthread_create;
    shell::BackendFactory backend{};  // default: the shell's own
    std::string_view dialog_plugin_name = "dialog";
    // Runs on the builder after the program's own set-up.
    std::function<void(shell::AppBuilder&)> adjust_builder{};
};

// The program's start-up, in order; ends in the event loop, which ends the
// process.  Fatal failures raise FatalError (exit status 101), except a
// failed context build, which ends the process at once with 101.
[[noreturn]] void run(StartupSeams seams = {});

// The same up to the event loop, whose exit code it returns (for tests).
int run_until_exit(StartupSeams seams);

}  // namespace kt::host
