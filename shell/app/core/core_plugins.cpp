/*
 * Builds the shell's built-in plugins. make_core_plugins returns its eight command groups in a
 * fixed store order, and make_channel_plugin makes the channel group separately, named
 * kChannelPluginName.
 */
#include "shell/app/core/core_plugins.h"

#include "shell/acl/call_check.h"
#include "shell/app/core/core_plugins_internal.h"

namespace kt::shell {

std::vector<std::unique_ptr<Plugin>> make_core_plugins() {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_path_plugin());
    plugins.push_back(make_event_plugin());
    plugins.push_back(make_window_plugin());
    plugins.push_back(make_webview_plugin());
    plugins.push_back(make_app_info_plugin());
    plugins.push_back(make_resources_plugin());
    plugins.push_back(make_image_plugin());
    plugins.push_back(make_menu_plugin());
    return plugins;
}

// Its one command, "deliver", always rejects its call, whatever page calls it.
std::unique_ptr<Plugin> make_channel_plugin() {
    // Nothing in this shell sends data over page channels yet, so there is
    // never anything pending to deliver.
    CommandRegistry commands;
    commands.add<NoArguments>(
        "deliver", RunsOn::main_thread,
        [](CommandContext&, NoArguments) -> std::expected<void, std::string> {
            // This text is the rejection the caller receives.
            return std::unexpected(std::string("no data is pending on this channel"));
        });
    return std::make_unique<CommandGroupPlugin>(std::string(kChannelPluginName),
                                                std::move(commands));
}

}  // namespace kt::shell
