/*
 * Windows error codes to texts: FormatMessageW's system text with its trailing line breaks
 * removed, and os_error_text adding the code itself.
 */
#include "shell/support/os_error.h"

#include <windows.h>

#include "shell/support/windows/wide_text.h"

namespace kt::shell {

std::string os_error_description(int error) {
    const DWORD code = static_cast<DWORD>(error);
    wchar_t buffer[2048];
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, buffer, sizeof buffer / sizeof buffer[0], nullptr);
    // With no system text, the number and FormatMessageW's own error stand instead, so a text is
    // returned either way.
    if (length == 0) {
        return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
               std::to_string(::GetLastError()) + ")";
    }
    // The system's texts end in a line break.
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) --length;
    return utf8_from_wide({buffer, length});
}

std::string os_error_text(int error) {
    // Error 5 becomes its description followed by "(os error 5)".
    return os_error_description(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace kt::shell
