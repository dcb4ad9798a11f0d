#pragma once

// Bytes as the page sends and receives them.

#include <cstdint>
#include <vector>

namespace kt::shell {

using Bytes = std::vector<std::uint8_t>;

}  // namespace kt::shell
