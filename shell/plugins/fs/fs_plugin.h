#pragma once

// The file-system plugin, "fs": reading and writing files and folders
// within the plugin's global scope.  Settings: {"requireLiteralLeadingDot":
// bool}, true when absent.

#include <memory>

#include "shell/app/plugin.h"

namespace kt::shell {

std::unique_ptr<Plugin> make_fs_plugin();

}  // namespace kt::shell
