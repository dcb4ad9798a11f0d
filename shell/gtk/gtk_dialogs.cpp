/*
 * Shows GTK dialogs without a nested main loop. Each dialog passed to run gets a heap Pending,
 * kept in the owner's pending_ set, that holds a reference to the widget and listens for its
 * "response" and "destroy" signals. A response calls the caller's callback inside the event loop's
 * guard and then destroys the widget. The destroy handler answers with GTK_RESPONSE_DELETE_EVENT
 * if no answer came yet, removes the Pending from the set and deletes it. The helpers build
 * message boxes and file choosers, and the public methods turn the raw response into a bool, a
 * path list or a single path.
 */
#include "shell/gtk/gtk_dialogs.h"

#include <cctype>
#include <vector>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/gtk_web_view_window.h"

namespace kt::shell::gtk {

class GtkDialogs::Pending {
public:
    Pending(GtkDialogs& owner, GtkWidget* dialog,
            std::move_only_function<void(GtkDialog*, int)> answer)
        : owner_(&owner), dialog_(retain_object(dialog)), answer_(std::move(answer)) {
        response_ = connect_signal(dialog, "response", &on_response, this);
        destroy_ = connect_signal(dialog, "destroy", &on_destroy, this);
    }

    GtkWidget* dialog() const noexcept { return dialog_.get(); }

    // The back end is ending: the dialog goes without an answer.
    void abandon() noexcept {
        // With the owner cleared and the answer marked given, the destroy handler that runs next
        // neither calls the callback nor touches the owner's set, which abandon_all has already
        // emptied.
        owner_ = nullptr;
        answered_ = true;
        gtk_widget_destroy(dialog_.get());
    }

private:
    void answer(int response) {
        // Keeps the callback to one call: a response is followed by the destroy it triggers, and
        // only the first of the two reaches the caller.
        if (answered_) return;
        answered_ = true;
        if (owner_ != nullptr) {
            owner_->loop_.guard([&] { answer_(GTK_DIALOG(dialog_.get()), response); });
        }
    }

    static void on_response(GtkDialog* dialog, int response, gpointer self) {
        static_cast<Pending*>(self)->answer(response);
        // Runs on_destroy, which ends this object: nothing may follow.
        gtk_widget_destroy(GTK_WIDGET(dialog));
    }

    static void on_destroy(GtkWidget*, gpointer self) {
        auto* pending = static_cast<Pending*>(self);
        pending->answer(GTK_RESPONSE_DELETE_EVENT);
        // An abandoned Pending is no longer in any set, so only one that still has an owner erases
        // itself.
        if (pending->owner_ != nullptr) pending->owner_->pending_.erase(pending);
        delete pending;
    }

    GtkDialogs* owner_;
    // Members are destroyed in reverse order, so this reference is dropped only after both
    // connections.
    GObjectPtr<GtkWidget> dialog_;  // before the connections
    SignalConnection response_;
    SignalConnection destroy_;
    std::move_only_function<void(GtkDialog*, int)> answer_;
    bool answered_ = false;
};

namespace {

GtkWindow* parent_toplevel(WebViewWindow* parent) {
    // Only a GtkWebViewWindow yields a toplevel; a null parent or any other window leaves the
    // dialog with no parent.
    auto* window = dynamic_cast<GtkWebViewWindow*>(parent);
    return window != nullptr ? window->toplevel() : nullptr;
}

GtkMessageType message_type(MessageKind kind) {
    switch (kind) {
        case MessageKind::warning:
            return GTK_MESSAGE_WARNING;
        case MessageKind::error:
            return GTK_MESSAGE_ERROR;
        case MessageKind::info:
            break;
    }
    // Info, and any value outside the listed cases, gives the info icon.
    return GTK_MESSAGE_INFO;
}

// A caller's label is shown as written (no mnemonic underscores); the
// stock labels keep theirs.
void add_button(GtkDialog* dialog, const std::optional<std::string>& label, const char* stock_label,
                int response) {
    if (label) {
        GtkWidget* button = gtk_button_new_with_label(label->c_str());
        // Lets the button become the default that gtk_dialog_set_default_response picks later, as
        // stock buttons can.
        gtk_widget_set_can_default(button, TRUE);
        gtk_widget_show(button);
        gtk_dialog_add_action_widget(dialog, button, response);
    } else {
        gtk_dialog_add_button(dialog, stock_label, response);
    }
}

// "*.png" matching any case, as users of other desktops expect.
std::string any_case_pattern(const std::string& extension) {
    // Letters become both-case classes and glob characters are bracketed so they match literally;
    // e.g. "Png" gives "*.[pP][nN][gG]" and "a?" gives "*.[aA][?]". An empty extension or "*"
    // matches every file.
    if (extension == "*" || extension.empty()) return "*";
    std::string pattern = "*.";
    for (unsigned char c : extension) {
        if (std::isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(c));
            pattern += static_cast<char>(std::toupper(c));
            pattern += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?') {
            pattern += '[';
            pattern += static_cast<char>(c);
            pattern += ']';
        } else {
            pattern += static_cast<char>(c);
        }
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();  // the chooser sinks it
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const std::string& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

void set_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
    // A relative path is resolved against the current directory.
    GCharPtr absolute(g_canonicalize_filename(path.c_str(), nullptr));
    // A directory becomes the current folder whether opening or saving.
    if (g_file_test(absolute.get(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, absolute.get());
        return;
    }
    GCharPtr folder(g_path_get_dirname(absolute.get()));
    GCharPtr name(g_path_get_basename(absolute.get()));
    // When saving, the name is filled in even for a file that does not exist yet, and the folder
    // only if it exists. When opening, an existing file is selected, otherwise its folder if that
    // exists, otherwise nothing is set.
    if (saving) {
        if (g_file_test(folder.get(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, folder.get());
        }
        gtk_file_chooser_set_current_name(chooser, name.get());
    } else if (g_file_test(absolute.get(), G_FILE_TEST_EXISTS)) {
        gtk_file_chooser_set_filename(chooser, absolute.get());
    } else if (g_file_test(folder.get(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, folder.get());
    }
}

GtkWidget* file_chooser(GtkWindow* parent, const FileDialogRequest& request,
                        GtkFileChooserAction action) {
    const bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    const char* accept = saving ? "_Save" : (request.directory ? "_Select" : "_Open");
    const char* fallback_title =
        saving ? "Save File" : (request.directory ? "Select Folder" : "Open File");
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title ? request.title->c_str() : fallback_title, parent, action, "_Cancel",
        GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    // Destroying with the parent makes closing the window fire "destroy", which answers the dialog
    // with GTK_RESPONSE_DELETE_EVENT.
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, request.can_create_directories);
    // Multiple selection applies only to opening and overwrite confirmation only to saving.
    if (!saving) gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, request.filters);
    if (request.default_path && !request.default_path->empty()) {
        set_default_path(chooser, *request.default_path, saving);
    }
    return dialog;
}

}  // namespace

void GtkDialogs::abandon_all() {
    // The set is moved out and left empty first, so the loop walks a local copy that the abandoned
    // dialogs' destroy handlers never change.
    std::set<Pending*> open = std::move(pending_);
    pending_.clear();
    for (Pending* pending : open) pending->abandon();
}

void GtkDialogs::close_modal_to(GtkWindow* toplevel) {
    // The dialogs are gathered first and held by their own references, because each destroy erases
    // its Pending from pending_ and would break the loop over it.
    std::vector<GObjectPtr<GtkWidget>> closing;
    for (Pending* pending : pending_) {
        GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(pending->dialog()));
        if (parent == nullptr || parent == toplevel) {
            closing.push_back(retain_object(pending->dialog()));
        }
    }
    // Each destroy answers its dialog and ends its Pending.
    for (const auto& dialog : closing) gtk_widget_destroy(dialog.get());
}

void GtkDialogs::run(GtkWidget* dialog, std::move_only_function<void(GtkDialog*, int)> answer) {
    // The set does not own the Pending: the dialog's destroy handler deletes it.
    pending_.insert(new Pending(*this, dialog, std::move(answer)));
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkDialogs::show_message(WebViewWindow* parent, MessageDialogRequest request,
                              std::move_only_function<void(bool)> done) {
    GtkWidget* dialog = gtk_message_dialog_new(
        parent_toplevel(parent),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        message_type(request.kind), GTK_BUTTONS_NONE, "%s", request.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());

    GtkDialog* box = GTK_DIALOG(dialog);
    // Only the accepting button answers true; Cancel, No, or closing the dialog answers false.
    int accept = GTK_RESPONSE_OK;
    switch (request.buttons) {
        case MessageButtons::ok:
            add_button(box, request.ok_label, "_OK", GTK_RESPONSE_OK);
            break;
        case MessageButtons::ok_cancel:
            add_button(box, request.cancel_label, "_Cancel", GTK_RESPONSE_CANCEL);
            add_button(box, request.ok_label, "_OK", GTK_RESPONSE_OK);
            break;
        case MessageButtons::yes_no:
            // For yes/no, cancel_label names the No button and ok_label names Yes.
            add_button(box, request.cancel_label, "_No", GTK_RESPONSE_NO);
            add_button(box, request.ok_label, "_Yes", GTK_RESPONSE_YES);
            accept = GTK_RESPONSE_YES;
            break;
    }
    gtk_dialog_set_default_response(box, accept);

    run(dialog, [done = std::move(done), accept](GtkDialog*, int response) mutable {
        done(response == accept);
    });
}

void GtkDialogs::choose_to_open(
    WebViewWindow* parent, FileDialogRequest request,
    std::move_only_function<void(std::optional<std::vector<std::string>>)> done) {
    GtkWidget* dialog = file_chooser(
        parent_toplevel(parent), request,
        request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
    run(dialog, [done = std::move(done)](GtkDialog* dialog, int response) mutable {
        // Cancelling or closing gives no result; an accepted dialog always gives a list.
        if (response != GTK_RESPONSE_ACCEPT) return done(std::nullopt);
        std::vector<std::string> paths;
        GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = names; item != nullptr; item = item->next) {
            paths.emplace_back(static_cast<const char*>(item->data));
        }
        // The list and each name in it are newly allocated and are freed here once copied.
        g_slist_free_full(names, g_free);
        done(std::move(paths));
    });
}

void GtkDialogs::choose_to_save(WebViewWindow* parent, FileDialogRequest request,
                                std::move_only_function<void(std::optional<std::string>)> done) {
    GtkWidget* dialog =
        file_chooser(parent_toplevel(parent), request, GTK_FILE_CHOOSER_ACTION_SAVE);
    run(dialog, [done = std::move(done)](GtkDialog* dialog, int response) mutable {
        if (response != GTK_RESPONSE_ACCEPT) return done(std::nullopt);
        GCharPtr name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
        // An accepted dialog that returns no filename is reported like a cancel.
        if (!name) return done(std::nullopt);
        done(std::string(name.get()));
    });
}

}  // namespace kt::shell::gtk
