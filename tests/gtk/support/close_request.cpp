/*
 * Opens a connection to the default display, sends the given window a WM_PROTOCOLS client message
 * carrying the WM_DELETE_WINDOW atom, and closes the connection.
 */
#include "tests/gtk/support/close_request.h"

#include <X11/Xlib.h>

namespace kt::test {

bool send_close_request(const std::string& window_id) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::stoul(window_id));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, Xlib delivers the event to the client that created the destination
    // window.
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return true;
}

}  // namespace kt::test
