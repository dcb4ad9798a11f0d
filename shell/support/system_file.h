#pragma once

// Files through the system's own calls: one owner of an open file (a
// descriptor on POSIX systems, a HANDLE on Windows), and the few path
// operations that the standard library lacks or does differently.  Errors
// are the system's codes (errno, or GetLastError() on Windows); os_error.h
// turns them into texts.  The calls are in shell/support/<platform>/.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace kt::shell {

// The error of a write that took no byte, which no system code describes.
inline constexpr int kWriteMadeNoProgress = 0;
// The error of opening with `regular_only` something that is not a regular
// file, which no system code describes either.
inline constexpr int kNotARegularFileError = -1;

// System codes that callers tell apart.
extern const int kFileNotFoundError;       // ENOENT, ERROR_FILE_NOT_FOUND
extern const int kFileAlreadyExistsError;  // EEXIST, ERROR_ALREADY_EXISTS

struct FileOpenOptions {
    bool read = false;
    bool write = false;
    bool append = false;      // every write goes to the end (implies write)
    bool truncate = false;    // an existing file is cut to length zero, in place
    bool create = false;      // a missing file is created
    bool create_new = false;  // a file is created, and an existing one is an error
    // A created file's permission bits, before the umask (POSIX only).
    std::uint32_t permissions = 0666;
    // Opening never waits: not for the other end of a FIFO (one without it
    // fails at once), not on a device, and a terminal does not become the
    // controlling one.  Reads and writes wait afterwards as they always do.
    bool without_waiting = false;
    // Anything but a regular file (a FIFO, a device, a folder) fails with
    // kNotARegularFileError, without being waited on (implies
    // without_waiting).
    bool regular_only = false;
};

class SystemFile {
public:
    SystemFile() = default;
    SystemFile(SystemFile&& other) noexcept;
    SystemFile& operator=(SystemFile&& other) noexcept;
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;
    ~SystemFile() { reset(); }

    // Opening is repeated while it is interrupted; the file is not
    // inherited by child processes, and other processes may read, write and
    // delete it meanwhile.
    static std::expected<SystemFile, int> open(const std::filesystem::path& path,
                                               const FileOpenOptions& options);

    explicit operator bool() const noexcept;

    // Up to `into.size()` bytes from the file's position; 0 at its end.
    std::expected<std::size_t, int> read_some(std::span<std::uint8_t> into);

    // Writes every byte: partial writes are continued and interrupted ones
    // repeated; a write that takes no byte fails with kWriteMadeNoProgress.
    // What was written before a failure stays written.
    std::expected<void, int> write_all(std::span<const std::uint8_t> data);
    std::expected<void, int> write_all(std::string_view text);

    // Sets the file's length, cutting or extending it with zero bytes.
    std::expected<void, int> truncate(std::uint64_t length);

    // The length of a regular file; none for anything else (a pipe, a
    // device).
    std::optional<std::uint64_t> regular_file_size() const;

    // Closes now, reporting the system's error; closing is never repeated,
    // as the file is gone either way.
    std::expected<void, int> close() noexcept;
    void reset() noexcept;

private:
    explicit SystemFile(std::intptr_t native) noexcept : native_(native) {}
    static constexpr std::intptr_t kNone = -1;  // -1 is also INVALID_HANDLE_VALUE
    std::intptr_t native_ = kNone;
};

// Sets the length of the file at `path` without opening it for the caller.
std::expected<void, int> truncate_path(const std::filesystem::path& path, std::uint64_t length);

// Creates one folder with `permissions` (before the umask; POSIX only).
std::expected<void, int> make_folder(const std::filesystem::path& path, std::uint32_t permissions);

}  // namespace kt::shell
