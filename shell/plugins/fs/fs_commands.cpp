/*
 * Registers the fs commands, every one to run on the worker pool. Path commands first pass
 * `scope.check` and then call the matching operation in file_operations. create and
 * read_text_file_lines open a file, store it in the app's resource table, and answer with its
 * resource id. write, ftruncate and read_text_file_lines_next look that id up again. Several
 * lambdas capture `scope` by reference, so the scope must outlive the registered commands.
 */
#include "shell/plugins/fs/fs_commands.h"

#include "shell/app/app_handle.h"
#include "shell/plugins/fs/file_io.h"
#include "shell/plugins/fs/file_operations.h"
#include "shell/plugins/fs/fs_arguments.h"
#include "shell/plugins/fs/open_files.h"

namespace kt::shell {
namespace {

namespace stdfs = std::filesystem;

std::string no_such_handle(ResourceId rid) {
    return "no open file with resource id " + std::to_string(rid);
}

// ---- argument records --------------------------------------------------------

struct WriteFileOptions {
    // The defaults match those of WriteOptions, so a write without options creates a missing file
    // and replaces its content.
    bool append = false;
    bool create = true;
    bool create_new = false;
    std::optional<FileMode> mode;
    static constexpr auto fields() {
        return std::tuple{defaulted("append", &WriteFileOptions::append),
                          defaulted("create", &WriteFileOptions::create),
                          defaulted("createNew", &WriteFileOptions::create_new),
                          field("mode", &WriteFileOptions::mode)};
    }
    // Converts to the operation's options; an absent mode stays absent, so write_file_bytes uses
    // 0666.
    WriteOptions as_write_options() const {
        return {append, create, create_new,
                mode ? std::optional<std::uint32_t>(mode->bits) : std::optional<std::uint32_t>()};
    }
};

// Nests a command's options under the "options" key. Because that key is defaulted, a call without
// it gets the options' own defaults.
template <class Options>
struct WithOptions {
    Options options;
    static constexpr auto fields() {
        return std::tuple{defaulted("options", &WithOptions::options)};
    }
};

using WriteToPathArguments =
    DataArguments<PathArguments, WithOptions<WriteFileOptions>, DataForm::bytes>;
using WriteTextToPathArguments =
    DataArguments<PathArguments, WithOptions<WriteFileOptions>, DataForm::text>;
// A write to a handle takes no keys beyond the rid and the data.
struct NoOptions {
    static constexpr auto fields() { return std::tuple<>{}; }
};
using WriteToHandleArguments = DataArguments<RidArguments, NoOptions, DataForm::bytes>;

struct ModeOption {
    std::optional<FileMode> mode;
    static constexpr auto fields() { return std::tuple{field("mode", &ModeOption::mode)}; }
};
// With no mode given, the create command uses 0666.
struct CreateArguments {
    std::string path;
    ModeOption options;
    static constexpr auto fields() {
        return std::tuple{field("path", &CreateArguments::path),
                          defaulted("options", &CreateArguments::options)};
    }
};

struct MkdirOptions {
    bool recursive = false;
    std::optional<FileMode> mode;
    static constexpr auto fields() {
        return std::tuple{defaulted("recursive", &MkdirOptions::recursive),
                          field("mode", &MkdirOptions::mode)};
    }
};
struct MkdirArguments {
    std::string path;
    MkdirOptions options;
    static constexpr auto fields() {
        return std::tuple{field("path", &MkdirArguments::path),
                          defaulted("options", &MkdirArguments::options)};
    }
};

struct RemoveOptions {
    bool recursive = false;
    static constexpr auto fields() {
        return std::tuple{defaulted("recursive", &RemoveOptions::recursive)};
    }
};
struct RemoveArguments {
    std::string path;
    RemoveOptions options;
    static constexpr auto fields() {
        return std::tuple{field("path", &RemoveArguments::path),
                          defaulted("options", &RemoveArguments::options)};
    }
};

// The length is defaulted and FileLength starts at 0, so a truncate without a length empties the
// file.
struct TruncateArguments {
    std::string path;
    FileLength length;
    static constexpr auto fields() {
        return std::tuple{field("path", &TruncateArguments::path),
                          defaulted("length", &TruncateArguments::length)};
    }
};
// As with truncate, an omitted length cuts the open file to zero bytes.
struct FtruncateArguments {
    ResourceId rid = 0;
    FileLength length;
    static constexpr auto fields() {
        return std::tuple{field("rid", &FtruncateArguments::rid),
                          defaulted("length", &FtruncateArguments::length)};
    }
};

struct RenameArguments {
    std::string old_path;
    std::string new_path;
    static constexpr auto fields() {
        return std::tuple{field("oldPath", &RenameArguments::old_path),
                          field("newPath", &RenameArguments::new_path)};
    }
};
struct CopyFileArguments {
    std::string from_path;
    std::string to_path;
    static constexpr auto fields() {
        return std::tuple{field("fromPath", &CopyFileArguments::from_path),
                          field("toPath", &CopyFileArguments::to_path)};
    }
};

// ---- commands ----------------------------------------------------------------

// A command that runs one operation on its one `path`, once the path has
// passed the scope.
template <class Result>
auto on_scoped_path(const FsScope& scope, Result (*operation)(const stdfs::path&)) {
    // The operation receives the path that the scope admitted, not the page's raw text. Result is
    // whatever the operation returns, so the same wrapper serves read_file's byte vector and the
    // FsResult operations.
    return [&scope, operation](CommandContext&, PathArguments args) -> Result {
        auto path = scope.check(args.path);
        if (!path) return std::unexpected(path.error());
        return operation(*path);
    };
}

template <class Arguments>
auto write_to_path(const FsScope& scope) {
    return [&scope](CommandContext&, Arguments args) -> FsResult {
        auto path = scope.check(args.target.path);
        if (!path) return std::unexpected(path.error());
        // The outer `options` is the WithOptions wrapper; the inner one holds the WriteFileOptions
        // read from the "options" key.
        return write_file_bytes(*path, args.data, args.options.options.as_write_options());
    };
}

}  // namespace

void declare_fs_commands(CommandRegistry& commands, const FsScope& scope) {
    constexpr RunsOn kWorker = RunsOn::worker_pool;
    commands.add<PathArguments>("read_file", kWorker, on_scoped_path(scope, &read_file_bytes))
        .add<PathArguments>("read_text_file", kWorker, on_scoped_path(scope, &read_file_text))
        .add<PathArguments>("exists", kWorker, on_scoped_path(scope, &path_exists))
        .add<PathArguments>("read_dir", kWorker, on_scoped_path(scope, &list_directory))
        .add<WriteToPathArguments>("write_file", kWorker,
                                   write_to_path<WriteToPathArguments>(scope))
        .add<WriteTextToPathArguments>("write_text_file", kWorker,
                                       write_to_path<WriteTextToPathArguments>(scope));

    commands.add<PathArguments>(
        "read_text_file_lines", kWorker,
        [&scope](CommandContext& call, PathArguments args) -> FsResult {
            auto path = scope.check(args.path);
            if (!path) return std::unexpected(path.error());
            auto file = open_regular_file(*path, {.read = true});
            if (!file) return std::unexpected(file.error());
            // The LineReader takes the open file, and the reply is the id the resource table
            // assigns; later calls to read_text_file_lines_next use that id.
            return call.app.resources().add(std::make_shared<LineReader>(std::move(*file)));
        });

    commands.add<RidArguments>(
        "read_text_file_lines_next", kWorker,
        [](CommandContext& call, RidArguments args) -> FsResult {
            // An id that yields no line reader is reported with the id in the text.
            auto reader = call.app.resources().get<LineReader>(args.rid);
            if (!reader) {
                return std::unexpected("no open line reader with resource id " +
                                       std::to_string(args.rid));
            }
            auto line = reader->next_line();
            if (!line) return std::unexpected(line.error());
            // An empty optional means the file is exhausted, which the page receives as null.
            if (!*line) return nullptr;
            return Json(std::move(**line));
        });

    commands.add<CreateArguments>(
        "create", kWorker, [&scope](CommandContext& call, CreateArguments args) -> FsResult {
            auto path = scope.check(args.path);
            if (!path) return std::unexpected(path.error());
            // read, write and truncate together mean an existing file is opened and emptied, with
            // both reading and writing allowed. A created file gets the requested mode or 0666.
            std::uint32_t mode = args.options.mode ? args.options.mode->bits : 0666;
            auto file = open_regular_file(*path, {.read = true,
                                                  .write = true,
                                                  .truncate = true,
                                                  .create = true,
                                                  .permissions = mode});
            if (!file) return std::unexpected(file.error());
            return call.app.resources().add(std::make_shared<OpenFile>(std::move(*file)));
        });

    commands.add<WriteToHandleArguments>(
        "write", kWorker, [](CommandContext& call, WriteToHandleArguments args) -> FsResult {
            auto file = call.app.resources().get<OpenFile>(args.target.rid);
            if (!file) return std::unexpected(no_such_handle(args.target.rid));
            auto written = file->write(args.data);
            if (!written) return std::unexpected(written.error());
            // The reply is the value returned by the open file's write.
            return *written;
        });

    commands.add<TruncateArguments>("truncate", kWorker,
                                    [&scope](CommandContext&, TruncateArguments args) -> FsResult {
                                        auto path = scope.check(args.path);
                                        if (!path) return std::unexpected(path.error());
                                        return truncate_file(*path, args.length.bytes);
                                    });

    commands.add<FtruncateArguments>("ftruncate", kWorker,
                                     [](CommandContext& call, FtruncateArguments args) -> FsResult {
                                         auto file = call.app.resources().get<OpenFile>(args.rid);
                                         if (!file)
                                             return std::unexpected(no_such_handle(args.rid));
                                         auto truncated = file->truncate(args.length.bytes);
                                         if (!truncated) return std::unexpected(truncated.error());
                                         return nullptr;
                                     });

    commands.add<MkdirArguments>("mkdir", kWorker,
                                 [&scope](CommandContext&, MkdirArguments args) -> FsResult {
                                     auto path = scope.check(args.path);
                                     if (!path) return std::unexpected(path.error());
                                     std::optional<std::uint32_t> mode;
                                     // Only the bits are passed on; an absent mode lets
                                     // make_directory use 0777.
                                     if (args.options.mode) mode = args.options.mode->bits;
                                     return make_directory(*path, args.options.recursive, mode);
                                 });

    commands.add<RemoveArguments>("remove", kWorker,
                                  [&scope](CommandContext&, RemoveArguments args) -> FsResult {
                                      auto path = scope.check(args.path);
                                      if (!path) return std::unexpected(path.error());
                                      // Only a recursive removal reaches below the path, so only
                                      // it is also checked with check_tree.
                                      if (args.options.recursive) {
                                          auto inside = scope.check_tree(*path, std::nullopt);
                                          if (!inside) return std::unexpected(inside.error());
                                      }
                                      return remove_path(*path, args.options.recursive);
                                  });

    commands.add<RenameArguments>("rename", kWorker,
                                  [&scope](CommandContext&, RenameArguments args) -> FsResult {
                                      auto from = scope.check(args.old_path);
                                      if (!from) return std::unexpected(from.error());
                                      auto to = scope.check(args.new_path);
                                      if (!to) return std::unexpected(to.error());
                                      // Both paths have passed check individually; check_tree is
                                      // then applied to the pair before anything is moved.
                                      auto inside = scope.check_tree(*from, *to);
                                      if (!inside) return std::unexpected(inside.error());
                                      return rename_path(*from, *to);
                                  });

    commands.add<CopyFileArguments>("copy_file", kWorker,
                                    [&scope](CommandContext&, CopyFileArguments args) -> FsResult {
                                        auto from = scope.check(args.from_path);
                                        if (!from) return std::unexpected(from.error());
                                        auto to = scope.check(args.to_path);
                                        if (!to) return std::unexpected(to.error());
                                        // A copy touches only the two files themselves, so each
                                        // path passes check and no check_tree is made.
                                        return copy_file_to(*from, *to);
                                    });
}

}  // namespace kt::shell
