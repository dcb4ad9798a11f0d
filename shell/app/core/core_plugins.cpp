#include "shell/app/core/core_plugins.h"

#include "shell/acl/call_check.h"
#include "shell/app/core/core_plugins_internal.h"

namespace kt::shell {

std::vector<std::unique_ptr<Plugin>> make_core_plugins() {
    // The groups without commands of their own yet answer every call with
    // the shell's "not found" refusal.
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<CommandGroupPlugin>("path", CommandGroupPlugin::Commands{}));
    plugins.push_back(
        std::make_unique<CommandGroupPlugin>("event", CommandGroupPlugin::Commands{}));
    plugins.push_back(
        std::make_unique<CommandGroupPlugin>("window", CommandGroupPlugin::Commands{}));
    plugins.push_back(
        std::make_unique<CommandGroupPlugin>("webview", CommandGroupPlugin::Commands{}));
    plugins.push_back(make_app_info_plugin());
    plugins.push_back(make_resources_plugin());
    plugins.push_back(
        std::make_unique<CommandGroupPlugin>("image", CommandGroupPlugin::Commands{}));
    plugins.push_back(std::make_unique<CommandGroupPlugin>("menu", CommandGroupPlugin::Commands{}));
    return plugins;
}

std::unique_ptr<Plugin> make_channel_plugin() {
    // Nothing in this shell sends data over page channels yet, so there is
    // never anything pending to deliver.
    return std::make_unique<CommandGroupPlugin>(
        std::string(kChannelPluginName),
        CommandGroupPlugin::Commands{
            {"deliver",
             [](AppHandle&, CommandCall& call) {
                 call.reply_channel.reject(std::string("no data is pending on this channel"));
             }},
        });
}

}  // namespace kt::shell
