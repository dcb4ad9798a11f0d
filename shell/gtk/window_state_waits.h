#pragma once

// Calls that wait until the window manager has carried out a change of a
// toplevel's state (maximized, ...).  Each wait ends exactly once, on the
// main thread: when one of its state bits changes, when its limit passes
// (a window manager that does not act, or no window manager at all), or
// when the waits are released because the window goes.

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <list>

#include "shell/gtk/event_loop.h"
#include "shell/gtk/glib_ptr.h"

namespace kt::shell::gtk {

class WindowStateWaits {
public:
    explicit WindowStateWaits(EventLoop& loop) : loop_(loop) {}
    WindowStateWaits(const WindowStateWaits&) = delete;
    WindowStateWaits& operator=(const WindowStateWaits&) = delete;
    ~WindowStateWaits() { release(); }

    // Watches `window`, which must outlive the waits or release them first.
    void attach(GtkWidget* window);
    void wait(GdkWindowState bits, std::chrono::milliseconds limit,
              std::move_only_function<void()> done);
    // Ends every wait now and stops watching.
    void release();

private:
    struct Wait {
        WindowStateWaits* owner;
        GdkWindowState bits;
        guint timeout = 0;
        std::move_only_function<void()> done;
    };

    static gboolean on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static gboolean on_timeout(gpointer wait);
    // Takes the waits that `ends` picks out of the list, then runs them.
    template <class Ends>
    void finish(Ends ends);

    EventLoop& loop_;
    std::list<Wait> waits_;
    SignalConnection state_connection_;
};

}  // namespace kt::shell::gtk
