#pragma once

// The public root certificates compiled into the program (a PEM bundle),
// the only ones against which the HTTP client verifies HTTPS servers.

#include <span>

namespace kt::shell {

std::span<const char> builtin_root_certificates() noexcept;

}  // namespace kt::shell
