#pragma once

#include <functional>

#include "shell/ipc/command_call.h"

namespace kt::shell {

// The application's own commands: takes a call that is not a plugin
// command; returns true when it handled it (replied, or handed the reply
// on), false when it released the call unanswered.
using CommandHandler = std::function<bool(CommandCall)>;

}  // namespace kt::shell
