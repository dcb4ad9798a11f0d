#pragma once

// Reading the dialog commands' arguments into the platform's requests.
//
//   message, ask, confirm: message (text, required), title, kind ("info",
//     "warning", "error"), okLabel, cancelLabel (ask and confirm)
//   open, save: title, defaultPath, filters [{name, extensions}],
//     directory, multiple (open), canCreateDirectories

#include <expected>
#include <string>
#include <string_view>

#include "shell/ipc/command_call.h"
#include "shell/platform/dialogs.h"

namespace kt::shell {

// `buttons` follows from the command: ok for message, yes/no for ask,
// ok/cancel for confirm.  `default_title` is used when none is given.
std::expected<MessageDialogRequest, std::string> read_message_request(
    const CallArguments& arguments, std::string_view command, MessageButtons buttons,
    std::string_view default_title);

std::expected<FileDialogRequest, std::string> read_file_request(const CallArguments& arguments,
                                                                std::string_view command);

}  // namespace kt::shell
