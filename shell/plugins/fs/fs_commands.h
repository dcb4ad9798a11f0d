#pragma once

// Turning a file-system call into its blocking work.  Preparing reads the
// arguments and checks every path against the scope, on the calling
// thread and without touching the file system; the work itself runs
// later, on a worker.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app/resource_table.h"
#include "shell/ipc/command_call.h"
#include "shell/plugins/fs/file_operations.h"
#include "shell/plugins/fs/path_scope.h"

namespace kt::shell {

using FsJob = std::move_only_function<FsResult()>;

// None when the plugin has no command of that name; otherwise the work, or
// the argument error or refusal that ends the call at once.
std::optional<std::expected<FsJob, std::string>> prepare_fs_command(std::string_view command,
                                                                    const CallArguments& arguments,
                                                                    const FsScope& scope,
                                                                    ResourceTable& resources);

}  // namespace kt::shell
