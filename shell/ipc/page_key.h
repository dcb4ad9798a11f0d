#pragma once

// The key that the bridge gives each document: a call counts only when it
// carries the key of the document now showing, which neither earlier
// documents nor sub-frames hold.

#include <cstddef>
#include <string>
#include <string_view>

namespace kt::shell {

// The length of a key's text.
inline constexpr std::size_t kPageKeyLength = 32;

// 16 bytes from the system's random source, as kPageKeyLength lower-case
// hex digits.
std::string fresh_page_key();

// Whether `text` has the form of a key: kPageKeyLength lower-case hex
// digits.  Anything else is not read as one.
constexpr bool has_page_key_form(std::string_view text) noexcept {
    if (text.size() != kPageKeyLength) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Compares two keys in time that does not depend on where they differ.  An
// empty expected key matches nothing.
bool keys_match(std::string_view expected, std::string_view given);

}  // namespace kt::shell
