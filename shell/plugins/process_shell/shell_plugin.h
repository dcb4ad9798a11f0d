#pragma once

// The process-shell plugin, "shell": its `open` command hands a path or URL
// to the system's default program, when the plugin's "open" setting admits
// it (see open_policy.h).

#include <memory>

#include "shell/app/plugin.h"

namespace kt::shell {

std::unique_ptr<Plugin> make_shell_plugin();

}  // namespace kt::shell
