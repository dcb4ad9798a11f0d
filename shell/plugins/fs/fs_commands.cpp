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

Prepared prepare_write_file(const Request& request) {
    auto unpacked = unpack(request.arguments);
    if (!unpacked) return std::unexpected(unpacked.error());
    ArgumentReader args(unpacked->arguments, request.command);
    auto path = scoped_path(request, args, "path");
    if (!path) return std::unexpected(path.error());
    Bytes data;
    if (unpacked->payload_data) {
        data = std::move(*unpacked->payload_data);
    } else {
        auto given = args.required<Bytes>("data");
        if (!given) return std::unexpected(given.error());
        data = std::move(*given);
    }
    auto options = write_options(args, request.command);
    if (!options) return std::unexpected(options.error());
    return [path = std::move(*path), data = std::move(data), options = *options] {
        return write_file_bytes(path, data, options);
    };
}

Prepared prepare_write_text_file(const Request& request) {
    auto unpacked = unpack(request.arguments);
    if (!unpacked) return std::unexpected(unpacked.error());
    ArgumentReader args(unpacked->arguments, request.command);
    auto path = scoped_path(request, args, "path");
    if (!path) return std::unexpected(path.error());
    Bytes data;
    if (unpacked->payload_data) {
        data = std::move(*unpacked->payload_data);
    } else {
        auto text = args.required<std::string>("data");
        if (!text) return std::unexpected(text.error());
        data.assign(text->begin(), text->end());
    }
    auto options = write_options(args, request.command);
    if (!options) return std::unexpected(options.error());
    return [path = std::move(*path), data = std::move(data), options = *options] {
        return write_file_bytes(path, data, options);
    };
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
    Bytes data;
    if (unpacked->payload_data) {
        data = std::move(*unpacked->payload_data);
    } else {
        auto given = args.required<Bytes>("data");
        if (!given) return std::unexpected(given.error());
        data = std::move(*given);
    }
    return [rid = *rid, data = std::move(data), &resources = request.resources]() -> FsResult {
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

Prepared prepare_rename(const Request& request) {
    ArgumentReader args(request.arguments, request.command);
    auto from = scoped_path(request, args, "oldPath");
    if (!from) return std::unexpected(from.error());
    auto to = scoped_path(request, args, "newPath");
    if (!to) return std::unexpected(to.error());
    return [from = std::move(*from), to = std::move(*to), scope = request.scope]() -> FsResult {
        auto inside = scope.check_tree(from, to);
        if (!inside) return std::unexpected(inside.error());
        return rename_path(from, to);
    };
}

Prepared prepare_copy_file(const Request& request) {
    ArgumentReader args(request.arguments, request.command);
    auto from = scoped_path(request, args, "fromPath");
    if (!from) return std::unexpected(from.error());
    auto to = scoped_path(request, args, "toPath");
    if (!to) return std::unexpected(to.error());
    return [from = std::move(*from), to = std::move(*to)] { return copy_file_to(from, to); };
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
