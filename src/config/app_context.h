#pragma once

#include "shell/context/app_context.h"
#include "src/config/context_constants.h"

namespace kt::config {

// Builds the whole application context from the program's constants.
// Called once, on the context-creation thread.
shell::AppContext build_app_context();

// The same from other constants: a constant that does not parse ends in
// the parse-failure stop.
shell::AppContext build_app_context(const ContextConstants& constants);

}  // namespace kt::config
