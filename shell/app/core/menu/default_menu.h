#pragma once

#include <expected>
#include <memory>
#include <string>

#include "shell/app/core/menu/menu_options.h"

namespace kt::shell {

// The standard menu of this platform: File (Quit), Edit (Undo, Redo, Cut,
// Copy, Paste, Select All), Window (Minimize, Maximize, Toggle Full
// Screen, Close Window) and Help (About).
std::expected<std::shared_ptr<MenuNode>, std::string> make_default_menu(MenuMaker& maker);

}  // namespace kt::shell
