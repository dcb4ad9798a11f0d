#pragma once

#include <cstdint>
#include <span>

namespace kt::shell {

// Fills `out` from the system's random source.  The source never runs dry
// on Linux; a failure to read it is fatal.
void fill_system_random(std::span<std::uint8_t> out);

}  // namespace kt::shell
