// The "path" command group: path texts with their POSIX meaning, and the
// folders that the path variables stand for.

#include <filesystem>
#include <optional>
#include <system_error>

#include "shell/app/app_handle.h"
#include "shell/app/common_arguments.h"
#include "shell/app/core/core_plugins_internal.h"
#include "shell/app/core/posix_path.h"
#include "shell/plugins/fs/path_variables.h"

namespace kt::shell {
namespace {

using TextAnswer = std::expected<std::string, std::string>;

// `fields` tells the argument reader which JSON keys fill which members. `ext` is declared with
// `defaulted`, unlike `path`, and an empty `ext` makes `path_basename` remove nothing.
struct BasenameArguments {
    std::string path;
    std::string ext;
    static constexpr auto fields() {
        return std::tuple{field("path", &BasenameArguments::path),
                          defaulted("ext", &BasenameArguments::ext)};
    }
};

// `join` and `resolve` both take the whole list, in the order the page sent it.
struct PathsArguments {
    std::vector<std::string> paths;
    static constexpr auto fields() { return std::tuple{field("paths", &PathsArguments::paths)}; }
};

struct DirectoryArguments {
    std::string directory;
    static constexpr auto fields() {
        return std::tuple{field("directory", &DirectoryArguments::directory)};
    }
};

// The `error_code` overload turns a failure into an error answer instead of an exception.
// `generic_string` gives "/" separators, as the POSIX path functions expect.
TextAnswer working_folder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) return std::unexpected("cannot read the working folder: " + error.message());
    return folder.generic_string();
}

class PathPlugin final : public Plugin {
public:
    // Commands are declared at construction, so `commands` is filled before `initialize` runs.
    PathPlugin() { declare_commands(); }

    std::string_view name() const override { return "path"; }

    std::expected<void, std::string> initialize(AppHandle& app, const Json&) override {
        // The same folders as the fs scope's path variables.
        variables_ = PathVariables::from_process(app.context().config.identifier);
        return {};
    }

    const CommandRegistry& commands() const override { return commands_; }

private:
    void declare_commands() {
        // Every command in this group is registered to run on the main thread.
        constexpr RunsOn kMain = RunsOn::main_thread;
        commands_
            .add<BasenameArguments>("basename", kMain,
                                    [](CommandContext&, BasenameArguments args) -> TextAnswer {
                                        return path_basename(args.path, args.ext);
                                    })
            .add<PathArguments>("dirname", kMain,
                                [](CommandContext&, PathArguments args) -> TextAnswer {
                                    return path_dirname(args.path);
                                })
            .add<PathArguments>("extname", kMain,
                                [](CommandContext&, PathArguments args) -> TextAnswer {
                                    return path_extname(args.path);
                                })
            .add<PathArguments>(
                "is_absolute", kMain,
                [](CommandContext&, PathArguments args) -> std::expected<bool, std::string> {
                    // The only command whose answer is a bool instead of a text.
                    return path_is_absolute(args.path);
                })
            .add<PathArguments>("normalize", kMain,
                                [](CommandContext&, PathArguments args) -> TextAnswer {
                                    return path_normalize(args.path);
                                })
            .add<PathsArguments>("join", kMain,
                                 [](CommandContext&, PathsArguments args) -> TextAnswer {
                                     return path_join(args.paths);
                                 })
            .add<PathsArguments>("resolve", kMain,
                                 [](CommandContext&, PathsArguments args) -> TextAnswer {
                                     // The working folder is read on every call, so a change of
                                     // the process's current folder between calls changes the
                                     // result; a read failure is passed back unchanged.
                                     auto folder = working_folder();
                                     if (!folder) return folder;
                                     return path_resolve(args.paths, *folder);
                                 })
            .add<DirectoryArguments>(
                "resolve_directory", kMain,
                [this](CommandContext&, DirectoryArguments args) -> TextAnswer {
                    return resolve_directory(args.directory);
                });
    }

    TextAnswer resolve_directory(const std::string& variable) const {
        // A call before `initialize` gets an error instead of a folder.
        if (!variables_) return std::unexpected(std::string("the path group is not initialised"));
        // Three outcomes: an error, an empty optional for a variable with no folder on this
        // system, or the folder.
        auto folder = variables_->folder(variable);
        if (!folder) return std::unexpected(folder.error());
        if (!*folder) {
            return std::unexpected("the folder `" + variable + "` is not defined on this system");
        }
        // The first dereference unwraps the expected, the second the optional.
        return **folder;
    }

    // Set once by initialize, before any command runs.
    std::optional<PathVariables> variables_;
    CommandRegistry commands_;
};

}  // namespace

// Each call builds a new plugin with its commands already declared.
std::unique_ptr<Plugin> make_path_plugin() {
    return std::make_unique<PathPlugin>();
}

}  // namespace kt::shell
