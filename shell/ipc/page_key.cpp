/*
 * Builds a page key by writing sixteen random bytes as two lower-case hex digits each, high nibble
 * first. Keys are compared by OR-ing the XOR of every character pair, so the loop always runs the
 * full length.
 */
#include "shell/ipc/page_key.h"

#include <array>
#include <cstdint>

#include "shell/support/system_random.h"

namespace kt::shell {

std::string fresh_page_key() {
    constexpr std::size_t kKeyBytes = 16;
    std::array<std::uint8_t, kKeyBytes> bytes{};
    fill_system_random(bytes);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string key;
    static_assert(2 * kKeyBytes == kPageKeyLength);
    key.reserve(kPageKeyLength);
    for (std::uint8_t byte : bytes) {
        key += kDigits[byte >> 4];
        key += kDigits[byte & 0x0f];
    }
    return key;
}

bool keys_match(std::string_view expected, std::string_view given) {
    // An empty or differently sized key fails here, before the loop.
    if (expected.empty() || expected.size() != given.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    }
    return difference == 0;
}

}  // namespace kt::shell
