#pragma once

// Blocking reads and writes on descriptors, for the file-system commands'
// worker tasks.  Errors carry the system's description.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "shell/support/unique_fd.h"

namespace kt::shell {

// "<what> `<path>`: <system description>" for errno `error`.
std::string file_error(std::string_view what, const std::filesystem::path& path, int error);

// open(2) with O_CLOEXEC, repeated while interrupted; the error names the
// path.
std::expected<UniqueFd, std::string> open_path(const std::filesystem::path& path, int flags,
                                               mode_t mode = 0);

// The rest of the file from the descriptor's position; the error is the
// system's description.
std::expected<std::vector<std::uint8_t>, std::string> read_to_end(int fd);

// Writes every byte, across short writes and interruptions; a write that
// takes no byte is an error, not a reason to try again for ever.
std::expected<void, std::string> write_all(int fd, std::span<const std::uint8_t> data);

}  // namespace kt::shell
