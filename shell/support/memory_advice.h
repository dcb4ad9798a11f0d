#pragma once

// Advice to the system about memory that is about to be filled.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kt::shell {

// Asks for huge pages under [data, data + size): a large buffer that is
// filled from the start then takes a page fault for every 2 MiB instead of
// every 4 KiB, several times faster to touch for the first time.  Only the
// whole huge pages inside the range are advised; where the system has no
// such pages, nothing changes.
void prefer_huge_pages(void* data, std::size_t size) noexcept;

// An empty buffer with room for `capacity` bytes, in huge pages: for a
// large body that is about to be filled from the start.
inline std::vector<std::uint8_t> room_in_huge_pages(std::size_t capacity) {
    std::vector<std::uint8_t> room;
    room.reserve(capacity);
    prefer_huge_pages(room.data(), room.capacity());
    return room;
}

}  // namespace kt::shell
