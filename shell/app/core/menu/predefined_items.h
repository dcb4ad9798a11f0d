#pragma once

// The predefined items: their names as the page writes them, and the text
// and accelerator each has unless the page gives its own.

#include <optional>
#include <string>
#include <string_view>

#include "shell/platform/native_menus.h"

namespace kt::shell {

// "separator", "copy", "cut", "paste", "select_all", "undo", "redo",
// "minimize", "maximize", "fullscreen", "hide", "close_window", "quit",
// "about".
std::optional<PredefinedItem> predefined_named(std::string_view name);
std::string_view predefined_name(PredefinedItem item);

// "Copy", "Close Window", "About <product>" ...; empty for a separator.
std::string predefined_text(PredefinedItem item, std::string_view product_name);
std::optional<Accelerator> predefined_accelerator(PredefinedItem item);

}  // namespace kt::shell
