#pragma once

#include <string_view>

namespace kt::shell {

// Gives the calling thread its name in the system, as debuggers and
// process lists show it (on Linux the first 15 bytes of it).
void set_system_thread_name(std::string_view name);

}  // namespace kt::shell
