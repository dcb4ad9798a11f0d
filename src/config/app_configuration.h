#pragma once

#include "shell/config/app_configuration.h"
#include "src/config/context_constants.h"

namespace kt::config {

// The program's whole configuration.  A location that does not parse ends
// in the parse-failure stop.
shell::AppConfiguration build_app_configuration(const ContextConstants& constants);

}  // namespace kt::config
