/*
 * Implements the POSIX SystemFile, a move-only owner of a file descriptor opened from
 * FileOpenOptions. Its reads and writes repeat calls interrupted by EINTR and return errno values
 * as errors. native_ counts as owning only when it is not negative, and giving it up sets it to
 * kNone. A move hands the descriptor over and empties the source. close and reset both give the
 * descriptor up, but only close reports a failure.
 */
#include "shell/support/system_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace kt::shell {

const int kFileNotFoundError = ENOENT;
const int kFileAlreadyExistsError = EEXIST;

namespace {

int open_flags(const FileOpenOptions& options) {
    const bool writes = options.write || options.append;
    // The file is read-only unless write or append is asked; with read also set it becomes O_RDWR.
    // create_new adds O_EXCL, so an existing file fails with EEXIST.
    int flags = writes ? (options.read ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (options.append) flags |= O_APPEND;
    if (options.truncate) flags |= O_TRUNC;
    if (options.create || options.create_new) flags |= O_CREAT;
    if (options.create_new) flags |= O_EXCL;
    return flags | O_CLOEXEC;
}

bool fits_off_t(std::uint64_t length) {
    return length <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}

}  // namespace

SystemFile::SystemFile(SystemFile&& other) noexcept
    : native_(std::exchange(other.native_, kNone)) {}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    if (this != &other) {
        reset();
        native_ = std::exchange(other.native_, kNone);
    }
    return *this;
}

SystemFile::operator bool() const noexcept {
    return native_ >= 0;
}

std::expected<SystemFile, int> SystemFile::open(const std::filesystem::path& path,
                                                const FileOpenOptions& options) {
    // regular_only implies opening without waiting, so a FIFO cannot block open before fstat gets
    // to refuse it. O_NOCTTY keeps a terminal from becoming the controlling one.
    const bool without_waiting = options.without_waiting || options.regular_only;
    int flags = open_flags(options);
    if (without_waiting) flags |= O_NONBLOCK | O_NOCTTY;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(options.permissions));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A FIFO that nobody reads refuses a writer that does not wait.
        if (options.regular_only && errno == ENXIO) return std::unexpected(kNotARegularFileError);
        return std::unexpected(errno);
    }
    // The descriptor is owned from here, so each early return below closes it.
    SystemFile file(fd);
    if (options.regular_only) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) return std::unexpected(errno);
        if (!S_ISREG(info.st_mode)) return std::unexpected(kNotARegularFileError);
    }
    if (without_waiting) {
        int status = ::fcntl(fd, F_GETFL);
        // The non-blocking flag was only for open; clearing it makes later reads and writes block
        // as usual.
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            return std::unexpected(errno);
        }
    }
    return file;
}

std::expected<std::size_t, int> SystemFile::read_some(std::span<std::uint8_t> into) {
    while (true) {
        ssize_t got = ::read(static_cast<int>(native_), into.data(), into.size());
        // Zero means end of file, not an error.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::unexpected(errno);
    }
}

std::expected<void, int> SystemFile::write_all(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        ssize_t written = ::write(static_cast<int>(native_), data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        // As in write_fully, a write that takes no byte ends the loop with kWriteMadeNoProgress.
        if (written == 0) return std::unexpected(kWriteMadeNoProgress);
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<void, int> SystemFile::write_all(std::string_view text) {
    return write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<void, int> SystemFile::truncate(std::uint64_t length) {
    // A length above off_t's maximum fails with EFBIG instead of being cast to a negative offset.
    if (!fits_off_t(length)) return std::unexpected(EFBIG);
    if (::ftruncate(static_cast<int>(native_), static_cast<off_t>(length)) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

std::optional<std::uint64_t> SystemFile::regular_file_size() const {
    struct stat info {};
    // Anything but a regular file gives none, as does a failed fstat.
    if (::fstat(static_cast<int>(native_), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::expected<void, int> SystemFile::close() noexcept {
    if (native_ < 0) return {};
    int rc = ::close(static_cast<int>(std::exchange(native_, kNone)));
    // EINTR counts as success: the descriptor was already given up and is not closed again.
    if (rc == 0 || errno == EINTR) return {};
    return std::unexpected(errno);
}

void SystemFile::reset() noexcept {
    // Any error from close is dropped here; close() reports it.
    if (native_ >= 0) ::close(static_cast<int>(std::exchange(native_, kNone)));
}

std::expected<void, int> truncate_path(const std::filesystem::path& path, std::uint64_t length) {
    if (!fits_off_t(length)) return std::unexpected(EFBIG);
    if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0) return std::unexpected(errno);
    return {};
}

std::expected<void, int> make_folder(const std::filesystem::path& path, std::uint32_t permissions) {
    if (::mkdir(path.c_str(), static_cast<mode_t>(permissions)) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

}  // namespace kt::shell
