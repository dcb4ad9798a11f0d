#pragma once

// The parts of a window configuration that GTK can carry out on the
// toplevel window.  Options that act only on other desktops (title-bar
// styles, traffic lights, tabbing, window effects, content protection,
// shadows) have no GTK counterpart and are left alone.

#include <gtk/gtk.h>

#include "shell/config/window_configuration.h"

namespace kt::shell::gtk {

// Before the window is realized: title, size and its limits, position,
// decorations and the window manager hints.
void configure_window(GtkWindow* window, const WindowConfiguration& config);

// Once the window is realized: the window-manager functions that a
// non-maximizable, non-minimizable or non-closable window gives up.
void restrict_window_functions(GtkWindow* window, const WindowConfiguration& config);

// After show: the states that act on a mapped window.
void apply_initial_state(GtkWindow* window, const WindowConfiguration& config);

}  // namespace kt::shell::gtk
