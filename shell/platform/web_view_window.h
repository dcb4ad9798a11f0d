#pragma once

// A window of the application with the web view inside it, as the layers
// above the platform back end see it.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform/desktop.h"

namespace kt::shell {

// -- events --
// The page's receiver of the shell's events: the event plugin's page script
// defines `window.<kPageEventReceiver>.receive(batch)`.
inline constexpr std::string_view kPageEventReceiver = "__KESTRIN_EVENTS__";

// window and web-view queries
// What a window is now, as the toolkit and the window manager hold it.
enum class WindowFlag {
    always_on_top,
    closable,
    decorated,
    enabled,
    focused,
    fullscreen,
    maximizable,
    maximized,
    minimizable,
    minimized,
    resizable,
    visible,
};

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class WebViewWindow {
public:
    virtual ~WebViewWindow() = default;

    // Read under the window's own lock; callable from any thread.
    virtual std::string label() const = 0;
    virtual std::string webview_label() const = 0;

    // Main thread only.
    virtual WindowGeometry outer_geometry() const = 0;
    virtual std::string title() const = 0;
    virtual void close() = 0;

    // -- events --
    // Main thread.  Hands `batch`, a JSON array text of events, to the
    // event receiver of the document showing, as data: the text is the
    // argument of a fixed function and never part of a script.  `done`
    // runs once, on the main thread (possibly before this returns): true
    // when the receiver took the batch, false when the document had none or
    // the window is closed.
    virtual void deliver_events(std::string batch, std::move_only_function<void(bool)> done) = 0;

    // window and web-view queries
    // Main thread only; sizes and positions in physical pixels (desktop.h).
    // A closed window answers false, zero sizes and no monitor.
    virtual bool is_open() const = 0;
    virtual bool flag(WindowFlag flag) const = 0;
    // The client area and the whole window with the window manager's frame:
    // their top-left corners on the desktop, and their sizes.
    virtual PhysicalPosition inner_position() const = 0;
    virtual PhysicalSize inner_size() const = 0;
    virtual PhysicalPosition outer_position() const = 0;
    virtual PhysicalSize outer_size() const = 0;
    // The web view's place within the client area.
    virtual PhysicalRect webview_area() const = 0;
    virtual double scale_factor() const = 0;
    // The monitor that holds most of the window.
    virtual std::optional<Monitor> current_monitor() const = 0;
    // Asks the window manager to maximize the window, or to restore it when
    // it is maximized.  `done` runs once on the main thread: when the state
    // has changed, at once when no window manager will act, after a wait
    // when the window manager does not, or when the window closes.
    virtual void toggle_maximize(std::move_only_function<void()> done) = 0;
    // Opens the web view's developer tools, or closes them when they are
    // open; an error when the web view has developer extras off.
    virtual std::expected<void, std::string> toggle_devtools() = 0;
};

}  // namespace kt::shell
