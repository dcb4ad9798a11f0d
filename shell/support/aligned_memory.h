#pragma once

// Memory blocks with an alignment above what malloc gives, for the aligned
// forms of operator new.  A block is released only by release_aligned:
// Windows keeps such blocks apart from malloc's.

#include <cstddef>

namespace kt::shell {

// Null when the block cannot be had.  `alignment` is a power of two of at
// least sizeof(void*).
void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept;
void release_aligned(void* block) noexcept;

}  // namespace kt::shell
