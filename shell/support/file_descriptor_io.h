#pragma once

// The two system calls that every file writer here repeats the same way:
// opening, retried when interrupted, and writing a whole buffer.  Errors
// are the system's error numbers; callers turn them into their own texts.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "shell/support/unique_fd.h"

namespace kt::shell {

// The error of a write that took no byte, which no error number describes.
inline constexpr int kWriteMadeNoProgress = 0;

// open(2) with O_CLOEXEC added, repeated while it is interrupted.
std::expected<UniqueFd, int> open_file(const char* path, int flags, mode_t mode = 0);

// Writes every byte: partial writes are continued and interrupted ones
// repeated.  What was written before a failure stays written.
std::expected<void, int> write_fully(int fd, std::span<const std::uint8_t> data);
std::expected<void, int> write_fully(int fd, std::string_view text);

}  // namespace kt::shell
