#pragma once

// The address at which the shell serves the application's own content:
// `kestrin://localhost/`.  It is a URI scheme that the back end registers
// with its web views and that only the shell answers, so no server, on
// this machine or elsewhere, can answer for it: a page that calls from it
// was put there by the shell.  (A host name such as `<name>.localhost`
// under http would not do: any local server answers there.)

#include <string_view>

namespace kt::shell {

inline constexpr std::string_view kShellScheme = "kestrin";
inline constexpr std::string_view kShellHost = "localhost";

}  // namespace kt::shell
