#include "shell/support/os_error.h"

#include <cstring>

namespace kt::shell {

std::string os_error_description(int error) {
    char buffer[256];
    // The GNU form, which returns the text (in the buffer or a static one).
    return ::strerror_r(error, buffer, sizeof buffer);
}

std::string os_error_text(int error) {
    return os_error_description(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace kt::shell
