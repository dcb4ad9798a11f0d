#pragma once

#include "shell/ipc/command_call.h"

namespace kt::host {

// The program's own commands, `get_version` and `download_file`.  Takes the
// call; returns true when it answered it or handed it to a task, false
// when it released it unanswered (the shell then rejects the call).
bool command_handler(shell::CommandCall call);

}  // namespace kt::host
