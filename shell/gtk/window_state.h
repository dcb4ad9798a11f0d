#pragma once

// A toplevel's state and geometry as GTK, GDK and the window manager hold
// them now, in physical pixels (shell/platform/desktop.h).

#include <gtk/gtk.h>

#include <optional>

#include "shell/platform/web_view_window.h"

namespace kt::shell::gtk {

bool window_flag(GtkWindow* window, WindowFlag flag);
int window_scale(GtkWindow* window);
// The client area and the frame around it, on the desktop.  The client
// area's size is what GDK last heard from the X server; its position and
// the frame are asked of the X server.
PhysicalPosition window_inner_position(GtkWindow* window);
PhysicalSize window_inner_size(GtkWindow* window);
PhysicalRect window_outer_area(GtkWindow* window);
// Where `widget` lies within the client area of its toplevel `window`.
PhysicalRect widget_area_in(GtkWindow* window, GtkWidget* widget);
std::optional<Monitor> window_monitor(GtkWindow* window);

}  // namespace kt::shell::gtk
