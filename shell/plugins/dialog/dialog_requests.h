#pragma once

// The dialog commands' arguments, read into the platform's requests.
//
//   message, ask, confirm: message (text, required), title, kind ("info",
//     "warning", "error"), okLabel, cancelLabel (ask and confirm)
//   open, save: title, defaultPath, filters [{name, extensions}],
//     directory, multiple (open), canCreateDirectories

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc/arguments.h"
#include "shell/platform/dialogs.h"

namespace kt::shell {

template <>
struct ArgumentValue<MessageKind> {
    static std::expected<MessageKind, std::string> read(Json&& value, const ArgumentSite& site);
};

template <>
struct ArgumentValue<std::vector<FileFilter>> {
    static std::expected<std::vector<FileFilter>, std::string> read(Json&& value,
                                                                    const ArgumentSite& site);
};

struct MessageArguments {
    std::string message;
    std::optional<std::string> title;
    MessageKind kind = MessageKind::info;
    std::optional<std::string> ok_label;
    std::optional<std::string> cancel_label;

    static constexpr auto fields() {
        return std::tuple{field("message", &MessageArguments::message),
                          field("title", &MessageArguments::title),
                          defaulted("kind", &MessageArguments::kind),
                          field("okLabel", &MessageArguments::ok_label),
                          field("cancelLabel", &MessageArguments::cancel_label)};
    }

    // `buttons` follows from the command: ok for message, yes/no for ask,
    // ok/cancel for confirm.  `default_title` is used when none is given.
    MessageDialogRequest request(MessageButtons buttons, std::string_view default_title) &&;
};

struct FileDialogArguments {
    std::optional<std::string> title;
    std::optional<std::string> default_path;
    std::vector<FileFilter> filters;
    bool directory = false;
    bool multiple = false;
    bool can_create_directories = true;

    static constexpr auto fields() {
        return std::tuple{
            field("title", &FileDialogArguments::title),
            field("defaultPath", &FileDialogArguments::default_path),
            defaulted("filters", &FileDialogArguments::filters),
            defaulted("directory", &FileDialogArguments::directory),
            defaulted("multiple", &FileDialogArguments::multiple),
            defaulted("canCreateDirectories", &FileDialogArguments::can_create_directories)};
    }

    FileDialogRequest request() &&;
};

}  // namespace kt::shell
