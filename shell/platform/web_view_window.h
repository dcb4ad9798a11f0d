#pragma once

// A window of the application with the web view inside it, as the layers
// above the platform back end see it.

#include <string>

namespace kt::shell {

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
};

}  // namespace kt::shell
