#pragma once

#include <cstddef>

namespace kt::shell {

// Writes "memory allocation of <size> bytes failed" and a line feed to
// standard error and aborts.  For allocations made outside operator new
// (for instance large buffers mapped directly from the system).
[[noreturn]] void allocation_failure_stop(std::size_t size) noexcept;

}  // namespace kt::shell
