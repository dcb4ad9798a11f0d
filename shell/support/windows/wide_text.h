#pragma once

// Texts of the Windows API, which are UTF-16, to and from the UTF-8 that
// the rest of the program holds.

#include <optional>
#include <string>
#include <string_view>

namespace kt::shell {

// None for a text that is not UTF-8.  A NUL is kept as it is: callers that
// hand the result to the system refuse such texts first.
std::optional<std::wstring> wide_from_utf8(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view text);

}  // namespace kt::shell
