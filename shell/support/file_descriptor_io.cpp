/*
 * Wraps open and write in loops that repeat calls interrupted by EINTR and return any other errno
 * as the error value.
 */
#include "shell/support/file_descriptor_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kt::shell {

std::expected<UniqueFd, int> open_file(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(errno);
    return UniqueFd(fd);
}

std::expected<void, int> write_fully(int fd, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        // A write that takes no byte would make the loop spin, so it ends with
        // kWriteMadeNoProgress, which is 0 and therefore no errno.
        if (written == 0) return std::unexpected(kWriteMadeNoProgress);
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<void, int> write_fully(int fd, std::string_view text) {
    return write_fully(fd,
                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kt::shell
