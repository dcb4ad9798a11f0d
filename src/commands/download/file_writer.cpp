#include "src/commands/download/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kt::download {
namespace {

// One descriptor, closed once; the close itself can report an error.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    // Zero, or the error of the close.  A close is never repeated on EINTR:
    // the descriptor is gone either way.
    int close() noexcept {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int fd_;
};

}  // namespace

std::string os_error_text(int error) {
    char buffer[256];
    // The GNU form, which returns the text (in the buffer or a static one).
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error) + ")";
}

std::expected<void, std::string> write_whole_file(std::string_view path,
                                                  std::span<const std::uint8_t> bytes) {
    if (path.find('\0') != std::string_view::npos)
        return std::unexpected(std::string(kNulInPathText));
    std::string c_path(path);
    int fd;
    do {
        fd = ::open(c_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(os_error_text(errno));
    FileDescriptor file(fd);

    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(file.get(), next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error_text(errno));
        }
        if (written == 0) return std::unexpected(std::string(kWriteZeroText));
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    if (int error = file.close(); error != 0) return std::unexpected(os_error_text(error));
    return {};
}

}  // namespace kt::download
