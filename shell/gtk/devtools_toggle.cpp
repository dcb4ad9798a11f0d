/*
 * Holds a reference to one web view and tracks whether its inspector is open; attach must come
 * before toggle, and release drops the connection and the reference.
 */
#include "shell/gtk/devtools_toggle.h"

namespace kt::shell::gtk {

void DevtoolsToggle::attach(WebKitWebView* view) {
    view_ = retain_object(view);
    closed_connection_ =
        connect_signal(webkit_web_view_get_inspector(view), "closed", &on_closed, this);
}

std::expected<void, std::string> DevtoolsToggle::toggle() {
    if (!view_) return std::unexpected(std::string("the window is closed"));
    if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view_.get()))) {
        return std::unexpected(std::string("developer tools are off in this web view"));
    }
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_.get());
    if (open_) {
        webkit_web_inspector_close(inspector);
    } else {
        webkit_web_inspector_show(inspector);
    }
    // Flipped after the call; on_closed resets it when the inspector is closed some other way.
    open_ = !open_;
    return {};
}

void DevtoolsToggle::release() {
    // Disconnected while view_ still keeps the web view alive.
    closed_connection_.disconnect();
    view_.reset();
    open_ = false;
}

void DevtoolsToggle::on_closed(WebKitWebInspector*, gpointer self) {
    static_cast<DevtoolsToggle*>(self)->open_ = false;
}

}  // namespace kt::shell::gtk
