#pragma once

#include "shell/ipc/command_call.h"
#include "shell/runtime/async_runtime.h"

namespace kt::host {

// The program's own commands, `get_version` and `download_file`.  Takes the
// call, and the run time that downloads start on; returns true when it
// answered the call or handed it to a task, false when it released it
// unanswered (the shell then rejects the call).
bool command_handler(shell::CommandCall call, shell::AsyncRuntime& runtime);

}  // namespace kt::host
