#include <sys/mman.h>

#include "src/commands/download/body_memory.h"

namespace kt::download {
namespace {

// `size` bytes of address space that start on a huge-page boundary.
void* map_aligned(std::size_t size, int protection) {
    std::size_t span = size + kBodyPageBytes;
    void* raw = ::mmap(nullptr, span, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto begin = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t aligned = (begin + kBodyPageBytes - 1) / kBodyPageBytes * kBodyPageBytes;
    if (aligned > begin) ::munmap(raw, aligned - begin);
    std::size_t tail = (begin + span) - (aligned + size);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    return reinterpret_cast<void*>(aligned);
}

// Huge pages make first touch of fresh memory several times faster.
std::uint8_t* with_huge_pages(void* data, std::size_t capacity) {
    ::madvise(data, capacity, MADV_HUGEPAGE);
    return static_cast<std::uint8_t*>(data);
}

}  // namespace

std::uint8_t* map_body_memory(std::size_t capacity) noexcept {
    void* fresh = map_aligned(capacity, PROT_READ | PROT_WRITE);
    return fresh == nullptr ? nullptr : with_huge_pages(fresh, capacity);
}

// In place when the address space after the range is free; else its pages
// move, never copied, onto a reserved range that starts on a huge-page
// boundary.
std::uint8_t* grow_body_memory(std::uint8_t* data, std::size_t /*used*/, std::size_t old_capacity,
                               std::size_t capacity) noexcept {
    void* moved = ::mremap(data, old_capacity, capacity, 0);
    if (moved == MAP_FAILED) {
        void* target = map_aligned(capacity, PROT_NONE);
        if (target == nullptr) return nullptr;
        moved = ::mremap(data, old_capacity, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, target);
        if (moved == MAP_FAILED) {
            ::munmap(target, capacity);
            return nullptr;
        }
    }
    return with_huge_pages(moved, capacity);
}

void unmap_body_memory(std::uint8_t* data, std::size_t capacity) noexcept {
    ::munmap(data, capacity);
}

}  // namespace kt::download
