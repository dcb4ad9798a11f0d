#pragma once

#include <string>

namespace kt::shell {

// "<the system's description> (os error <errno>)": how the program reports
// a failed system call.
std::string os_error_text(int error);

}  // namespace kt::shell
