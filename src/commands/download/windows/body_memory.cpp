#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "src/commands/download/body_memory.h"

namespace kt::download {
namespace {

// Windows cannot move pages to another range, so each range reserves far
// more address space than it commits (address space is plentiful on 64-bit
// Windows) and grows by committing more of it; only a body that outgrows
// its reservation is copied, once, into a larger one.
constexpr std::size_t kMinimumReserve = std::size_t{1} << 30;
constexpr std::size_t kReservePerCommitted = 8;

std::uint8_t* reserve_and_commit(std::size_t capacity) {
    std::size_t reserve = std::max(kMinimumReserve, capacity);
    if (capacity <= std::numeric_limits<std::size_t>::max() / kReservePerCommitted) {
        reserve = std::max(reserve, capacity * kReservePerCommitted);
    }
    void* base = ::VirtualAlloc(nullptr, reserve, MEM_RESERVE, PAGE_NOACCESS);
    if (base == nullptr) base = ::VirtualAlloc(nullptr, capacity, MEM_RESERVE, PAGE_NOACCESS);
    if (base == nullptr) return nullptr;
    if (::VirtualAlloc(base, capacity, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        ::VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<std::uint8_t*>(base);
}

// Whether the reservation of `data` goes on, uncommitted, for `bytes`
// after `end`.
bool reserved_after(std::uint8_t* data, std::uint8_t* end, std::size_t bytes) {
    MEMORY_BASIC_INFORMATION region{};
    if (::VirtualQuery(end, &region, sizeof region) == 0) return false;
    return region.AllocationBase == data && region.State == MEM_RESERVE &&
           region.RegionSize >= bytes;
}

}  // namespace

std::uint8_t* map_body_memory(std::size_t capacity) noexcept {
    return reserve_and_commit(capacity);
}

std::uint8_t* grow_body_memory(std::uint8_t* data, std::size_t used, std::size_t old_capacity,
                               std::size_t capacity) noexcept {
    std::uint8_t* end = data + old_capacity;
    std::size_t more = capacity - old_capacity;
    if (reserved_after(data, end, more) &&
        ::VirtualAlloc(end, more, MEM_COMMIT, PAGE_READWRITE) != nullptr) {
        return data;
    }
    std::uint8_t* moved = reserve_and_commit(capacity);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, data, used);
    ::VirtualFree(data, 0, MEM_RELEASE);
    return moved;
}

void unmap_body_memory(std::uint8_t* data, std::size_t /*capacity*/) noexcept {
    ::VirtualFree(data, 0, MEM_RELEASE);
}

}  // namespace kt::download
