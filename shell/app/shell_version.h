#pragma once

#include <string_view>

namespace kt::shell {

// The version of the shell itself, and the command of the "app" group that
// reports it.
inline constexpr std::string_view kShellVersion = "0.1.0";
inline constexpr std::string_view kShellVersionCommand = "shell_version";

}  // namespace kt::shell
