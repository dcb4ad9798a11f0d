#pragma once

// A GTK toplevel window with a WebKit web view filling it.
//
// The C++ object may outlive the toplevel (page messages and callers keep
// references); once the toplevel is destroyed, by close() or by the user,
// it lets go of every GTK object at once, on the main thread, and its
// main-thread methods report a closed window.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "shell/gtk/devtools_toggle.h"
#include "shell/gtk/event_loop.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/gtk_menu_bar.h"
#include "shell/gtk/main_loop_executor.h"
#include "shell/gtk/page_channel.h"
#include "shell/gtk/page_event_delivery.h"
#include "shell/gtk/window_state_waits.h"
#include "shell/platform/backend.h"

namespace kt::shell::gtk {

class GtkWebViewWindow;

// What a window needs from the back end that holds it.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void window_destroyed(GtkWebViewWindow& window) = 0;
    // The open window with this label, for `parent`.
    virtual GtkWindow* find_toplevel(std::string_view label) = 0;
};

class GtkWebViewWindow final : public WebViewWindow,
                               public std::enable_shared_from_this<GtkWebViewWindow> {
    struct Private {};

public:
    GtkWebViewWindow(Private, WindowHost& host, EventLoop& loop,
                     std::shared_ptr<MainLoopExecutor::Queue> main_thread, WindowSpec& spec);
    ~GtkWebViewWindow() override;

    // Builds the window and starts loading the page.  Main thread.
    static std::expected<std::shared_ptr<GtkWebViewWindow>, std::string> open(
        WindowHost& host, EventLoop& loop, std::shared_ptr<MainLoopExecutor::Queue> main_thread,
        WindowSpec spec);

    std::string label() const override;
    std::string webview_label() const override;
    WindowGeometry outer_geometry() const override;
    std::string title() const override;
    void close() override;

    // -- events --
    void deliver_events(std::string batch, std::move_only_function<void(bool)> done) override;

    // window and web-view queries
    bool is_open() const override;
    bool flag(WindowFlag flag) const override;
    PhysicalPosition inner_position() const override;
    PhysicalSize inner_size() const override;
    PhysicalPosition outer_position() const override;
    PhysicalSize outer_size() const override;
    PhysicalRect webview_area() const override;
    double scale_factor() const override;
    std::optional<Monitor> current_monitor() const override;
    void toggle_maximize(std::move_only_function<void()> done) override;
    std::expected<void, std::string> toggle_devtools() override;

    // Null once closed.
    GtkWindow* toplevel() const noexcept;

    // -- menus --
    // Null once closed.
    WebKitWebView* web_view() const noexcept { return view_.get(); }
    MenuBar* menu_bar() const noexcept { return menu_bar_.get(); }
    // Puts `bar` above the web view in place of the one before; null
    // removes it.  Ignored once closed.
    void set_menu_bar(std::unique_ptr<MenuBar> bar);

    // The back end ends before a window that someone still holds.
    void forget_host() noexcept { host_ = nullptr; }

private:
    std::expected<void, std::string> build(WindowSpec& spec);
    static void on_destroy(GtkWidget* widget, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    void release_toolkit_objects();

    mutable std::mutex label_mutex_;
    std::string label_;
    std::string title_;  // what title() reports once closed

    WindowHost* host_;
    PageChannel channel_;
    PageEventDelivery events_;

    // References before connections (see SignalConnection).
    GObjectPtr<GtkWidget> window_;
    GObjectPtr<WebKitWebView> view_;
    GtkWidget* content_ = nullptr;  // the box of the bar and the view; held by the window
    std::unique_ptr<MenuBar> menu_bar_;
    SignalConnection destroy_connection_;
    SignalConnection create_connection_;

    // window and web-view queries
    WindowStateWaits state_waits_;
    DevtoolsToggle devtools_;
};

}  // namespace kt::shell::gtk
