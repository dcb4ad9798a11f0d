#include "src/commands/download/file_writer.h"

#include "shell/support/os_error.h"
#include "shell/support/system_file.h"
#include "shell/support/utf8_path.h"

namespace kt::download {

std::expected<void, std::string> write_whole_file(std::string_view path,
                                                  std::span<const std::uint8_t> bytes) {
    if (path.find('\0') != std::string_view::npos)
        return std::unexpected(std::string(kNulInPathText));
    // Opened without waiting: a FIFO that nobody reads fails at once (its
    // os error is the description) instead of holding the worker, and the
    // application's end, for ever.  The write itself blocks, as a write to
    // a file does.
    auto file = shell::SystemFile::open(
        shell::path_from_utf8(path),
        {.write = true, .truncate = true, .create = true, .without_waiting = true});
    if (!file) return std::unexpected(shell::os_error_text(file.error()));
    if (auto written = file->write_all(bytes); !written) {
        if (written.error() == shell::kWriteMadeNoProgress)
            return std::unexpected(std::string(kWriteZeroText));
        return std::unexpected(shell::os_error_text(written.error()));
    }
    if (auto closed = file->close(); !closed) {
        return std::unexpected(shell::os_error_text(closed.error()));
    }
    return {};
}

}  // namespace kt::download
