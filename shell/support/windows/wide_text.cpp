/*
 * UTF-8 and UTF-16 conversions, each by two calls: one with no output to measure the result, one
 * to write it into a string of that length.
 */
#include "shell/support/windows/wide_text.h"

#include <windows.h>

#include <climits>

namespace kt::shell {

std::optional<std::wstring> wide_from_utf8(std::string_view text) {
    // Converting zero characters fails in the API, so an empty text is answered here and a 0 below
    // can only mean text that is not UTF-8.
    if (text.empty()) return std::wstring();
    // The API counts characters in int.
    if (text.size() > INT_MAX) return std::nullopt;
    const int size = static_cast<int>(text.size());
    int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
    // Empty and oversized texts both give an empty string.
    if (text.empty() || text.size() > INT_MAX) return std::string();
    const int size = static_cast<int>(text.size());
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace kt::shell
