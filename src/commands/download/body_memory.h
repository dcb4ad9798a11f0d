#pragma once

// The address space behind a BodyBuffer: one range of pages per buffer,
// made and grown by the system's virtual-memory calls, so that only the
// pages that hold bytes are backed by memory.  Sizes and starts are
// multiples of kBodyPageBytes.

#include <cstddef>
#include <cstdint>

namespace kt::download {

// A transparent huge page on Linux: a range that starts on one and is a
// multiple of it can be backed by huge pages throughout, and moving it
// takes whole page-table entries along.
inline constexpr std::size_t kBodyPageBytes = std::size_t{2} << 20;

// A fresh range of `capacity` bytes, readable and writable; null when the
// system has none.
std::uint8_t* map_body_memory(std::size_t capacity) noexcept;

// The range grown to `capacity`, in place or at a new start, with its first
// `used` bytes kept; null when it cannot grow, and the old range is then
// unchanged.
std::uint8_t* grow_body_memory(std::uint8_t* data, std::size_t used, std::size_t old_capacity,
                               std::size_t capacity) noexcept;

void unmap_body_memory(std::uint8_t* data, std::size_t capacity) noexcept;

}  // namespace kt::download
