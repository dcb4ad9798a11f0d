#include "shell/support/os_error.h"

#include <cstring>

namespace kt::shell {

std::string os_error_text(int error) {
    char buffer[256];
    // The GNU form, which returns the text (in the buffer or a static one).
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error) + ")";
}

}  // namespace kt::shell
