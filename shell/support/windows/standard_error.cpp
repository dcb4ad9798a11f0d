/*
 * Writes to the standard error handle with WriteFile, in chunks of at most 1u << 30 bytes so that
 * each count fits a DWORD.
 */
#include "shell/support/standard_error.h"

#include <windows.h>

#include <algorithm>

namespace kt::shell {

void write_standard_error(std::string_view text) noexcept {
    HANDLE stream = ::GetStdHandle(STD_ERROR_HANDLE);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
    while (!text.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        DWORD written = 0;
        // A failed write or one that takes no byte ends it, so the loop cannot spin.
        if (!::WriteFile(stream, text.data(), chunk, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

}  // namespace kt::shell
