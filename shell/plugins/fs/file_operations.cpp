/*
 * Blocking bodies of the path-based fs commands, built on std::filesystem and SystemFile. Reads go
 * through open_regular_file and read_to_end, so the regular-file rule and kMaxFileReadBytes apply.
 * On success, exists answers a boolean, read_dir the entry list and read_text_file the text.
 * read_file_bytes answers the raw bytes, and the writing, creating, removing, renaming and copying
 * operations answer null. Failures are texts that name the path or paths involved.
 */
#include "shell/plugins/fs/file_operations.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <vector>

#include "shell/plugins/fs/file_io.h"
#include "shell/support/system_file.h"

namespace kt::shell {
namespace {

namespace stdfs = std::filesystem;

// For std::error_code failures from std::filesystem; file_error serves the int codes of SystemFile
// and make_folder.
std::string with_path(std::string_view what, const stdfs::path& path, const std::error_code& ec) {
    return std::string(what) + " `" + path_text(path) + "`: " + ec.message();
}

std::expected<std::vector<std::uint8_t>, std::string> read_whole(const stdfs::path& path) {
    auto file = open_regular_file(path, {.read = true});
    if (!file) return std::unexpected(file.error());
    auto data = read_to_end(*file);
    // The error from read_to_end does not name the file, so the path is added here; an open error
    // already names it.
    if (!data) return std::unexpected("failed to read `" + path_text(path) + "`: " + data.error());
    return data;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_file_bytes(const stdfs::path& path) {
    return read_whole(path);
}

FsResult read_file_text(const stdfs::path& path) {
    auto data = read_whole(path);
    if (!data) return std::unexpected(data.error());
    // The bytes become the JSON text unchanged.
    return Json(std::string(data->begin(), data->end()));
}

FsResult write_file_bytes(const stdfs::path& path, std::span<const std::uint8_t> data,
                          const WriteOptions& options) {
    // append and truncate are never both set: appending keeps the content, any other write
    // replaces it. A created file gets 0666 unless a mode was given.
    auto file = open_regular_file(path, {.write = true,
                                         .append = options.append,
                                         .truncate = !options.append,
                                         .create = options.create,
                                         .create_new = options.create_new,
                                         .permissions = options.mode.value_or(0666)});
    if (!file) return std::unexpected(file.error());
    auto written = write_all(*file, data);
    if (!written) {
        return std::unexpected("failed to write `" + path_text(path) + "`: " + written.error());
    }
    return nullptr;
}

FsResult truncate_file(const stdfs::path& path, std::uint64_t length) {
    // Lengths above the largest signed 64-bit value are refused before the file is opened.
    if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected("failed to truncate `" + path_text(path) +
                               "`: the length is too large");
    }
    auto file = open_regular_file(path, {.write = true});
    if (!file) return std::unexpected(file.error());
    if (auto cut = file->truncate(length); !cut) {
        return std::unexpected(file_error("failed to truncate", path, cut.error()));
    }
    return nullptr;
}

FsResult path_exists(const stdfs::path& path) {
    std::error_code ec;
    bool found = stdfs::exists(path, ec);
    // A missing path is the answer false, not an error. Other failures, such as a refused
    // permission, are reported.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        return std::unexpected(with_path("failed to look for", path, ec));
    }
    return found;
}

FsResult make_directory(const stdfs::path& path, bool recursive,
                        std::optional<std::uint32_t> mode) {
    const std::uint32_t permissions = mode.value_or(0777);
    if (!recursive) {
        if (auto made = make_folder(path, permissions); !made) {
            return std::unexpected(file_error("failed to create the folder", path, made.error()));
        }
        return nullptr;
    }
    // Each missing folder from the top down, all with the same permissions.
    std::vector<stdfs::path> missing;
    std::error_code ec;
    // Walks upward until an existing folder is found. For example, with only `a` present, `a/b/c`
    // collects [a/b/c, a/b], and the loop below makes a/b and then a/b/c. The break stops at a
    // root, whose parent is itself.
    for (stdfs::path at = path; !at.empty() && !stdfs::exists(at, ec); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        auto made = make_folder(*it, permissions);
        // "Already exists" is tolerated, so a folder that appears between the walk and its
        // creation is no error.
        if (!made && made.error() != kFileAlreadyExistsError) {
            return std::unexpected(file_error("failed to create the folder", *it, made.error()));
        }
    }
    // Needed when nothing was missing but the path is not a folder. For example, if `path` is an
    // existing regular file, `missing` stays empty and only this check reports it.
    if (!stdfs::is_directory(path, ec)) {
        return std::unexpected(
            file_error("failed to create the folder", path, kFileAlreadyExistsError));
    }
    return nullptr;
}

FsResult remove_path(const stdfs::path& path, bool recursive) {
    std::error_code ec;
    // symlink_status does not follow the link, so a dangling link still counts as present and can
    // be removed. A missing path is reported as not found rather than passed silently.
    if (!stdfs::exists(stdfs::symlink_status(path, ec))) {
        return std::unexpected(file_error("failed to remove", path, kFileNotFoundError));
    }
    if (recursive) {
        stdfs::remove_all(path, ec);
    } else {
        stdfs::remove(path, ec);
    }
    if (ec) return std::unexpected(with_path("failed to remove", path, ec));
    return nullptr;
}

FsResult rename_path(const stdfs::path& from, const stdfs::path& to) {
    std::error_code ec;
    stdfs::rename(from, to, ec);
    if (ec) {
        return std::unexpected("failed to rename `" + path_text(from) + "` to `" + path_text(to) +
                               "`: " + ec.message());
    }
    return nullptr;
}

FsResult copy_file_to(const stdfs::path& from, const stdfs::path& to) {
    auto failed = [&](std::string_view why) -> FsResult {
        return std::unexpected("failed to copy `" + path_text(from) + "` to `" + path_text(to) +
                               "`: " + std::string(why));
    };
    auto cannot_open = [&](int error, const stdfs::path& which) {
        // For a non-regular file the text names which of the two paths it was, for example
        // "`/dev/tty` is not a regular file".
        if (error != kNotARegularFileError) return failed(describe_file_error(error));
        return failed("`" + path_text(which) + "` is " + describe_file_error(error));
    };
    auto source = SystemFile::open(from, {.read = true, .regular_only = true});
    if (!source) return cannot_open(source.error(), from);
    std::error_code ec;
    // status follows links, so the copy takes the permissions of the file the source link points
    // to.
    const stdfs::perms permissions = stdfs::status(from, ec).permissions();
    if (ec) return failed(ec.message());
    // Cut to length only once it is known to be another regular file.
    auto target = SystemFile::open(
        to, {.write = true,
             .create = true,
             .permissions = static_cast<std::uint32_t>(permissions & stdfs::perms::mask),
             .regular_only = true});
    if (!target) return cannot_open(target.error(), to);
    // This comparison happens after both files are open and before the truncate below, so copying
    // a file onto itself never empties it.
    if (stdfs::equivalent(from, to, ec)) return failed("they are the same file");
    if (ec) return failed(ec.message());
    if (auto cut = target->truncate(0); !cut) return failed(describe_file_error(cut.error()));

    // A fixed 256 KiB chunk keeps memory use the same for any file size; the copy has no read
    // limit.
    std::vector<std::uint8_t> buffer(256 * 1024);
    while (true) {
        auto got = source->read_some(buffer);
        if (!got) return failed(describe_file_error(got.error()));
        if (*got == 0) break;
        auto written = write_all(*target, std::span(buffer).first(*got));
        if (!written) return failed(written.error());
    }
    // The copy has the source's permissions, whatever the umask took away.
    stdfs::permissions(to, permissions, ec);
    if (ec) return failed(ec.message());
    return nullptr;
}

FsResult list_directory(const stdfs::path& path) {
    std::error_code ec;
    stdfs::directory_iterator it(path, ec);
    if (ec) return std::unexpected(with_path("failed to read the folder", path, ec));
    std::vector<Json> entries;
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        const stdfs::directory_entry& entry = *it;
        std::error_code kind_error;
        // Errors from these kind queries are not reported; a query that fails reads as false.
        const bool is_symlink = entry.is_symlink(kind_error);
        // The kind of what a link points to; false for a dangling one.
        const bool is_directory = entry.is_directory(kind_error);
        const bool is_file = entry.is_regular_file(kind_error);
        entries.push_back(Json{{"name", path_text(entry.path().filename())},
                               {"isDirectory", is_directory},
                               {"isFile", is_file},
                               {"isSymlink", is_symlink}});
    }
    // An error while advancing the directory walk is reported after the loop, and no partial list
    // is returned.
    if (ec) return std::unexpected(with_path("failed to read the folder", path, ec));
    // Names are compared byte by byte as UTF-8, so "B" sorts before "a".
    std::sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
        return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
    });
    return Json(std::move(entries));
}

}  // namespace kt::shell
