#pragma once

// Files that stay open between commands, kept in the resource table under
// the ids that the page holds.  Each owns its open file; closing the
// resource closes it at once, and a command that still holds the object
// afterwards finds it closed.  A command works on one under its lock, so
// two calls on the same id never interleave.

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "shell/app/resource_table.h"
#include "shell/support/system_file.h"

namespace kt::shell {

// A file opened for writing (and reading) by `create`.
class OpenFile final : public Resource {
public:
    explicit OpenFile(SystemFile file) : file_(std::move(file)) {}

    void close() override;
    bool is_open() const;

    // The number of bytes written: all of them, or an error.
    std::expected<std::size_t, std::string> write(std::span<const std::uint8_t> data);
    std::expected<void, std::string> truncate(std::uint64_t length);

private:
    mutable std::mutex mutex_;
    SystemFile file_;
};

// Reads a text file line by line for `read_text_file_lines_next`.
class LineReader final : public Resource {
public:
    explicit LineReader(SystemFile file) : file_(std::move(file)) {}

    void close() override;
    bool is_open() const;

    // The next line without its "\n" (or "\r\n"); none past the last line.
    // A final line without a line break counts; a final line break does not
    // start another line.
    std::expected<std::optional<std::string>, std::string> next_line();

private:
    mutable std::mutex mutex_;
    SystemFile file_;
    std::string buffer_;  // read but not yet returned
    bool end_of_file_ = false;
};

}  // namespace kt::shell
