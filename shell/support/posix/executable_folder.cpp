/*
 * Finds the executable by reading Linux's /proc/self/exe link; any error while reading the link
 * yields none.
 */
#include "shell/support/executable_folder.h"

#include <filesystem>
#include <system_error>

namespace kt::shell {

std::optional<std::string> executable_folder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return exe.parent_path().string();
}

}  // namespace kt::shell
