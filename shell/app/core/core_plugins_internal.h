/*
 * Declares CommandGroupPlugin, a plugin that is only a name and a command registry, and the
 * factory for each core command group.
 */
#pragma once

// A core command group: a name and its commands.

#include <memory>
#include <string>

#include "shell/app/plugin.h"

namespace kt::shell {

class CommandGroupPlugin final : public Plugin {
public:
    // The name is what find_plugin matches, so each group needs a distinct name to be found.
    CommandGroupPlugin(std::string name, CommandRegistry commands)
        : name_(std::move(name)), commands_(std::move(commands)) {}

    std::string_view name() const override { return name_; }
    const CommandRegistry& commands() const override { return commands_; }

private:
    std::string name_;
    CommandRegistry commands_;
};

std::unique_ptr<Plugin> make_path_plugin();
std::unique_ptr<Plugin> make_app_info_plugin();
std::unique_ptr<Plugin> make_resources_plugin();
std::unique_ptr<Plugin> make_event_plugin();
std::unique_ptr<Plugin> make_menu_plugin();
std::unique_ptr<Plugin> make_image_plugin();
// window and web-view queries
std::unique_ptr<Plugin> make_window_plugin();
std::unique_ptr<Plugin> make_webview_plugin();

}  // namespace kt::shell
