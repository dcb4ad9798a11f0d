/*
 * Reads two X properties of a toplevel and turns them into three permissions. read_property()
 * fetches a property under an X error trap and keeps it only when its items are 32-bit.
 * window_manager_rights() first applies the Motif function hints when they carry the functions
 * field, then clears any permission that _NET_WM_ALLOWED_ACTIONS, if present, does not list. A
 * property that is absent or unreadable leaves the permissions as they were, so a window with
 * neither property keeps every permission.
 */
#include "shell/gtk/window_manager_rights.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

namespace kt::shell::gtk {
namespace {

// The Motif hints' first two fields and their bits.
constexpr unsigned long kHintsFunctions = 1UL << 0;
// Function bits in the Motif hints' second field; kHintsFunctions, in the first field, says that
// the second field is set.
constexpr unsigned long kFunctionAll = 1UL << 0;
constexpr unsigned long kFunctionMinimize = 1UL << 3;
constexpr unsigned long kFunctionMaximize = 1UL << 4;
constexpr unsigned long kFunctionClose = 1UL << 5;

struct XFreeData {
    void operator()(unsigned char* data) const noexcept { XFree(data); }
};

// A 32-bit property of the window, as Xlib hands it over: one long per item.
struct LongProperty {
    // Xlib's buffer is released with XFree, never with delete.
    std::unique_ptr<unsigned char, XFreeData> data;
    unsigned long count = 0;
    // With format 32, Xlib stores each item as a long whatever the platform's long size, so the
    // bytes are read as longs. A null buffer yields no items.
    std::span<const long> items() const {
        return {reinterpret_cast<const long*>(data.get()), data ? count : 0};
    }
};

std::optional<LongProperty> read_property(GdkWindow* window, const char* name, Atom type,
                                          long max_items) {
    GdkDisplay* display = gdk_window_get_display(window);
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The trap keeps an error for a bad window or atom away from GDK's default X error handler;
    // the pop reports whether one came.
    gdk_x11_display_error_trap_push(display);
    const int status =
        XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window),
                           gdk_x11_get_xatom_by_name_for_display(display, name), 0, max_items,
                           False, type, &actual_type, &format, &count, &remaining, &data);
    const bool failed = gdk_x11_display_error_trap_pop(display) != 0 || status != Success;
    // The buffer is owned before the checks, so it is freed on every return path, failed ones
    // included.
    LongProperty property{std::unique_ptr<unsigned char, XFreeData>(data), count};
    if (failed || actual_type == None || format != 32) return std::nullopt;
    return property;
}

}  // namespace

WindowManagerRights window_manager_rights(GdkWindow* window) {
    WindowManagerRights rights;
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return rights;
    GdkDisplay* display = gdk_window_get_display(window);

    // Five longs cover the Motif hints' fields, though only the first two are used.
    if (auto hints = read_property(window, "_MOTIF_WM_HINTS", AnyPropertyType, 5)) {
        std::span<const long> fields = hints->items();
        if (fields.size() >= 2 && (static_cast<unsigned long>(fields[0]) & kHintsFunctions)) {
            const auto functions = static_cast<unsigned long>(fields[1]);
            // With the "all" bit set, the other bits name what is taken away.
            const bool all = (functions & kFunctionAll) != 0;
            // With the all bit set, a set bit denies; without it, a set bit grants. For example,
            // 0x11 (all plus maximize) makes maximize false and leaves minimize and close true,
            // while 0x20 allows close only.
            auto allowed = [&](unsigned long bit) { return all != ((functions & bit) != 0); };
            rights.maximize = allowed(kFunctionMaximize);
            rights.minimize = allowed(kFunctionMinimize);
            rights.close = allowed(kFunctionClose);
        }
    }

    // Up to 64 atoms are read; an action listed beyond them counts as absent.
    if (auto actions = read_property(window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM, 64)) {
        std::span<const long> atoms = actions->items();
        auto has = [&](const char* name) {
            const long atom =
                static_cast<long>(gdk_x11_get_xatom_by_name_for_display(display, name));
            return std::ranges::find(atoms, atom) != atoms.end();
        };
        // This only narrows what the Motif hints left, and either maximize direction is enough to
        // allow maximizing.
        rights.maximize = rights.maximize && (has("_NET_WM_ACTION_MAXIMIZE_HORZ") ||
                                              has("_NET_WM_ACTION_MAXIMIZE_VERT"));
        rights.minimize = rights.minimize && has("_NET_WM_ACTION_MINIMIZE");
        rights.close = rights.close && has("_NET_WM_ACTION_CLOSE");
    }
    return rights;
}

bool window_manager_maximizes(GdkWindow* window) {
    // Off X11 the answer is true, leaving maximizing to the compositor. On X11 it asks whether the
    // window manager lists the vertical maximized state among its supported hints.
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return true;
    return gdk_x11_screen_supports_net_wm_hint(
               gdk_window_get_screen(window),
               gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT")) != FALSE;
}

}  // namespace kt::shell::gtk
