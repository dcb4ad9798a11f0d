#pragma once

// Native message boxes and file choosers.  Called on the main thread; each
// request answers through its callback, once, on the main thread, when the
// user has closed the dialog.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/web_view_window.h"

namespace kt::shell {

enum class MessageKind { info, warning, error };
enum class MessageButtons { ok, ok_cancel, yes_no };

struct MessageDialogRequest {
    std::string title;
    std::string message;
    MessageKind kind = MessageKind::info;
    MessageButtons buttons = MessageButtons::ok;
    std::optional<std::string> ok_label;      // replaces "OK" / "Yes"
    std::optional<std::string> cancel_label;  // replaces "Cancel" / "No"
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct FileDialogRequest {
    std::optional<std::string> title;
    std::optional<std::string> default_path;
    std::vector<FileFilter> filters;
    bool directory = false;  // choose folders instead of files
    bool multiple = false;
    bool can_create_directories = true;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // `parent` may be null; a message box is modal to it otherwise.
    // `done` receives true for OK/Yes, false for Cancel/No or a closed box.
    virtual void show_message(WebViewWindow* parent, MessageDialogRequest request,
                              std::move_only_function<void(bool)> done) = 0;
    // `done` receives the chosen paths, or none when cancelled.
    virtual void choose_to_open(
        WebViewWindow* parent, FileDialogRequest request,
        std::move_only_function<void(std::optional<std::vector<std::string>>)> done) = 0;
    virtual void choose_to_save(WebViewWindow* parent, FileDialogRequest request,
                                std::move_only_function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace kt::shell
