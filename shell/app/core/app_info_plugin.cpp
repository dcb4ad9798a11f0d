// The "app" command group: what the application is.

#include <string>

#include "shell/app/app_handle.h"
#include "shell/app/core/core_plugins.h"
#include "shell/app/core/core_plugins_internal.h"
#include "shell/app/shell_version.h"

namespace kt::shell {

std::unique_ptr<Plugin> make_app_info_plugin() {
    return std::make_unique<CommandGroupPlugin>(
        "app", CommandGroupPlugin::Commands{
                   {"version",
                    [](AppHandle& app, CommandCall& call) {
                        call.reply_channel.resolve(app.context().package_info.version.to_string());
                    }},
                   {"name",
                    [](AppHandle& app, CommandCall& call) {
                        call.reply_channel.resolve(app.context().package_info.name);
                    }},
                   {"identifier",
                    [](AppHandle& app, CommandCall& call) {
                        call.reply_channel.resolve(app.context().config.identifier);
                    }},
                   {std::string(kShellVersionCommand),
                    [](AppHandle&, CommandCall& call) {
                        call.reply_channel.resolve(std::string(kShellVersion));
                    }},
               });
}

}  // namespace kt::shell
