/*
 * Rounds the range inward to 2 MiB boundaries before advising. A 4 MiB buffer at 0x100000 ends at
 * 0x500000, so only 0x200000 to 0x400000 is advised. A range holding no whole huge page is left
 * alone.
 */
#include "shell/support/memory_advice.h"

#include <sys/mman.h>

#include <cstdint>

namespace kt::shell {

void prefer_huge_pages(void* data, std::size_t size) noexcept {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last <= first) return;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace kt::shell
