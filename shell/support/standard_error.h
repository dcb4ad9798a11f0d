#pragma once

#include <string_view>

namespace kt::shell {

// Writes `text` to the process's standard error stream without allocating,
// continuing partial writes.  What cannot be written is dropped: there is
// nowhere else to report it.  (A windowed Windows program has the stream
// only when it is redirected.)
void write_standard_error(std::string_view text) noexcept;

}  // namespace kt::shell
