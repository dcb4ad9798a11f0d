#pragma once

#include <optional>
#include <string>

namespace kt::shell {

// The folder that holds the running program's executable, in UTF-8; none
// when the system does not say.
std::optional<std::string> executable_folder();

}  // namespace kt::shell
