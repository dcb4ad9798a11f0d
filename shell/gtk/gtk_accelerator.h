#pragma once

// The shell's accelerators as GDK key values and modifier masks.

#include <gtk/gtk.h>

#include <optional>

#include "shell/platform/native_menus.h"

namespace kt::shell::gtk {

struct KeyCombination {
    guint key = 0;
    GdkModifierType modifiers = static_cast<GdkModifierType>(0);
};

// Nothing for a key that GDK does not know.
std::optional<KeyCombination> key_combination(const Accelerator& accelerator);

}  // namespace kt::shell::gtk
