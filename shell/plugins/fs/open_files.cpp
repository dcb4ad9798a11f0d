/*
 * Implements the resources for files kept open between commands. Each operation takes the object's
 * mutex and then checks the atomic closed flag, so any call that starts after `close` gets the
 * closed error. `close` sets the flag first and drops the file only if the mutex is free at that
 * moment. Otherwise the file stays with the object while the running call finishes.
 */
#include "shell/plugins/fs/open_files.h"

#include <limits>

#include "shell/plugins/fs/file_io.h"
#include "shell/support/os_error.h"

namespace kt::shell {
namespace {

const std::string kClosed = "the file handle has been closed";

// The call that first overflows and every call after it use this, so they all report the same
// text.
std::string overlong_text() {
    return "failed to read the next line: it is " + too_large_text(kMaxLineBytes);
}

}  // namespace

void OpenFile::close() {
    closed_.store(true, std::memory_order_release);
    // With try_to_lock, close never waits behind a write or read in progress. A call that enters
    // later sees `closed_` set.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock) file_.reset();
}

std::expected<std::size_t, std::string> OpenFile::write(std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    if (!is_open() || !file_) return std::unexpected(kClosed);
    auto written = write_all(file_, data);
    if (!written) return std::unexpected("failed to write to the file: " + written.error());
    return data.size();
}

std::expected<void, std::string> OpenFile::truncate(std::uint64_t length) {
    std::lock_guard lock(mutex_);
    if (!is_open() || !file_) return std::unexpected(kClosed);
    // Lengths above the int64 maximum are refused here, before `file_.truncate` sees them.
    if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(std::string("failed to truncate the file: the length is too large"));
    }
    if (auto cut = file_.truncate(length); !cut) {
        return std::unexpected("failed to truncate the file: " + os_error_description(cut.error()));
    }
    return {};
}

void LineReader::close() {
    closed_.store(true, std::memory_order_release);
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock) return;
    file_.reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

std::expected<std::optional<std::string>, std::string> LineReader::next_line() {
    std::lock_guard lock(mutex_);
    if (!is_open() || !file_) return std::unexpected(kClosed);
    if (overlong_) return std::unexpected(overlong_text());
    constexpr std::size_t kChunk = 64 * 1024;
    // `searched` marks where the last scan stopped. Each turn of the loop then looks for '\n' only
    // in the bytes just read and does not rescan the whole buffer.
    std::size_t searched = 0;
    while (true) {
        std::size_t newline = buffer_.find('\n', searched);
        if (newline != std::string::npos) {
            std::string line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            // A "\r\n" ending loses both bytes. A '\r' anywhere else in the line stays.
            if (line.ends_with('\r')) line.pop_back();
            return line;
        }
        if (end_of_file_) {
            // Reached only when no '\n' remains. An empty buffer means the previous line break was
            // the file's last byte, so no extra empty line is returned.
            if (buffer_.empty()) return std::optional<std::string>();
            std::string line = std::move(buffer_);
            buffer_.clear();
            if (line.ends_with('\r')) line.pop_back();
            return line;
        }
        searched = buffer_.size();
        // The buffer is never grown once it already holds more than kMaxLineBytes bytes without a
        // line break. After that, the reader refuses for good.
        if (searched > kMaxLineBytes) {
            // The reader cannot go on past a line it could not hold.
            overlong_ = true;
            buffer_.clear();
            buffer_.shrink_to_fit();
            return std::unexpected(overlong_text());
        }
        // The buffer grows by one 64 KiB chunk and the read goes straight into the new tail. Both
        // the error path and the success path shrink it back to the bytes actually received.
        buffer_.resize(searched + kChunk);
        auto got = file_.read_some(
            std::span(reinterpret_cast<std::uint8_t*>(buffer_.data()) + searched, kChunk));
        if (!got) {
            buffer_.resize(searched);
            return std::unexpected("failed to read the next line: " +
                                   os_error_description(got.error()));
        }
        buffer_.resize(searched + *got);
        // A zero-byte read marks the end of the file. The next turn of the loop then returns
        // whatever remains in the buffer.
        if (*got == 0) end_of_file_ = true;
    }
}

}  // namespace kt::shell
