#pragma once

// The blocking bodies of the path-based file-system commands.  Each runs
// on a worker, on a path that the scope has already admitted, and answers
// with the command's JSON reply or an error text.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/support/json.h"

namespace kt::shell {

using FsResult = std::expected<Json, std::string>;

struct WriteOptions {
    bool append = false;                // add to the end instead of replacing the content
    bool create = true;                 // create the file when it is missing
    bool create_new = false;            // fail when the file exists
    std::optional<std::uint32_t> mode;  // permissions of a created file (before the umask)
};

// The file's bytes, answered as bytes (not one JSON value per byte).
std::expected<std::vector<std::uint8_t>, std::string> read_file_bytes(
    const std::filesystem::path& path);
FsResult read_file_text(const std::filesystem::path& path);
FsResult write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                          const WriteOptions& options);
FsResult truncate_file(const std::filesystem::path& path, std::uint64_t length);
FsResult path_exists(const std::filesystem::path& path);
// With `recursive`, missing parents are made too and an existing folder is
// no error.
FsResult make_directory(const std::filesystem::path& path, bool recursive,
                        std::optional<std::uint32_t> mode);
// Without `recursive`, a folder must be empty.
FsResult remove_path(const std::filesystem::path& path, bool recursive);
FsResult rename_path(const std::filesystem::path& from, const std::filesystem::path& to);
// Replaces an existing target file.
FsResult copy_file_to(const std::filesystem::path& from, const std::filesystem::path& to);
// Entries {name, isDirectory, isFile, isSymlink}, sorted by name.
FsResult list_directory(const std::filesystem::path& path);

}  // namespace kt::shell
