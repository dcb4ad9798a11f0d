/*
 * Resolves which window a window or web-view command acts on. With no label, both lookups fall
 * back to the calling window. The call's source holds that window weakly, so a window that has
 * been destroyed or closed is reported by its label instead of used. With a label, the app's
 * windows are scanned for the first open one whose window label, or web-view label, matches.
 */
#include "shell/app/core/window_target.h"

#include "shell/app/app_handle.h"

namespace kt::shell {
namespace {

using Found = std::expected<std::shared_ptr<WebViewWindow>, std::string>;

// Locking the weak pointer gives null once the window object is gone, and a window that still
// exists but is closed is refused in the same way.
Found calling_window(CommandContext& call) {
    std::shared_ptr<WebViewWindow> window = call.source.window.lock();
    if (window == nullptr || !window->is_open()) {
        return std::unexpected("the calling window `" + call.source.window_label + "` is closed");
    }
    return window;
}

template <class LabelOf>
Found open_window_with(CommandContext& call, const std::string& label, LabelOf label_of,
                       std::string_view what) {
    for (std::shared_ptr<WebViewWindow>& window : call.app.windows()) {
        // A closed window is passed over even when its label matches, so a later open window with
        // the same label can still be found.
        if (window->is_open() && label_of(*window) == label) return std::move(window);
    }
    // For example, label "x" in the web-view lookup gives "there is no web view labelled `x`".
    return std::unexpected("there is no " + std::string(what) + " labelled `" + label + "`");
}

}  // namespace

Found target_window(CommandContext& call, const std::optional<std::string>& label) {
    if (!label) return calling_window(call);
    return open_window_with(
        call, *label, [](const WebViewWindow& window) { return window.label(); }, "window");
}

Found target_webview(CommandContext& call, const std::optional<std::string>& label) {
    if (!label) return calling_window(call);
    return open_window_with(
        call, *label, [](const WebViewWindow& window) { return window.webview_label(); },
        "web view");
}

}  // namespace kt::shell
