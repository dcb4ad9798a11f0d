#pragma once

// The clipboard plugin, "clipboard-manager".  It has no commands yet, so
// the shell answers each of its granted commands as not found.

#include <memory>

#include "shell/app/plugin.h"

namespace kt::shell {

std::unique_ptr<Plugin> make_clipboard_plugin();

}  // namespace kt::shell
