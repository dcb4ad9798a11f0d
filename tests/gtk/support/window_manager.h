#pragma once

// A real window manager (openbox) on the test's private display, for tests
// whose windows must be maximized, focused or framed as on a desktop.

#include <string>
#include <string_view>

namespace kt::test {

// Starts openbox once on this process's display (see ensure_display, which
// it calls) and waits until it manages the screen.  False when there is no
// display or openbox is not installed.  Call from the test's main thread:
// the window manager ends when the thread that started it does.
bool ensure_window_manager();

// Waits until this process has a visible toplevel titled `title` that the
// window manager has framed; its X window id, or "" after `seconds`.
std::string wait_for_managed_window(std::string_view title, int seconds = 20);

// The numbers of an X property of `window` (e.g. _NET_FRAME_EXTENTS), or
// its atom names for an ATOM property; empty when it is not set.
std::string x_property(const std::string& window, std::string_view property);

}  // namespace kt::test
