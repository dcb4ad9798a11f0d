#pragma once

#include <functional>

#include "shell/ipc/command_call.h"
#include "shell/runtime/async_runtime.h"

namespace kt::shell {

// The application's own commands (names without the "plugin:" prefix):
// takes the call, and the run time to start tasks on; returns true when it
// handled the call (replied, or handed the reply on), false when it
// released the call unanswered.
using AppCommandHandler = std::function<bool(CommandCall, AsyncRuntime&)>;

}  // namespace kt::shell
