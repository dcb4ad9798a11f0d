#pragma once

// Reads and writes of open files, for the file-system commands' worker
// tasks.  Errors carry the system's description.
//
// The commands work on regular files only: a FIFO without a partner, a
// terminal or a device would block a worker for ever on open or read, and
// a device such as /dev/zero never ends.  Files are opened without waiting
// and anything that is not a regular file is refused.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/system_file.h"

namespace kt::shell {

// The most that one command reads into memory: a whole file for read_file
// and read_text_file, one line for read_text_file_lines_next.
inline constexpr std::size_t kMaxFileReadBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

// The system's description of `error`, or "not a regular file" for
// kNotARegularFileError.
std::string describe_file_error(int error);

// "<what> `<path>`: <description>" for the system's error code `error` (or
// kNotARegularFileError).
std::string file_error(std::string_view what, const std::filesystem::path& path, int error);

// The path as the texts of the commands show it (UTF-8).
std::string path_text(const std::filesystem::path& path);

// Opens a regular file (FileOpenOptions::regular_only is added); the error
// names the path.
std::expected<SystemFile, std::string> open_regular_file(const std::filesystem::path& path,
                                                         FileOpenOptions options);

// The rest of a file freshly opened, at most `limit` bytes; the error is
// the system's description, or says that the file is longer than `limit`.
std::expected<std::vector<std::uint8_t>, std::string> read_to_end(
    SystemFile& file, std::size_t limit = kMaxFileReadBytes);

// Writes every byte, across short writes and interruptions; a write that
// takes no byte is an error, not a reason to try again for ever.
std::expected<void, std::string> write_all(SystemFile& file, std::span<const std::uint8_t> data);

// "larger than <limit> bytes, the most that one read takes"
std::string too_large_text(std::size_t limit);

}  // namespace kt::shell
