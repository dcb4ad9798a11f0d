#pragma once

// Paths to and from the UTF-8 texts that the program holds.  A narrow
// std::filesystem::path text is in the system's code page on Windows, not
// UTF-8, so every conversion goes through these two.

#include <filesystem>
#include <string>
#include <string_view>

namespace kt::shell {

inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// With "/" between the names on every system.
inline std::string generic_utf8_of(const std::filesystem::path& path) {
    std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace kt::shell
