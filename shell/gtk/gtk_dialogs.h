#pragma once

// Message boxes and file choosers as GTK dialogs.  Each is modal to (and
// transient for) its parent window and answers through its callback from
// the response signal; no nested main loop is run.  File choosers are
// GtkFileChooserDialog rather than a desktop portal, so they look and
// behave the same on every desktop and can be driven from the X server.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <set>

#include "shell/gtk/event_loop.h"
#include "shell/platform/dialogs.h"

namespace kt::shell::gtk {

class GtkDialogs final : public Dialogs {
public:
    explicit GtkDialogs(EventLoop& loop) : loop_(loop) {}
    // Destroys the dialogs still open without calling their callbacks.
    ~GtkDialogs() override { abandon_all(); }
    GtkDialogs(const GtkDialogs&) = delete;
    GtkDialogs& operator=(const GtkDialogs&) = delete;

    void show_message(WebViewWindow* parent, MessageDialogRequest request,
                      std::move_only_function<void(bool)> done) override;
    void choose_to_open(
        WebViewWindow* parent, FileDialogRequest request,
        std::move_only_function<void(std::optional<std::vector<std::string>>)> done) override;
    void choose_to_save(WebViewWindow* parent, FileDialogRequest request,
                        std::move_only_function<void(std::optional<std::string>)> done) override;

    // The same, for a back end that is ending: its windows are closed next,
    // and a callback must not run from its destructor.
    void abandon_all();

    // Closes the dialogs modal to `toplevel`, and those modal to no window;
    // each answers as a dialog that the user closed.  For a window that is
    // asked to close: GTK drops that request while a modal dialog holds
    // the input.
    void close_modal_to(GtkWindow* toplevel);

    class Pending;

private:
    // Shows `dialog` and calls `answer` once with its response; a dialog
    // destroyed without one (its parent closed) answers with
    // GTK_RESPONSE_DELETE_EVENT.
    void run(GtkWidget* dialog, std::move_only_function<void(GtkDialog*, int)> answer);

    EventLoop& loop_;
    std::set<Pending*> pending_;
};

}  // namespace kt::shell::gtk
