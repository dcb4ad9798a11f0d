#pragma once

// Advice to the system about memory that is about to be filled.

#include <cstddef>

namespace kt::shell {

// Asks for huge pages under [data, data + size): a large buffer that is
// filled from the start then takes a page fault for every 2 MiB instead of
// every 4 KiB, several times faster to touch for the first time.  Only the
// whole huge pages inside the range are advised; where the system has no
// such pages, nothing changes.
void prefer_huge_pages(void* data, std::size_t size) noexcept;

}  // namespace kt::shell
