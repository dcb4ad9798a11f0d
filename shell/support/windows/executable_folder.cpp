/*
 * Finds the running program's folder: the module path from GetModuleFileNameW, cut at its last
 * slash or backslash and turned into UTF-8.
 */
#include "shell/support/executable_folder.h"

#include <windows.h>

#include <vector>

#include "shell/support/windows/wide_text.h"

namespace kt::shell {

std::optional<std::string> executable_folder() {
    // The buffer grows until the whole path fits (long paths go past
    // MAX_PATH).
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        // A path that fills the buffer may have been cut short, so only a shorter length counts as
        // the whole path.
        if (length < buffer.size()) {
            std::wstring_view path(buffer.data(), length);
            std::size_t slash = path.find_last_of(L"\\/");
            if (slash == std::wstring_view::npos) return std::nullopt;
            return utf8_from_wide(path.substr(0, slash));
        }
        // From MAX_PATH the buffer doubles, 260, 520 and on to 33280; a path still cut at that
        // size gives none.
        if (buffer.size() >= 32768) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kt::shell
