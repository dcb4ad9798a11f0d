#pragma once

// The clipboard plugin, "clipboard-manager": the page reads and writes
// the desktop's clipboard (text, HTML with a plain-text form, images) and
// empties it.  Images read from the clipboard become image resources.

#include <memory>

#include "shell/app/plugin.h"

namespace kt::shell {

std::unique_ptr<Plugin> make_clipboard_plugin();

}  // namespace kt::shell
