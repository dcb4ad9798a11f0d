#pragma once

// The dialogs plugin, "dialog": native message boxes (message, ask,
// confirm) and file choosers (open, save), modal to the calling window, and
// a page script that routes window.alert and window.confirm to them.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/app/plugin.h"

namespace kt::shell {

inline constexpr std::string_view kDialogPluginName = "dialog";

// Built with the shell's plugin builder, which refuses only a name that the
// shell reserves; `name` is there for the tests of that refusal.
std::expected<std::unique_ptr<Plugin>, std::string> build_dialog_plugin(
    std::string_view name = kDialogPluginName);

}  // namespace kt::shell
