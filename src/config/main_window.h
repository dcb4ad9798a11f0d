#pragma once

#include "shell/config/window_configuration.h"

namespace kt::config {

// The program's one window, "main".
shell::WindowConfiguration main_window_configuration();

}  // namespace kt::config
