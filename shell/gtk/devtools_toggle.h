#pragma once

// Opens and closes a web view's inspector, and knows whether it is open:
// the inspector may also be closed by the user.

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

#include "shell/gtk/glib_ptr.h"

namespace kt::shell::gtk {

class DevtoolsToggle {
public:
    DevtoolsToggle() = default;
    DevtoolsToggle(const DevtoolsToggle&) = delete;
    DevtoolsToggle& operator=(const DevtoolsToggle&) = delete;

    void attach(WebKitWebView* view);
    // An error when the web view has developer extras off.
    std::expected<void, std::string> toggle();
    void release();

private:
    static void on_closed(WebKitWebInspector* inspector, gpointer self);

    // The reference before the connection (see SignalConnection).
    GObjectPtr<WebKitWebView> view_;
    SignalConnection closed_connection_;
    bool open_ = false;
};

}  // namespace kt::shell::gtk
