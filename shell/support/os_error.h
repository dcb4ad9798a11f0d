#pragma once

#include <string>

namespace kt::shell {

// The system's own description of an error code: errno on POSIX systems,
// a GetLastError() value on Windows (whose texts are in the user's
// language).
std::string os_error_description(int error);

// "<the system's description> (os error <code>)": how the program reports
// a failed system call.
std::string os_error_text(int error);

}  // namespace kt::shell
