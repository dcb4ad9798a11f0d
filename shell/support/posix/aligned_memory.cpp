/*
 * POSIX aligned blocks: a nonzero result from posix_memalign becomes null, and blocks are handed
 * back through free.
 */
#include "shell/support/aligned_memory.h"

#include <cstdlib>

namespace kt::shell {

void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
    void* block = nullptr;
    if (::posix_memalign(&block, alignment, size) != 0) return nullptr;
    return block;
}

void release_aligned(void* block) noexcept {
    std::free(block);
}

}  // namespace kt::shell
