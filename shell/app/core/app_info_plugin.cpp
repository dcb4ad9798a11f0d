// The "app" command group: what the application is.

#include <string>

#include "shell/app/app_handle.h"
#include "shell/app/core/core_plugins.h"
#include "shell/app/core/core_plugins_internal.h"
#include "shell/app/shell_version.h"

namespace kt::shell {

// Each command runs on the main thread and answers a string read from the application context, or
// an error text.
std::unique_ptr<Plugin> make_app_info_plugin() {
    using Answer = std::expected<std::string, std::string>;
    CommandRegistry commands;
    commands
        .add<NoArguments>("version", RunsOn::main_thread,
                          [](CommandContext& call, NoArguments) -> Answer {
                              // The package version is turned into its text form.
                              return call.app.context().package_info.version.to_string();
                          })
        .add<NoArguments>("name", RunsOn::main_thread,
                          [](CommandContext& call, NoArguments) -> Answer {
                              return call.app.context().package_info.name;
                          })
        .add<NoArguments>("identifier", RunsOn::main_thread,
                          [](CommandContext& call, NoArguments) -> Answer {
                              // The identifier comes from the configuration, not the package info.
                              return call.app.context().config.identifier;
                          })
        .add<NoArguments>(
            std::string(kShellVersionCommand), RunsOn::main_thread,
            [](CommandContext&, NoArguments) -> Answer { return std::string(kShellVersion); });
    // The shell-version command, whose name is kShellVersionCommand, answers the shell's own
    // kShellVersion, whatever the application's package says.
    return std::make_unique<CommandGroupPlugin>("app", std::move(commands));
}

}  // namespace kt::shell
