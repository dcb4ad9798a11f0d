#pragma once

// Asks an X window to close as a window manager's close button does: the
// client message WM_DELETE_WINDOW.  Kept apart so that Xlib's macros stay
// out of the tests.

#include <string>

namespace kt::test {

// `window_id` as xdotool prints it (decimal); false when the display
// cannot be opened.
bool send_close_request(const std::string& window_id);

}  // namespace kt::test
