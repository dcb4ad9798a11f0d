/*
 * Shared helpers for the fs commands' file access. They build error texts that name the path and
 * give the system's description, and open files with regular_only always added. They also read a
 * whole file with a byte limit and write every byte with one error text for a write that makes no
 * progress.
 */
#include "shell/plugins/fs/file_io.h"

#include <algorithm>

#include "shell/support/os_error.h"
#include "shell/support/utf8_path.h"

namespace kt::shell {

std::string describe_file_error(int error) {
    // kNotARegularFileError is not a system code, so it gets its own text instead of the system's
    // description.
    if (error == kNotARegularFileError) return "not a regular file";
    return os_error_description(error);
}

std::string path_text(const std::filesystem::path& path) {
    return utf8_of(path);
}

std::string file_error(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " `" + path_text(path) + "`: " + describe_file_error(error);
}

std::string too_large_text(std::size_t limit) {
    return "larger than " + std::to_string(limit) + " bytes, the most that one read takes";
}

std::expected<SystemFile, std::string> open_regular_file(const std::filesystem::path& path,
                                                         FileOpenOptions options) {
    // Forced whatever the caller passed, so no caller can open a FIFO or device through this
    // function.
    options.regular_only = true;
    auto file = SystemFile::open(path, options);
    if (!file) return std::unexpected(file_error("failed to open", path, file.error()));
    return std::move(*file);
}

std::expected<std::vector<std::uint8_t>, std::string> read_to_end(SystemFile& file,
                                                                  std::size_t limit) {
    // Sized from the file's length up front, one byte more to see whether
    // it has grown since; grown further only if it has.
    std::size_t expected = 0;
    if (auto size = file.regular_file_size(); size && *size > 0) {
        // A file whose reported size already exceeds the limit is refused before any byte is read.
        if (*size > limit) return std::unexpected(too_large_text(limit));
        expected = static_cast<std::size_t>(*size);
    }
    constexpr std::size_t kMinimumRead = 64 * 1024;
    // For example, a 100-byte file gets a buffer of max(101, 65536) = 65536 bytes. The first read
    // takes 100 bytes and the next read returns 0. A size of 0 or an unknown size starts at 64
    // KiB.
    std::vector<std::uint8_t> data(std::max(expected + 1, kMinimumRead));
    std::size_t used = 0;
    while (true) {
        if (used == data.size()) {
            // A full buffer is grown by doubling, capped at limit + 1. A file longer than the
            // limit therefore fills limit + 1 bytes and is refused on the next pass, rather than
            // growing the buffer further.
            if (used > limit) return std::unexpected(too_large_text(limit));
            data.resize(std::min(used * 2, limit + 1));
        }
        auto got = file.read_some(std::span(data).subspan(used));
        if (!got) return std::unexpected(describe_file_error(got.error()));
        if (*got == 0) break;
        used += *got;
    }
    // Still needed after the loop: with a small limit, the first buffer (at least 64 KiB) can be
    // larger than limit + 1. A 200-byte file read with a limit of 100 only fails here.
    if (used > limit) return std::unexpected(too_large_text(limit));
    data.resize(used);
    return data;
}

std::expected<void, std::string> write_all(SystemFile& file, std::span<const std::uint8_t> data) {
    auto written = file.write_all(data);
    if (written) return {};
    // kWriteMadeNoProgress is not a system code, so it gets its own text.
    if (written.error() == kWriteMadeNoProgress) return std::unexpected("no byte could be written");
    return std::unexpected(describe_file_error(written.error()));
}

}  // namespace kt::shell
