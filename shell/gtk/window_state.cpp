/*
 * Reads a toplevel's flags and geometry. Where the window has been realized it asks the GDK
 * surface, and before that it falls back to what the GtkWindow itself holds. Each geometry reader
 * fills a GdkRectangle in GTK's units and passes it, with the widget's scale factor, to
 * physical_rect to get physical pixels. Flags that the window manager sets are read from the
 * surface's state bits, so they read false until realization. The closable and maximizable flags
 * also need the matching right from window_manager_rights.
 */
#include "shell/gtk/window_state.h"

#include "shell/gtk/gtk_desktop.h"
#include "shell/gtk/window_manager_rights.h"

namespace kt::shell::gtk {
namespace {

// Null until the window is realized.
GdkWindow* surface_of(GtkWindow* window) {
    return gtk_widget_get_window(GTK_WIDGET(window));
}

// Returns false both when the bit is clear and when there is no surface yet, so an unrealized
// window never reads as maximized, fullscreen, above or iconified.
bool has_state(GtkWindow* window, GdkWindowState bit) {
    GdkWindow* surface = surface_of(window);
    return surface != nullptr && (gdk_window_get_state(surface) & bit) != 0;
}

}  // namespace

bool window_flag(GtkWindow* window, WindowFlag flag) {
    switch (flag) {
        case WindowFlag::always_on_top:
            return has_state(window, GDK_WINDOW_STATE_ABOVE);
        case WindowFlag::closable:
            // Both must hold: GTK's own deletable setting and the close right that
            // window_manager_rights reports for the surface.
            return gtk_window_get_deletable(window) &&
                   window_manager_rights(surface_of(window)).close;
        case WindowFlag::decorated:
            return gtk_window_get_decorated(window);
        case WindowFlag::enabled:
            return gtk_widget_is_sensitive(GTK_WIDGET(window));
        case WindowFlag::focused:
            return gtk_window_is_active(window);
        case WindowFlag::fullscreen:
            return has_state(window, GDK_WINDOW_STATE_FULLSCREEN);
        case WindowFlag::maximizable:
            // A window of fixed size cannot be maximized either.
            return gtk_window_get_resizable(window) &&
                   window_manager_rights(surface_of(window)).maximize;
        case WindowFlag::maximized:
            return has_state(window, GDK_WINDOW_STATE_MAXIMIZED);
        case WindowFlag::minimizable:
            // Unlike closable and maximizable, no GTK setting is consulted here, only the
            // window-manager right.
            return window_manager_rights(surface_of(window)).minimize;
        case WindowFlag::minimized:
            return has_state(window, GDK_WINDOW_STATE_ICONIFIED);
        case WindowFlag::resizable:
            return gtk_window_get_resizable(window);
        case WindowFlag::visible:
            return gtk_widget_get_visible(GTK_WIDGET(window));
    }
    // Every listed case returns, so only a value outside the listed enumerators gets here.
    return false;
}

int window_scale(GtkWindow* window) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(window));
}

PhysicalPosition window_inner_position(GtkWindow* window) {
    GdkRectangle area{};
    if (GdkWindow* surface = surface_of(window)) {
        // The client area's origin in root-window coordinates, which excludes the frame.
        gdk_window_get_origin(surface, &area.x, &area.y);
    } else {
        // Before realization there is no surface, so the position GTK holds for the window stands
        // in.
        gtk_window_get_position(window, &area.x, &area.y);
    }
    return physical_rect(area, window_scale(window)).position;
}

PhysicalSize window_inner_size(GtkWindow* window) {
    GdkRectangle area{};
    if (GdkWindow* surface = surface_of(window)) {
        // The surface covers the client area only, without the window manager's frame.
        area.width = gdk_window_get_width(surface);
        area.height = gdk_window_get_height(surface);
    } else {
        gtk_window_get_size(window, &area.width, &area.height);
    }
    return physical_rect(area, window_scale(window)).size;
}

PhysicalRect window_outer_area(GtkWindow* window) {
    GdkWindow* surface = surface_of(window);
    // Unrealized, no frame is known, so the outer area is the same as the inner one.
    if (surface == nullptr) return {window_inner_position(window), window_inner_size(window)};
    GdkRectangle frame{};
    // The extents include the window manager's decorations, in root coordinates.
    gdk_window_get_frame_extents(surface, &frame);
    return physical_rect(frame, window_scale(window));
}

PhysicalRect widget_area_in(GtkWindow* window, GtkWidget* widget) {
    GdkRectangle area{0, 0, gtk_widget_get_allocated_width(widget),
                      gtk_widget_get_allocated_height(widget)};
    // The widget's origin (0, 0) is mapped into the window's coordinates. GTK reports failure when
    // the two share no common ancestor or either one is not realized; the area then sits at the
    // origin with its allocated size.
    if (!gtk_widget_translate_coordinates(widget, GTK_WIDGET(window), 0, 0, &area.x, &area.y)) {
        area.x = 0;
        area.y = 0;
    }
    return physical_rect(area, window_scale(window));
}

std::optional<Monitor> window_monitor(GtkWindow* window) {
    GdkWindow* surface = surface_of(window);
    if (surface == nullptr) return std::nullopt;
    // GDK picks the monitor that holds the largest part of the window.
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface);
    if (monitor == nullptr) return std::nullopt;
    return describe_monitor(monitor);
}

}  // namespace kt::shell::gtk
