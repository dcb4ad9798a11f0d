#pragma once

// The dialogs plugin, "dialog": native message boxes (message, ask,
// confirm) and file choosers (open, save), modal to the calling window, and
// a page script that routes window.alert and window.confirm to them.

#include <expected>
#include <memory>
#include <string>

#include "shell/app/plugin.h"

namespace kt::shell {

std::expected<std::unique_ptr<Plugin>, std::string> build_dialog_plugin();

}  // namespace kt::shell
