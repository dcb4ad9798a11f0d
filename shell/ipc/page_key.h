#pragma once

// The key that the bridge gives each document: a call counts only when it
// carries the key of the document now showing, which neither earlier
// documents nor sub-frames hold.

#include <string>
#include <string_view>

namespace kt::shell {

// 16 bytes from the system's random source, as 32 lower-case hex digits.
std::string fresh_page_key();

// Compares two keys in time that does not depend on where they differ.  An
// empty expected key matches nothing.
bool keys_match(std::string_view expected, std::string_view given);

}  // namespace kt::shell
