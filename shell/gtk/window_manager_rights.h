#pragma once

// What the window manager lets the user do with a toplevel, as the X server
// holds it: the functions that the window's Motif hints leave it, narrowed
// by the actions that the window manager says it allows
// (_NET_WM_ALLOWED_ACTIONS) when it publishes them.  Off X11 there is no
// such record and everything is allowed.

#include <gtk/gtk.h>

namespace kt::shell::gtk {

struct WindowManagerRights {
    bool maximize = true;
    bool minimize = true;
    bool close = true;
};

// Asks the X server (two property reads); `window` is realized.
WindowManagerRights window_manager_rights(GdkWindow* window);

// Whether someone will act on a request to maximize or restore `window`:
// on X11 only a window manager that says it supports the maximized state
// does (without one the request goes nowhere); off X11 the compositor.
bool window_manager_maximizes(GdkWindow* window);

}  // namespace kt::shell::gtk
