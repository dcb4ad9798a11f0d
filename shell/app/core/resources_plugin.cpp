// The "resources" command group: closing what other commands opened.

#include "shell/app/app_handle.h"
#include "shell/app/core/core_plugins_internal.h"
#include "shell/ipc/arguments.h"

namespace kt::shell {

std::unique_ptr<Plugin> make_resources_plugin() {
    return std::make_unique<CommandGroupPlugin>(
        "resources", CommandGroupPlugin::Commands{
                         {"close",
                          [](AppHandle& app, CommandCall& call) {
                              ArgumentReader args(call.arguments, "close");
                              auto rid = args.required<std::uint32_t>("rid");
                              if (!rid) return call.reply_channel.reject(rid.error());
                              if (!app.resources().close(*rid)) {
                                  return call.reply_channel.reject(
                                      "resource id " + std::to_string(*rid) + " is not open");
                              }
                              call.reply_channel.resolve(nullptr);
                          }},
                     });
}

}  // namespace kt::shell
