#include "src/host/command_table.h"

#include <cstring>
#include <string_view>

#include "shell/runtime/async_runtime.h"
#include "src/commands/download/download_task.h"

namespace kt::host {
namespace {

// Compared as exact byte strings after their length: no prefix match, no
// case folding, no trimming.
bool is_command(const std::string& name, std::string_view command) {
    return name.size() == command.size() &&
           std::memcmp(name.data(), command.data(), command.size()) == 0;
}

// The version is a constant of the command, not read from the package
// information.
void get_version(shell::CommandCall call) {
    call.reply_channel.resolve("1.0.0");
}

// The run time's end cancels the download, so that a server that never
// answers cannot hold the application open.
void start_download(shell::CommandCall call, shell::AsyncRuntime& runtime) {
    runtime.spawn([call = std::move(call), stop = runtime.stop_token()]() mutable {
        download::download_task(std::move(call), std::move(stop));
    });
}

}  // namespace

bool command_handler(shell::CommandCall call, shell::AsyncRuntime& runtime) {
    if (is_command(call.command_name, "get_version")) {
        get_version(std::move(call));
        return true;
    }
    if (is_command(call.command_name, "download_file")) {
        start_download(std::move(call), runtime);
        return true;
    }
    return false;
}

}  // namespace kt::host
