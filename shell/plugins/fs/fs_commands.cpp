#include "shell/plugins/fs/fs_commands.h"

#include <fcntl.h>

#include <map>

#include "shell/ipc/arguments.h"
#include "shell/plugins/fs/file_io.h"
#include "shell/plugins/fs/fs_arguments.h"
#include "shell/plugins/fs/open_files.h"

namespace kt::shell {
namespace {

namespace stdfs = std::filesystem;
using Prepared = std::expected<FsJob, std::string>;

struct Request {
    std::string_view command;
    const CallArguments& arguments;
    const FsScope& scope;
    ResourceTable& resources;
};

// A path argument, admitted by the scope.
std::expected<stdfs::path, std::string> scoped_path(const Request& request,
                                                    const ArgumentReader& args,
                                                    std::string_view key) {
    auto raw = args.required<std::string>(key);
    if (!raw) return std::unexpected(raw.error());
    return request.scope.check(*raw);
}

std::string no_such_handle(std::uint32_t rid) {
    return "no open file with resource id " + std::to_string(rid);
}

// Commands that carry data take it from the "data" argument, or from the
// call's byte payload together with the other arguments.
struct WithData {
    CallArguments arguments;
    std::optional<Bytes> payload_data;
};
std::expected<WithData, std::string> unpack(const CallArguments& arguments) {
    const Bytes* payload = std::get_if<Bytes>(&arguments);
    if (payload == nullptr) return WithData{std::get<Json>(arguments), std::nullopt};
    auto parts = split_byte_payload(*payload);
    if (!parts) return std::unexpected(parts.error());
    return WithData{std::move(parts->arguments), std::move(parts->data)};
}

std::expected<WriteOptions, std::string> write_options(const ArgumentReader& args,
                                                       std::string_view command) {
    auto options = OptionReader::of(args, command);
    if (!options) return std::unexpected(options.error());
    WriteOptions out;
    auto append = options->flag("append", false);
    auto create = options->flag("create", true);
    auto create_new = options->flag("createNew", false);
    auto mode = options->mode();
    for (const auto* failed : {&append, &create, &create_new}) {
        if (!*failed) return std::unexpected(failed->error());
    }
    if (!mode) return std::unexpected(mode.error());
    out.append = *append;
    out.create = *create;
    out.create_new = *create_new;
    out.mode = *mode;
    return out;
}

// ---- reading ---------------------------------------------------------------

// A command that runs one operation on its one `path`, once the path has
// passed the scope.
Prepared on_scoped_path(const Request& request,
                        FsResult (*operation)(const std::filesystem::path&)) {
    ArgumentReader args(request.arguments, request.command);
    auto path = scoped_path(request, args, "path");
    if (!path) return std::unexpected(path.error());
    return [path = std::move(*path), operation] { return operation(path); };
}

Prepared prepare_read_file(const Request& request) {
    return on_scoped_path(request, &read_file_bytes);
}

Prepared prepare_read_text_file(const Request& request) {
    return on_scoped_path(request, &read_file_text);
}

Prepared prepare_read_text_file_lines(const Request& request) {
    ArgumentReader args(request.arguments, request.command);
    auto path = scoped_path(request, args, "path");
    if (!path) return std::unexpected(path.error());
    return [path = std::move(*path), &resources = request.resources]() -> FsResult {
        auto fd = open_path(path, O_RDONLY);
        if (!fd) return std::unexpected(fd.error());
        return resources.add(std::make_shared<LineReader>(std::move(*fd)));
    };
}

Prepared prepare_read_text_file_lines_next(const Request& request) {
    ArgumentReader args(request.arguments, request.command);
    auto rid = args.required<std::uint32_t>("rid");
    if (!rid) return std::unexpected(rid.error());
    return [rid = *rid, &resources = request.resources]() -> FsResult {
        auto reader = resources.get<LineReader>(rid);
        if (!reader)
            return std::unexpected("no open line reader with resource id " + std::to_string(rid));
        auto line = reader->next_line();
        if (!line) return std::unexpected(line.error());
        if (!*line) return nullptr;
        return Json(std::move(**line));
    };
}

Prepared prepare_exists(const Request& request) {
    return on_scoped_path(request, &path_exists);
}

Prepared prepare_read_dir(const Request& request) {
    return on_scoped_path(request, &list_directory);
}

// ---- writing ---------------------------------------------------------------

// The bytes to write: the payload's, or the "data" argument, given as an
// array of bytes or as text.
enum class DataForm { bytes, text };
std::expected<Bytes, std::string> data_to_write(WithData& unpacked, const ArgumentReader& args,
                                                DataForm form) {
    if (unpacked.payload_data) return std::move(*unpacked.payload_data);
    if (form == DataForm::bytes) return args.required<Bytes>("data");
    auto text = args.required<std::string>("data");
    if (!text) return std::unexpected(text.error());
    return Bytes(text->begin(), text->end());
}

Prepared prepare_write_to_path(const Request& request, DataForm form) {
    auto unpacked = unpack(request.arguments);
    if (!unpacked) return std::unexpected(unpacked.error());
    ArgumentReader args(unpacked->arguments, request.command);
    auto path = scoped_path(request, args, "path");
    if (!path) return std::unexpected(path.error());
    auto data = data_to_write(*unpacked, args, form);
    if (!data) return std::unexpected(data.error());
    auto options = write_options(args, request.command);
    if (!options) return std::unexpected(options.error());
    return [path = std::move(*path), data = std::move(*data), options = *options] {
        return write_file_bytes(path, data, options);
    };
}

Prepared prepare_write_file(const Request& request) {
    return prepare_write_to_path(request, DataForm::bytes);
}

Prepared prepare_write_text_file(const Request& request) {
    return prepare_write_to_path(request, DataForm::text);
}

Prepared prepare_create(const Request& request) {
    ArgumentReader args(request.arguments, request.command);
    auto path = scoped_path(request, args, "path");
    if (!path) return std::unexpected(path.error());
    auto options = OptionReader::of(args, request.command);
    if (!options) return std::unexpected(options.error());
    auto mode = options->mode();
    if (!mode) return std::unexpected(mode.error());
    return [path = std::move(*path), mode = mode->value_or(0666),
            &resources = request.resources]() -> FsResult {
        auto fd = open_path(path, O_RDWR | O_CREAT | O_TRUNC, mode);
        if (!fd) return std::unexpected(fd.error());
        return resources.add(std::make_shared<OpenFile>(std::move(*fd)));
    };
}

Prepared prepare_write(const Request& request) {
    auto unpacked = unpack(request.arguments);
    if (!unpacked) return std::unexpected(unpacked.error());
    ArgumentReader args(unpacked->arguments, request.command);
    auto rid = args.required<std::uint32_t>("rid");
    if (!rid) return std::unexpected(rid.error());
    auto data = data_to_write(*unpacked, args, DataForm::bytes);
    if (!data) return std::unexpected(data.error());
    return [rid = *rid, data = std::move(*data), &resources = request.resources]() -> FsResult {
        auto file = resources.get<OpenFile>(rid);
        if (!file) return std::unexpected(no_such_handle(rid));
        auto written = file->write(data);
        if (!written) return std::unexpected(written.error());
        return *written;
    };
}

Prepared prepare_truncate(const Request& request) {
    ArgumentReader args(request.arguments, request.command);
    auto path = scoped_path(request, args, "path");
    if (!path) return std::unexpected(path.error());
    auto length = optional_length(args, "length", request.command);
    if (!length) return std::unexpected(length.error());
    return [path = std::move(*path), length = length->value_or(0)] {
        return truncate_file(path, length);
    };
}

Prepared prepare_ftruncate(const Request& request) {
    ArgumentReader args(request.arguments, request.command);
    auto rid = args.required<std::uint32_t>("rid");
    if (!rid) return std::unexpected(rid.error());
    auto length = optional_length(args, "length", request.command);
    if (!length) return std::unexpected(length.error());
    return
        [rid = *rid, length = length->value_or(0), &resources = request.resources]() -> FsResult {
            auto file = resources.get<OpenFile>(rid);
            if (!file) return std::unexpected(no_such_handle(rid));
            auto truncated = file->truncate(length);
            if (!truncated) return std::unexpected(truncated.error());
            return nullptr;
        };
}

Prepared prepare_mkdir(const Request& request) {
    ArgumentReader args(request.arguments, request.command);
    auto path = scoped_path(request, args, "path");
    if (!path) return std::unexpected(path.error());
    auto options = OptionReader::of(args, request.command);
    if (!options) return std::unexpected(options.error());
    auto recursive = options->flag("recursive", false);
    if (!recursive) return std::unexpected(recursive.error());
    auto mode = options->mode();
    if (!mode) return std::unexpected(mode.error());
    return [path = std::move(*path), recursive = *recursive, mode = *mode] {
        return make_directory(path, recursive, mode);
    };
}

Prepared prepare_remove(const Request& request) {
    ArgumentReader args(request.arguments, request.command);
    auto path = scoped_path(request, args, "path");
    if (!path) return std::unexpected(path.error());
    auto options = OptionReader::of(args, request.command);
    if (!options) return std::unexpected(options.error());
    auto recursive = options->flag("recursive", false);
    if (!recursive) return std::unexpected(recursive.error());
    return [path = std::move(*path), recursive = *recursive, scope = request.scope]() -> FsResult {
        if (recursive) {
            auto inside = scope.check_tree(path, std::nullopt);
            if (!inside) return std::unexpected(inside.error());
        }
        return remove_path(path, recursive);
    };
}

// A source and a target path, both admitted by the scope.
struct PathPair {
    stdfs::path from;
    stdfs::path to;
};
std::expected<PathPair, std::string> scoped_path_pair(const Request& request,
                                                      std::string_view from_key,
                                                      std::string_view to_key) {
    ArgumentReader args(request.arguments, request.command);
    auto from = scoped_path(request, args, from_key);
    if (!from) return std::unexpected(from.error());
    auto to = scoped_path(request, args, to_key);
    if (!to) return std::unexpected(to.error());
    return PathPair{std::move(*from), std::move(*to)};
}

Prepared prepare_rename(const Request& request) {
    auto paths = scoped_path_pair(request, "oldPath", "newPath");
    if (!paths) return std::unexpected(paths.error());
    return [paths = std::move(*paths), scope = request.scope]() -> FsResult {
        auto inside = scope.check_tree(paths.from, paths.to);
        if (!inside) return std::unexpected(inside.error());
        return rename_path(paths.from, paths.to);
    };
}

Prepared prepare_copy_file(const Request& request) {
    auto paths = scoped_path_pair(request, "fromPath", "toPath");
    if (!paths) return std::unexpected(paths.error());
    return [paths = std::move(*paths)] { return copy_file_to(paths.from, paths.to); };
}

using Preparer = Prepared (*)(const Request&);

const std::map<std::string_view, Preparer>& preparers() {
    static const std::map<std::string_view, Preparer> table{
        {"copy_file", prepare_copy_file},
        {"create", prepare_create},
        {"exists", prepare_exists},
        {"ftruncate", prepare_ftruncate},
        {"mkdir", prepare_mkdir},
        {"read_dir", prepare_read_dir},
        {"read_file", prepare_read_file},
        {"read_text_file", prepare_read_text_file},
        {"read_text_file_lines", prepare_read_text_file_lines},
        {"read_text_file_lines_next", prepare_read_text_file_lines_next},
        {"remove", prepare_remove},
        {"rename", prepare_rename},
        {"truncate", prepare_truncate},
        {"write", prepare_write},
        {"write_file", prepare_write_file},
        {"write_text_file", prepare_write_text_file},
    };
    return table;
}

}  // namespace

std::optional<std::expected<FsJob, std::string>> prepare_fs_command(std::string_view command,
                                                                    const CallArguments& arguments,
                                                                    const FsScope& scope,
                                                                    ResourceTable& resources) {
    auto found = preparers().find(command);
    if (found == preparers().end()) return std::nullopt;
    return found->second(Request{command, arguments, scope, resources});
}

}  // namespace kt::shell
