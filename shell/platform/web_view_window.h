#pragma once

// A window of the application with the web view inside it, as the layers
// above the platform back end see it.

#include <functional>
#include <string>
#include <string_view>

namespace kt::shell {

// -- events --
// The page's receiver of the shell's events: the event plugin's page script
// defines `window.<kPageEventReceiver>.receive(batch)`.
inline constexpr std::string_view kPageEventReceiver = "__KESTRIN_EVENTS__";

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
};

}  // namespace kt::shell
