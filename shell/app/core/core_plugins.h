#pragma once

// The shell's own plugins: its built-in command groups and the channel
// plugin.

#include <memory>
#include <vector>

#include "shell/app/plugin.h"

namespace kt::shell {

// In registration order: path, event, window, webview, app, resources,
// image, menu.
std::vector<std::unique_ptr<Plugin>> make_core_plugins();

// Delivers data that the host sent over page channels.
std::unique_ptr<Plugin> make_channel_plugin();

}  // namespace kt::shell
