/*
 * Keeps a list of pending waits, each holding its state bits, a GLib timeout source and a
 * callback. A wait ends on whichever comes first: a window-state event touching its bits, its
 * timeout, or release. finish removes each ended wait's timeout source, so no timeout can reach an
 * erased Wait.
 */
#include "shell/gtk/window_state_waits.h"

#include <vector>

namespace kt::shell::gtk {

void WindowStateWaits::attach(GtkWidget* window) {
    state_connection_ = connect_signal(window, "window-state-event", &on_state, this);
}

void WindowStateWaits::wait(GdkWindowState bits, std::chrono::milliseconds limit,
                            std::move_only_function<void()> done) {
    Wait& wait = waits_.emplace_back(Wait{this, bits, 0, std::move(done)});
    // The timeout holds a pointer to the list element. std::list keeps that address stable while
    // other waits are added or erased.
    wait.timeout = g_timeout_add(static_cast<guint>(limit.count()), &on_timeout, &wait);
}

void WindowStateWaits::release() {
    state_connection_.disconnect();
    finish([](const Wait&) { return true; });
}

template <class Ends>
void WindowStateWaits::finish(Ends ends) {
    std::vector<std::move_only_function<void()>> ended;
    for (auto it = waits_.begin(); it != waits_.end();) {
        if (!ends(*it)) {
            ++it;
            continue;
        }
        if (it->timeout != 0) g_source_remove(it->timeout);
        ended.push_back(std::move(it->done));
        it = waits_.erase(it);
    }
    // Run once the list is consistent again: a callback may start a wait.
    for (auto& done : ended) loop_.guard(done);
}

gboolean WindowStateWaits::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto& waits = *static_cast<WindowStateWaits*>(self);
    const GdkWindowState changed = event->changed_mask;
    waits.finish([changed](const Wait& wait) { return (wait.bits & changed) != 0; });
    // FALSE lets the event go on to other handlers.
    return FALSE;
}

gboolean WindowStateWaits::on_timeout(gpointer data) {
    auto* ending = static_cast<Wait*>(data);
    // The source ends with this call, so finish must not remove it.
    ending->timeout = 0;
    // Only this wait ends; other waits, even on the same bits, go on.
    ending->owner->finish([ending](const Wait& wait) { return &wait == ending; });
    return G_SOURCE_REMOVE;
}

}  // namespace kt::shell::gtk
