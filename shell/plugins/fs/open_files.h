#pragma once

// Files that stay open between commands, kept in the resource table under
// the ids that the page holds.  Each owns its open file.  A command works
// on one under its lock, so two calls on the same id never interleave.
// Closing never waits for that lock: it marks the file closed, so that a
// command that still holds the object finds it closed, and lets the file
// go at once, or, when a command is using it, as soon as the last command
// holding the object has let go of it.

#include <atomic>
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
    bool is_open() const noexcept { return !closed_.load(std::memory_order_acquire); }

    // The number of bytes written: all of them, or an error.
    std::expected<std::size_t, std::string> write(std::span<const std::uint8_t> data);
    std::expected<void, std::string> truncate(std::uint64_t length);

private:
    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    SystemFile file_;
};

// Reads a text file line by line for `read_text_file_lines_next`.
class LineReader final : public Resource {
public:
    explicit LineReader(SystemFile file) : file_(std::move(file)) {}

    void close() override;
    bool is_open() const noexcept { return !closed_.load(std::memory_order_acquire); }

    // The next line without its "\n" (or "\r\n"); none past the last line.
    // A final line without a line break counts; a final line break does not
    // start another line.  A line longer than kMaxLineBytes is an error,
    // and so is every call after it.
    std::expected<std::optional<std::string>, std::string> next_line();

private:
    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    SystemFile file_;
    std::string buffer_;  // read but not yet returned
    bool end_of_file_ = false;
    bool overlong_ = false;
};

}  // namespace kt::shell
