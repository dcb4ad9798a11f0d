#include "shell/gtk/gtk_web_view_window.h"

#include "shell/gtk/web_view_options.h"
#include "shell/gtk/window_icon.h"
#include "shell/gtk/window_manager_rights.h"
#include "shell/gtk/window_options.h"
#include "shell/gtk/window_state.h"

namespace kt::shell::gtk {

GtkWebViewWindow::GtkWebViewWindow(Private, WindowHost& host, EventLoop& loop,
                                   std::shared_ptr<MainLoopExecutor::Queue> main_thread,
                                   WindowSpec& spec)
    : label_(spec.config.label)
    , title_(spec.config.title)
    , host_(&host)
    , channel_(loop, std::move(main_thread), std::move(spec.page))
    , events_(loop)
    , state_waits_(loop) {}

GtkWebViewWindow::~GtkWebViewWindow() {
    // Only a window whose building failed still has its toplevel here: an
    // open one is held by the back end until it is destroyed.
    destroy_connection_.disconnect();
    if (window_) gtk_widget_destroy(window_.get());
    release_toolkit_objects();
}

std::expected<std::shared_ptr<GtkWebViewWindow>, std::string> GtkWebViewWindow::open(
    WindowHost& host, EventLoop& loop, std::shared_ptr<MainLoopExecutor::Queue> main_thread,
    WindowSpec spec) {
    auto window =
        std::make_shared<GtkWebViewWindow>(Private{}, host, loop, std::move(main_thread), spec);
    if (auto built = window->build(spec); !built) return std::unexpected(built.error());
    return window;
}

std::expected<void, std::string> GtkWebViewWindow::build(WindowSpec& spec) {
    const WindowConfiguration& config = spec.config;
    view_ = create_web_view(config, spec.developer_tools);
    // GTK holds a toplevel's first reference until it is destroyed; this
    // one keeps the object valid for as long as the window uses it.
    window_ = retain_object(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* toplevel = GTK_WINDOW(window_.get());
    destroy_connection_ = connect_signal(window_.get(), "destroy", &on_destroy, this);
    // New-window requests are refused: links that would open one are the
    // page scripts' business.
    create_connection_ = connect_signal(view_.get(), "create", &on_create, this);
    state_waits_.attach(window_.get());
    devtools_.attach(view_.get());

    configure_window(toplevel, config);
    if (spec.icon) {
        auto icon = pixbuf_from_rgba(*spec.icon);
        if (!icon) return std::unexpected(icon.error());
        gtk_window_set_icon(toplevel, icon->get());
    }
    if (config.parent && host_ != nullptr) {
        if (GtkWindow* parent = host_->find_toplevel(*config.parent)) {
            gtk_window_set_transient_for(toplevel, parent);
        }
    }
    // A menu bar, when the page sets one, goes above the web view; the
    // view keeps the rest of the window.
    content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(content_), GTK_WIDGET(view_.get()), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(toplevel), content_);
    gtk_widget_show(GTK_WIDGET(view_.get()));
    gtk_widget_show(content_);

    if (auto attached = channel_.attach(view_.get(), weak_from_this()); !attached) {
        return attached;
    }
    events_.attach(view_.get());

    gtk_widget_realize(window_.get());
    restrict_window_functions(toplevel, config);
    if (config.visible) {
        gtk_widget_show(window_.get());
        apply_initial_state(toplevel, config);
    }
    webkit_web_view_load_uri(view_.get(), spec.page_url.c_str());
    return {};
}

std::string GtkWebViewWindow::label() const {
    std::lock_guard lock(label_mutex_);
    return label_;
}

std::string GtkWebViewWindow::webview_label() const {
    return label();
}

WindowGeometry GtkWebViewWindow::outer_geometry() const {
    if (!window_) return {};
    GdkWindow* surface = gtk_widget_get_window(window_.get());
    if (surface != nullptr && gtk_widget_get_mapped(window_.get())) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(surface, &frame);
        return {frame.x, frame.y, frame.width, frame.height};
    }
    WindowGeometry geometry;
    gtk_window_get_position(GTK_WINDOW(window_.get()), &geometry.x, &geometry.y);
    gtk_window_get_size(GTK_WINDOW(window_.get()), &geometry.width, &geometry.height);
    return geometry;
}

std::string GtkWebViewWindow::title() const {
    if (!window_) return title_;
    const char* title = gtk_window_get_title(GTK_WINDOW(window_.get()));
    return title != nullptr ? title : "";
}

void GtkWebViewWindow::close() {
    // Synchronous: the destroy handler has run when this returns.
    if (window_) gtk_widget_destroy(window_.get());
}

// window and web-view queries

bool GtkWebViewWindow::is_open() const {
    return window_ != nullptr;
}

bool GtkWebViewWindow::flag(WindowFlag flag) const {
    return window_ && window_flag(GTK_WINDOW(window_.get()), flag);
}

PhysicalPosition GtkWebViewWindow::inner_position() const {
    return window_ ? window_inner_position(GTK_WINDOW(window_.get())) : PhysicalPosition{};
}

PhysicalSize GtkWebViewWindow::inner_size() const {
    return window_ ? window_inner_size(GTK_WINDOW(window_.get())) : PhysicalSize{};
}

PhysicalPosition GtkWebViewWindow::outer_position() const {
    return window_ ? window_outer_area(GTK_WINDOW(window_.get())).position : PhysicalPosition{};
}

PhysicalSize GtkWebViewWindow::outer_size() const {
    return window_ ? window_outer_area(GTK_WINDOW(window_.get())).size : PhysicalSize{};
}

PhysicalRect GtkWebViewWindow::webview_area() const {
    if (!window_) return {};
    return widget_area_in(GTK_WINDOW(window_.get()), GTK_WIDGET(view_.get()));
}

double GtkWebViewWindow::scale_factor() const {
    return window_ ? window_scale(GTK_WINDOW(window_.get())) : 1.0;
}

std::optional<Monitor> GtkWebViewWindow::current_monitor() const {
    return window_ ? window_monitor(GTK_WINDOW(window_.get())) : std::nullopt;
}

void GtkWebViewWindow::toggle_maximize(std::move_only_function<void()> done) {
    if (!window_) return done();
    // Long enough for a window manager on a busy machine; only a window
    // manager that says it maximizes is waited for.
    constexpr std::chrono::milliseconds kLimit{5000};
    GtkWindow* window = GTK_WINDOW(window_.get());
    const bool maximized = window_flag(window, WindowFlag::maximized);
    // Nothing to wait for when the state cannot change now: a window not
    // yet realized is maximized once it is mapped, and without a window
    // manager that maximizes the request goes nowhere.  (A withdrawn
    // window's state changes at once.)
    GdkWindow* surface = gtk_widget_get_window(window_.get());
    const bool state_changes = surface != nullptr && (!gdk_window_is_visible(surface) ||
                                                      window_manager_maximizes(surface));
    if (state_changes) state_waits_.wait(GDK_WINDOW_STATE_MAXIMIZED, kLimit, std::move(done));
    if (maximized) {
        gtk_window_unmaximize(window);
    } else {
        gtk_window_maximize(window);
    }
    if (!state_changes) done();
}

std::expected<void, std::string> GtkWebViewWindow::toggle_devtools() {
    return devtools_.toggle();
}

GtkWindow* GtkWebViewWindow::toplevel() const noexcept {
    return window_ ? GTK_WINDOW(window_.get()) : nullptr;
}

void GtkWebViewWindow::deliver_events(std::string batch, std::move_only_function<void(bool)> done) {
    events_.deliver(std::move(batch), std::move(done));
}

void GtkWebViewWindow::set_menu_bar(std::unique_ptr<MenuBar> bar) {
    if (!window_) return;
    menu_bar_.reset();
    menu_bar_ = std::move(bar);
    if (menu_bar_) {
        gtk_box_pack_start(GTK_BOX(content_), menu_bar_->widget(), FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(content_), menu_bar_->widget(), 0);
    }
}

void GtkWebViewWindow::release_toolkit_objects() {
    // The bar's items and accelerators go while the toplevel is there.
    menu_bar_.reset();
    content_ = nullptr;
    state_waits_.release();
    devtools_.release();
    channel_.detach();
    events_.detach();
    destroy_connection_.disconnect();
    create_connection_.disconnect();
    view_.reset();
    window_.reset();
}

void GtkWebViewWindow::on_destroy(GtkWidget*, gpointer self) {
    auto& window = *static_cast<GtkWebViewWindow*>(self);
    // The host may drop its reference below; this one lasts the handler.
    std::shared_ptr<GtkWebViewWindow> keep = window.weak_from_this().lock();
    window.release_toolkit_objects();
    if (window.host_ != nullptr) window.host_->window_destroyed(window);
}

GtkWidget* GtkWebViewWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

}  // namespace kt::shell::gtk
