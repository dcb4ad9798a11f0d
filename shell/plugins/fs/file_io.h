#pragma once

// Blocking reads and writes of open files, for the file-system commands'
// worker tasks.  Errors carry the system's description.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "shell/support/system_file.h"

namespace kt::shell {

// "<what> `<path>`: <system description>" for the system's error code.
std::string file_error(std::string_view what, const std::filesystem::path& path, int error);

// The path as the texts of the commands show it (UTF-8).
std::string path_text(const std::filesystem::path& path);

// Opens the file; the error names the path.
std::expected<SystemFile, std::string> open_path(const std::filesystem::path& path,
                                                 const FileOpenOptions& options);

// The rest of the file from its position; the error is the system's
// description.
std::expected<std::vector<std::uint8_t>, std::string> read_to_end(SystemFile& file);

// Writes every byte, across short writes and interruptions; a write that
// takes no byte is an error, not a reason to try again for ever.
std::expected<void, std::string> write_all(SystemFile& file, std::span<const std::uint8_t> data);

}  // namespace kt::shell
