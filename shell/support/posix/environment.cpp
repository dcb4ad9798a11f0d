/*
 * Calls setenv with overwrite on. Both views are copied into strings so that each gets its
 * terminating null.
 */
#include "shell/support/environment.h"

#include <cstdlib>
#include <string>

namespace kt::shell {

bool set_environment_variable(std::string_view name, std::string_view value) {
    return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

}  // namespace kt::shell
