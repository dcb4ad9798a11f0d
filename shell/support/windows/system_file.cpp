/*
 * SystemFile on Windows: an owned HANDLE kept as an integer, opened by CreateFileW with every
 * sharing mode, then read, written, sized and cut through the handle calls. open turns the options
 * into access rights and a creation disposition, then checks regular_only and truncates once the
 * handle exists. Errors are GetLastError codes, besides the header's own two. Moves leave kNone
 * behind, which close and reset test before closing.
 */
#include "shell/support/system_file.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace kt::shell {

// The codes callers compare against: the GetLastError values for a missing and for an existing
// file.
const int kFileNotFoundError = ERROR_FILE_NOT_FOUND;
const int kFileAlreadyExistsError = ERROR_ALREADY_EXISTS;

namespace {

HANDLE handle_of(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

int last_error() {
    return static_cast<int>(::GetLastError());
}

// CreateFileW stops a path at its first NUL; such a path names another
// file, so it is refused.
bool has_nul(const std::filesystem::path& path) {
    return path.native().find(L'\0') != std::wstring::npos;
}

// create_new is checked first, so it wins when create is set too; with neither, a missing file
// fails with kFileNotFoundError.
DWORD disposition(const FileOpenOptions& options) {
    if (options.create_new) return CREATE_NEW;
    // Truncation happens after opening (set_length below), so that an
    // existing file keeps its attributes, which CREATE_ALWAYS and
    // TRUNCATE_EXISTING would reset.
    if (options.create) return OPEN_ALWAYS;
    return OPEN_EXISTING;
}

std::expected<void, int> set_length(HANDLE file, std::uint64_t length) {
    // EndOfFile is a signed 64-bit count, so a length above its maximum is refused before the
    // cast.
    if (length > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
        return std::unexpected(static_cast<int>(ERROR_INVALID_PARAMETER));
    }
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) {
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace

SystemFile::SystemFile(SystemFile&& other) noexcept
    : native_(std::exchange(other.native_, kNone)) {}

// The held handle is closed first; the source is left at kNone so that its destructor closes
// nothing.
SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
    if (this != &other) {
        reset();
        native_ = std::exchange(other.native_, kNone);
    }
    return *this;
}

SystemFile::operator bool() const noexcept {
    return native_ != kNone;
}

std::expected<SystemFile, int> SystemFile::open(const std::filesystem::path& path,
                                                const FileOpenOptions& options) {
    if (has_nul(path)) return std::unexpected(static_cast<int>(ERROR_INVALID_NAME));
    DWORD access = 0;
    if (options.read) access |= GENERIC_READ;
    // Appending asks for FILE_APPEND_DATA alone, so that every write goes
    // to the end whatever the file position.
    if (options.append) {
        // append wins over write when both are set.
        access |= FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
    } else if (options.write) {
        access |= GENERIC_WRITE;
    }
    // With neither read nor write asked, the file is still opened for reading.
    if (access == 0) access = GENERIC_READ;
    HANDLE file =
        ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, disposition(options), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    // From here the handle is owned, so each early return below closes it through the destructor.
    SystemFile opened(reinterpret_cast<std::intptr_t>(file));
    // Opening a pipe or a console does not wait here; `without_waiting`
    // needs nothing more.
    if (options.regular_only && !opened.regular_file_size()) {
        return std::unexpected(kNotARegularFileError);
    }
    // A create_new file is new and already empty; with create, a missing file is made by
    // OPEN_ALWAYS first, and cutting it is harmless.
    if (options.truncate && !options.create_new) {
        if (auto cut = set_length(file, 0); !cut) return std::unexpected(cut.error());
    }
    return opened;
}

std::expected<std::size_t, int> SystemFile::read_some(std::span<std::uint8_t> into) {
    // At most 1u << 30 bytes per call, so the count fits a DWORD; fewer bytes than asked may come
    // back.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handle_of(native_), into.data(), chunk, &got, nullptr)) {
        DWORD error = ::GetLastError();
        // The writing end of a pipe has closed: its end.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
        return std::unexpected(static_cast<int>(error));
    }
    return got;
}

std::expected<void, int> SystemFile::write_all(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle_of(native_), data.data(), chunk, &written, nullptr)) {
            return std::unexpected(last_error());
        }
        // Without this check a write that takes nothing would repeat forever.
        if (written == 0) return std::unexpected(kWriteMadeNoProgress);
        data = data.subspan(written);
    }
    return {};
}

std::expected<void, int> SystemFile::write_all(std::string_view text) {
    return write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<void, int> SystemFile::truncate(std::uint64_t length) {
    return set_length(handle_of(native_), length);
}

std::optional<std::uint64_t> SystemFile::regular_file_size() const {
    HANDLE file = handle_of(native_);
    // Pipes, consoles and other handles that are not on disk are no regular files; among disk
    // handles, folders are excluded below.
    if (::GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) ||
        info.Directory) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
}

std::expected<void, int> SystemFile::close() noexcept {
    if (native_ == kNone) return {};
    // The handle is set to kNone before CloseHandle runs, so even a failed close is never followed
    // by a second one.
    if (!::CloseHandle(handle_of(std::exchange(native_, kNone)))) {
        return std::unexpected(last_error());
    }
    return {};
}

void SystemFile::reset() noexcept {
    if (native_ != kNone) ::CloseHandle(handle_of(std::exchange(native_, kNone)));
}

std::expected<void, int> truncate_path(const std::filesystem::path& path, std::uint64_t length) {
    // Without create the file must already exist; it is closed when `file` goes out of scope.
    auto file = SystemFile::open(path, {.write = true});
    if (!file) return std::unexpected(file.error());
    return file->truncate(length);
}

std::expected<void, int> make_folder(const std::filesystem::path& path,
                                     std::uint32_t /*permissions*/) {
    // permissions is not used here; only the last folder of the path is made, and one that exists
    // fails with kFileAlreadyExistsError.
    if (has_nul(path)) return std::unexpected(static_cast<int>(ERROR_INVALID_NAME));
    if (!::CreateDirectoryW(path.c_str(), nullptr)) return std::unexpected(last_error());
    return {};
}

}  // namespace kt::shell
