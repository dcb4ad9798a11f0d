/*
 * Turns a window configuration into GTK calls on a toplevel in three steps. configure_window()
 * sets the title, size, limits, position and flags, clamping size and position to the primary
 * monitor's work area when overflow prevention is on. restrict_window_functions() needs the
 * window's GdkWindow and does nothing while there is none. apply_initial_state() presents the
 * window when it should take focus. Logical sizes become whole pixels through pixels().
 */
#include "shell/gtk/window_options.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kt::shell::gtk {
namespace {

int pixels(double logical) {
    // Non-finite values become 1; other values are rounded and clamped to 1..SHRT_MAX, so 799.6
    // gives 800 and -5 gives 1.
    if (!std::isfinite(logical)) return 1;
    return static_cast<int>(std::clamp(std::lround(logical), 1L, static_cast<long>(SHRT_MAX)));
}

GdkRectangle primary_workarea(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Without a primary monitor the first monitor is used; without any monitor the area stays 0,0
    // with width and height SHRT_MAX.
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, SHRT_MAX, SHRT_MAX};
    if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

struct Margin {
    int width = 0;
    int height = 0;
};

std::optional<Margin> overflow_margin(const WindowConfiguration& config) {
    if (!config.prevent_overflow) return std::nullopt;
    // prevent_overflow is either a flag or a margin size. true means a zero margin and false means
    // no check. A size is rounded with negatives taken as 0, so 12.4 x -3 gives 12 x 0.
    if (const bool* on = std::get_if<bool>(&*config.prevent_overflow)) {
        if (!*on) return std::nullopt;
        return Margin{};
    }
    const auto& size = std::get<LogicalSize>(*config.prevent_overflow);
    return Margin{static_cast<int>(std::lround(std::max(size.width, 0.0))),
                  static_cast<int>(std::lround(std::max(size.height, 0.0)))};
}

void set_size_limits(GtkWindow* window, const WindowConfiguration& config) {
    GdkGeometry geometry{};
    int hints = 0;
    // GDK takes both values of a hint at once, so a missing side of the pair gets 0 as its minimum
    // or SHRT_MAX as its maximum.
    if (config.min_width || config.min_height) {
        geometry.min_width = config.min_width ? pixels(*config.min_width) : 0;
        geometry.min_height = config.min_height ? pixels(*config.min_height) : 0;
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (config.max_width || config.max_height) {
        geometry.max_width = config.max_width ? pixels(*config.max_width) : SHRT_MAX;
        geometry.max_height = config.max_height ? pixels(*config.max_height) : SHRT_MAX;
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) {
        gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
    }
}

}  // namespace

void configure_window(GtkWindow* window, const WindowConfiguration& config) {
    gtk_window_set_title(window, config.title.c_str());

    int width = pixels(config.width);
    int height = pixels(config.height);
    std::optional<Margin> margin = overflow_margin(config);
    GdkRectangle area{};
    if (margin) {
        area = primary_workarea(window);
        // The size leaves the margin free inside the work area and never drops below 1: a width of
        // 2000 in an area 1920 wide with a margin of 40 becomes 1880.
        width = std::clamp(width, 1, std::max(1, area.width - margin->width));
        height = std::clamp(height, 1, std::max(1, area.height - margin->height));
    }
    gtk_window_set_default_size(window, width, height);
    set_size_limits(window, config);
    gtk_window_set_resizable(window, config.resizable);

    if (config.x && config.y) {
        int x = static_cast<int>(std::lround(*config.x));
        int y = static_cast<int>(std::lround(*config.y));
        if (margin) {
            // The window is kept wholly inside the area. x = 1800 with width 800, in an area
            // starting at 0 and 1920 wide with no margin, becomes 1120. A window wider than the
            // area sits at the area's left edge.
            x = std::clamp(x, area.x,
                           std::max(area.x, area.x + area.width - margin->width - width));
            y = std::clamp(y, area.y,
                           std::max(area.y, area.y + area.height - margin->height - height));
        }
        gtk_window_move(window, x, y);
    } else if (config.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }

    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_focus_on_map(window, config.focus);
    gtk_window_set_keep_above(window, config.always_on_top);
    // Keeping above wins when both keeping above and keeping below are asked for.
    gtk_window_set_keep_below(window, config.always_on_bottom && !config.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
    if (config.window_classname) {
        // The WM_CLASS hint is the only per-window class GTK 3 offers.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_window_set_wmclass(window, config.window_classname->c_str(),
                               config.window_classname->c_str());
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    // An RGBA visual lets a transparent page background show through. A screen without one keeps
    // the opaque visual and skips the app-paintable flag.
    if (config.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
            gtk_widget_set_visual(GTK_WIDGET(window), visual);
            gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
        }
    }
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);
    if (config.visible_on_all_workspaces) gtk_window_stick(window);
}

void restrict_window_functions(GtkWindow* window, const WindowConfiguration& config) {
    // When all three functions are allowed, nothing is restricted and the window manager's
    // defaults stay untouched.
    if (config.maximizable && config.minimizable && config.closable) return;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk_window == nullptr) return;
    // With GDK_FUNC_ALL set, the other bits name the functions taken away.
    int functions = GDK_FUNC_ALL;
    if (!config.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (!config.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (!config.closable) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(functions));
}

void apply_initial_state(GtkWindow* window, const WindowConfiguration& config) {
    // Only the focus request acts here; the other initial states were set in configure_window().
    if (config.focus) gtk_window_present(window);
}

}  // namespace kt::shell::gtk
