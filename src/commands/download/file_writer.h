#pragma once

// Writing a whole buffer to a file: the file is created, or opened in place
// and cut to length zero (its attributes kept); no folder is created.  The
// error is the file system's description of the failure.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kt::download {

// The description for a path that holds a NUL character, which no system
// call can take.  Pages match this text as it stands, so it keeps the
// wording the command has always reported, platform name included.
inline constexpr std::string_view kNulInPathText = "strings passed to WinAPI cannot contain NULs";
// The description for a write that made no progress.
inline constexpr std::string_view kWriteZeroText = "failed to write whole buffer";

// Partial writes are continued and interrupted calls repeated until every
// byte is written.  Whatever was written before a failure stays in the file.
std::expected<void, std::string> write_whole_file(std::string_view path,
                                                  std::span<const std::uint8_t> bytes);

}  // namespace kt::download
