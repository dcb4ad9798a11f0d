#pragma once

// The file-system plugin's commands.  Each reads its arguments, checks
// every path against the scope, and then does its blocking work, all on a
// worker of the application's run time.

#include "shell/app/command_registry.h"
#include "shell/plugins/fs/path_scope.h"

namespace kt::shell {

// `scope` must outlive the registry.
void declare_fs_commands(CommandRegistry& commands, const FsScope& scope);

}  // namespace kt::shell
