#include "shell/support/memory_advice.h"

namespace kt::shell {

// Large pages on Windows need a privilege that a program does not have by
// default, and are never given to memory already allocated.
void prefer_huge_pages(void*, std::size_t) noexcept {}

}  // namespace kt::shell
