/*
 * Carries out the GTK back end's menu requests: set_menu_bar creates a window's MenuBar on first
 * use and shows entries in it, and popup builds one context menu at a time on the web view and
 * opens it with a synthetic pointer press. Both give their MenuView a callback from activation_in,
 * which finds the window again when an item is chosen, runs predefined items through
 * run_predefined and reports the rest to the handler set by on_activation. A closed context menu
 * is destroyed by a later main-thread task, matched by its number so that a newer menu is left
 * alone.
 */
#include "shell/gtk/gtk_menus.h"

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/gtk_web_view_window.h"

namespace kt::shell::gtk {
namespace {

// Gives null both for a window of another back end and for one whose toplevel is destroyed, so
// callers report either case as a closed window.
GtkWebViewWindow* open_window(WebViewWindow& window) {
    auto* gtk_window = dynamic_cast<GtkWebViewWindow*>(&window);
    if (gtk_window == nullptr || gtk_window->toplevel() == nullptr) return nullptr;
    return gtk_window;
}

// Only clipboard, selection and undo items map to WebKit editing commands; every other item gives
// null and falls through to the switch in run_predefined.
const char* editing_command(PredefinedItem item) {
    switch (item) {
        case PredefinedItem::copy:
            return WEBKIT_EDITING_COMMAND_COPY;
        case PredefinedItem::cut:
            return WEBKIT_EDITING_COMMAND_CUT;
        case PredefinedItem::paste:
            return WEBKIT_EDITING_COMMAND_PASTE;
        case PredefinedItem::select_all:
            return WEBKIT_EDITING_COMMAND_SELECT_ALL;
        case PredefinedItem::undo:
            return WEBKIT_EDITING_COMMAND_UNDO;
        case PredefinedItem::redo:
            return WEBKIT_EDITING_COMMAND_REDO;
        default:
            return nullptr;
    }
}

// With no GdkWindow yet (toplevel not realized) the answer is false.
bool has_state(GtkWindow* toplevel, GdkWindowState state) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(toplevel));
    return surface != nullptr && (gdk_window_get_state(surface) & state) != 0;
}

// A pointer press on `surface` for a menu that no press opened: GTK takes
// the device and the time of its grab from it.
GdkEvent* synthetic_press(GdkWindow* surface) {
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // The event holds its own reference to the surface, which gdk_event_free releases in popup.
    press->button.window = GDK_WINDOW(g_object_ref(surface));
    press->button.send_event = TRUE;
    press->button.time = GDK_CURRENT_TIME;
    // Button 3 is the secondary button, as for a right click.
    press->button.button = 3;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
    GdkDevice* pointer = gdk_seat_get_pointer(seat);
    gdk_event_set_device(press, pointer);
    gdk_window_get_device_position_double(surface, pointer, &press->button.x, &press->button.y,
                                          nullptr);
    return press;
}

}  // namespace

struct GtkMenus::ContextMenu {
    std::uint64_t number = 0;
    GObjectPtr<GtkWidget> menu;
    std::unique_ptr<MenuView> view;
    SignalConnection closed;

    // The deactivate handler is disconnected first, so it cannot fire during teardown; then the
    // view's items go before the menu that holds them.
    ~ContextMenu() {
        closed.disconnect();
        view.reset();
        if (menu) gtk_widget_destroy(menu.get());
    }
};

GtkMenus::GtkMenus(EventLoop& loop, MainThreadExecutor& main_thread)
    : loop_(loop), main_thread_(main_thread) {}

GtkMenus::~GtkMenus() = default;

void GtkMenus::on_activation(std::function<void(MenuActivation)> handler) {
    handler_ = std::move(handler);
}

MenuView::Activated GtkMenus::activation_in(std::weak_ptr<GtkWebViewWindow> target) {
    // Captures `this` and only a weak window reference: GtkMenus must outlive every menu, while a
    // menu outliving its window does nothing when chosen.
    return [this, target](const MenuEntry& entry, std::optional<bool> checked) {
        loop_.guard([&] {
            std::shared_ptr<GtkWebViewWindow> window = target.lock();
            if (!window || window->toplevel() == nullptr) return;
            // Predefined items never reach handler_.
            if (entry.kind == MenuEntryKind::predefined) return run_predefined(window, entry);
            if (handler_) handler_(MenuActivation{window, entry.key, checked});
        });
    };
}

std::expected<void, std::string> GtkMenus::set_menu_bar(WebViewWindow& window,
                                                        const std::vector<MenuEntry>* entries) {
    GtkWebViewWindow* gtk_window = open_window(window);
    if (gtk_window == nullptr) return std::unexpected(std::string("the window is closed"));
    if (entries == nullptr) {
        gtk_window->set_menu_bar(nullptr);
        return {};
    }
    // The bar is created once per window; later calls only show new entries in the same bar.
    if (gtk_window->menu_bar() == nullptr) {
        gtk_window->set_menu_bar(std::make_unique<MenuBar>(
            gtk_window->toplevel(), activation_in(gtk_window->weak_from_this())));
    }
    gtk_window->menu_bar()->show(*entries);
    return {};
}

std::expected<void, std::string> GtkMenus::popup(WebViewWindow& window,
                                                 const std::vector<MenuEntry>& entries,
                                                 std::optional<MenuPosition> at) {
    GtkWebViewWindow* gtk_window = open_window(window);
    if (gtk_window == nullptr) return std::unexpected(std::string("the window is closed"));
    GtkWidget* view = GTK_WIDGET(gtk_window->web_view());
    GdkWindow* surface = gtk_widget_get_window(view);
    // A web view that is not realized or not mapped has no surface to anchor the menu to.
    if (surface == nullptr || !gtk_widget_get_mapped(view)) {
        return std::unexpected(std::string("the window is not shown"));
    }
    // Only one context menu exists, so any earlier one is destroyed before the new one is built.
    close_context_menu();

    auto shown = std::make_unique<ContextMenu>();
    // Numbers start at 1: if menu 3 closes and popup makes menu 4 before the posted task runs,
    // that task sees 4 and leaves it.
    shown->number = ++context_menus_shown_;
    // ref_sink takes the floating reference, so the ContextMenu owns the menu.
    shown->menu = adopt_object(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
    GtkMenu* menu = GTK_MENU(shown->menu.get());
    gtk_menu_attach_to_widget(menu, view, nullptr);
    // With a null accelerator group the items show their accelerators but bind none.
    shown->view = std::make_unique<MenuView>(GTK_MENU_SHELL(menu), nullptr,
                                             activation_in(gtk_window->weak_from_this()));
    shown->view->show(entries);
    shown->closed = connect_signal(menu, "deactivate", &on_context_menu_closed, this);
    context_menu_ = std::move(shown);

    GdkEvent* press = synthetic_press(surface);
    if (at) {
        // The position is truncated to whole pixels (x 10.7 gives 10) and used as a 1×1 rectangle
        // on the web view's surface, the menu's top-left corner at it.
        GdkRectangle place{static_cast<int>(at->x), static_cast<int>(at->y), 1, 1};
        gtk_menu_popup_at_rect(menu, surface, &place, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, press);
    } else {
        gtk_menu_popup_at_pointer(menu, press);
    }
    gdk_event_free(press);
    // A menu that did not become visible is removed at once and reported as an error.
    if (!gtk_widget_get_visible(GTK_WIDGET(menu))) {
        close_context_menu();
        return std::unexpected(std::string("the context menu could not be shown"));
    }
    return {};
}

void GtkMenus::close_context_menu() {
    context_menu_.reset();
}

void GtkMenus::on_context_menu_closed(GtkMenuShell*, gpointer self) {
    auto& menus = *static_cast<GtkMenus*>(self);
    // The chosen item is activated after the menu closes: the widgets go
    // once that is done.
    std::uint64_t number = menus.context_menu_ ? menus.context_menu_->number : 0;
    // The task holds `menus` by reference, so GtkMenus must still exist when it runs.
    menus.main_thread_.post([&menus, number] {
        if (menus.context_menu_ && menus.context_menu_->number == number)
            menus.close_context_menu();
    });
}

void GtkMenus::run_predefined(const std::shared_ptr<GtkWebViewWindow>& window,
                              const MenuEntry& entry) {
    GtkWindow* toplevel = window->toplevel();
    // Editing commands go to the web view and skip the switch; without a web view they do nothing.
    if (const char* command = editing_command(entry.predefined)) {
        if (WebKitWebView* view = window->web_view()) {
            webkit_web_view_execute_editing_command(view, command);
        }
        return;
    }
    switch (entry.predefined) {
        case PredefinedItem::minimize:
            gtk_window_iconify(toplevel);
            break;
        case PredefinedItem::maximize:
            if (gtk_window_is_maximized(toplevel)) {
                gtk_window_unmaximize(toplevel);
            } else {
                gtk_window_maximize(toplevel);
            }
            break;
        case PredefinedItem::fullscreen:
            // Read from the GDK window state: an unrealized window counts as not fullscreen, so
            // the item enters fullscreen.
            if (has_state(toplevel, GDK_WINDOW_STATE_FULLSCREEN)) {
                gtk_window_unfullscreen(toplevel);
            } else {
                gtk_window_fullscreen(toplevel);
            }
            break;
        case PredefinedItem::hide:
            gtk_widget_hide(GTK_WIDGET(toplevel));
            break;
        case PredefinedItem::close_window:
            // Not from inside the signal of an item of the window's own
            // menu bar.
            main_thread_.post([weak = std::weak_ptr<GtkWebViewWindow>(window)] {
                if (auto window = weak.lock()) window->close();
            });
            break;
        case PredefinedItem::quit:
            // Ends the event loop with status 0.
            loop_.quit(0);
            break;
        case PredefinedItem::about:
            gtk_show_about_dialog(toplevel, "program-name", entry.about_name.c_str(), "version",
                                  entry.about_version.c_str(), nullptr);
            break;
        default:
            break;
    }
}

}  // namespace kt::shell::gtk
