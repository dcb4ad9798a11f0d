/*
 * Aligned blocks from the C runtime; a block from allocate_aligned goes back only through
 * release_aligned, which frees it with _aligned_free.
 */
#include "shell/support/aligned_memory.h"

#include <malloc.h>

namespace kt::shell {

void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
    return ::_aligned_malloc(size, alignment);
}

void release_aligned(void* block) noexcept {
    ::_aligned_free(block);
}

}  // namespace kt::shell
