/*
 * Sets a variable of this process through the wide call; a name or value that is not UTF-8 gives
 * false without that call being made.
 */
#include "shell/support/environment.h"

#include <windows.h>

#include "shell/support/windows/wide_text.h"

namespace kt::shell {

bool set_environment_variable(std::string_view name, std::string_view value) {
    auto wide_name = wide_from_utf8(name);
    auto wide_value = wide_from_utf8(value);
    if (!wide_name || !wide_value) return false;
    return ::SetEnvironmentVariableW(wide_name->c_str(), wide_value->c_str()) != 0;
}

}  // namespace kt::shell
