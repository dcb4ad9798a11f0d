#pragma once

// A plain bit-at-a-time base64 codec (standard alphabet, padded), written
// independently of the shell's table-driven decoder to cross-check it.  Like
// that decoder it ignores the unused low bits of the last group.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt::fuzz {

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline std::optional<std::vector<std::uint8_t>> reference_decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (text.ends_with("==")) {
        padding = 2;
    } else if (text.ends_with('=')) {
        padding = 1;
    }
    std::vector<std::uint8_t> out;
    unsigned bits = 0;
    int pending = 0;
    for (char c : text.substr(0, text.size() - padding)) {
        std::size_t value = kBase64Alphabet.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(value);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> pending));
        }
    }
    return out;
}

inline std::string reference_encode_base64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    unsigned bits = 0;
    int pending = 0;
    for (std::uint8_t byte : bytes) {
        bits = (bits << 8) | byte;
        pending += 8;
        while (pending >= 6) {
            pending -= 6;
            out += kBase64Alphabet[(bits >> pending) & 63];
        }
    }
    if (pending > 0) out += kBase64Alphabet[(bits << (6 - pending)) & 63];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

}  // namespace kt::fuzz
