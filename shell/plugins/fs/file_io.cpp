#include "shell/plugins/fs/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "shell/support/file_descriptor_io.h"

namespace kt::shell {
namespace {

std::string describe(int error) {
    return std::generic_category().message(error);
}

}  // namespace

std::string file_error(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " `" + path.string() + "`: " + describe(error);
}

std::expected<UniqueFd, std::string> open_path(const std::filesystem::path& path, int flags,
                                               mode_t mode) {
    auto fd = open_file(path.c_str(), flags, mode);
    if (!fd) return std::unexpected(file_error("failed to open", path, fd.error()));
    return std::move(*fd);
}

std::expected<std::vector<std::uint8_t>, std::string> read_to_end(int fd) {
    std::vector<std::uint8_t> data;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        data.reserve(static_cast<std::size_t>(info.st_size));
    }
    constexpr std::size_t kChunk = 64 * 1024;
    std::size_t used = 0;
    while (true) {
        data.resize(used + kChunk);
        ssize_t got = ::read(fd, data.data() + used, kChunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(describe(errno));
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    data.resize(used);
    return data;
}

std::expected<void, std::string> write_all(int fd, std::span<const std::uint8_t> data) {
    auto written = write_fully(fd, data);
    if (written) return {};
    if (written.error() == kWriteMadeNoProgress) return std::unexpected("no byte could be written");
    return std::unexpected(describe(written.error()));
}

}  // namespace kt::shell
