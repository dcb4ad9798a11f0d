#pragma once

#include <string_view>

namespace kt::shell {

// Sets a variable of the process environment, replacing its value; false
// when the system refuses (a name with "=", a text that is not UTF-8 on
// Windows, no memory).  Libraries loaded later see the value: the web
// view's loader reads its run-time folder from the environment.
bool set_environment_variable(std::string_view name, std::string_view value);

}  // namespace kt::shell
