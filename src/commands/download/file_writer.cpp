#include "src/commands/download/file_writer.h"

#include <fcntl.h>

#include "shell/support/file_descriptor_io.h"
#include "shell/support/os_error.h"

namespace kt::download {

std::expected<void, std::string> write_whole_file(std::string_view path,
                                                  std::span<const std::uint8_t> bytes) {
    if (path.find('\0') != std::string_view::npos)
        return std::unexpected(std::string(kNulInPathText));
    auto file = shell::open_file(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!file) return std::unexpected(shell::os_error_text(file.error()));
    if (auto written = shell::write_fully(file->get(), bytes); !written) {
        if (written.error() == shell::kWriteMadeNoProgress)
            return std::unexpected(std::string(kWriteZeroText));
        return std::unexpected(shell::os_error_text(written.error()));
    }
    if (int error = file->close(); error != 0) return std::unexpected(shell::os_error_text(error));
    return {};
}

}  // namespace kt::download
