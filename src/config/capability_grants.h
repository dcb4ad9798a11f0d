#pragma once

#include <string_view>

#include "shell/acl/capability_table.h"

namespace kt::config {

// The resolved grants of the program's capabilities.  A window pattern
// that does not compile ends in the parse-failure stop.
shell::Resolution build_resolution(std::string_view window_pattern);

}  // namespace kt::config
