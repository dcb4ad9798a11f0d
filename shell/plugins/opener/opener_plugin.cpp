/*
 * Builds the "opener" plugin with three commands. open_url checks a URL against the global scope
 * read at initialisation, then hands it to the launcher. reveal_item_in_dir normalises and checks
 * the paths on a worker, then posts the file-manager calls to the main thread. open_path always
 * refuses. The page script is offered only when clicks on links are to be handled.
 */
#include "shell/plugins/opener/opener_plugin.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "shell/app/app_handle.h"
#include "shell/plugins/opener/opener_page_script.h"
#include "shell/plugins/opener/opener_url_scope.h"

namespace kt::shell {
namespace {

constexpr std::string_view kPluginName = "opener";

struct OpenUrlArguments {
    std::string url;
    std::optional<std::string> with;
    static constexpr auto fields() {
        return std::tuple{field("url", &OpenUrlArguments::url),
                          field("with", &OpenUrlArguments::with)};
    }
};

// The items of a reveal_item_in_dir call: `paths`, then `path`.
struct RevealArguments {
    // Both keys may be given; the items of `paths` come first and `path` is appended after them.
    std::optional<std::vector<std::string>> paths;
    std::optional<std::string> path;
    static constexpr auto fields() {
        return std::tuple{field("paths", &RevealArguments::paths),
                          field("path", &RevealArguments::path)};
    }
};

// Each item absolute, lexically normalised.
std::expected<std::vector<std::filesystem::path>, std::string> reveal_paths(
    RevealArguments args, std::string_view command) {
    const ArgumentSite site{command, "paths"};
    std::vector<std::string> given = std::move(args.paths).value_or(std::vector<std::string>{});
    if (args.path) given.push_back(std::move(*args.path));
    // Neither key, or an empty `paths` with no `path`, is an error.
    if (given.empty()) return std::unexpected(site.error("give `paths` (a list) or `path`"));
    std::vector<std::filesystem::path> paths;
    for (const std::string& text : given) {
        // A text with a NUL byte is refused before it becomes a path.
        if (text.find('\0') != std::string::npos) {
            return std::unexpected(site.error("a path holds a NUL byte"));
        }
        std::filesystem::path path(text);
        if (!path.is_absolute()) {
            return std::unexpected(site.error("`" + text + "` is not an absolute path"));
        }
        path = path.lexically_normal();
        // A trailing separator leaves an empty filename, so "/tmp/dir/" becomes "/tmp/dir", and
        // "/a/b/.." normalises to "/a/" and then to "/a". The root "/" is kept as it is.
        if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
        paths.push_back(std::move(path));
    }
    return paths;
}

// Whether the items exist is asked on a worker; the file manager is asked
// on the main thread.
void reveal(CommandContext& call, RevealArguments args, ReplyChannel reply) {
    auto paths = reveal_paths(std::move(args), call.command);
    if (!paths) return reply.reject(paths.error());
    for (const std::filesystem::path& path : *paths) {
        std::error_code error;
        // Every item is checked before anything is revealed, so one missing item rejects the whole
        // call. The error_code form does not throw; a filesystem error is reported by its own
        // message, and a clean false by "it does not exist".
        if (!std::filesystem::exists(path, error)) {
            return reply.reject("cannot reveal `" + path.string() + "`: " +
                                (error ? error.message() : std::string("it does not exist")));
        }
    }
    AppHandle& app = call.app;
    // The lambda captures the application by reference and moves the reply in; it is mutable so
    // the reply can be resolved or rejected.
    app.main_thread().post([&app, paths = std::move(*paths), reply = std::move(reply)]() mutable {
        for (const std::filesystem::path& path : paths) {
            auto revealed = app.launcher().reveal_item(path.string());
            // Stops at the first failure; items before it have already been revealed.
            if (!revealed) {
                return reply.reject("failed to reveal `" + path.string() +
                                    "`: " + revealed.error());
            }
        }
        // Success resolves with null.
        reply.resolve(nullptr);
    });
}

class OpenerPlugin final : public Plugin {
public:
    // open_url is bound through a lambda on this because it reads the member scope_.
    explicit OpenerPlugin(bool open_links_on_click) : open_links_on_click_(open_links_on_click) {
        commands_
            .add<OpenUrlArguments>("open_url", RunsOn::main_thread,
                                   [this](CommandContext& call, OpenUrlArguments args) {
                                       return open_url(call, std::move(args));
                                   })
            .add<RevealArguments>("reveal_item_in_dir", RunsOn::worker_pool, &reveal)
            .add<NoArguments>("open_path", RunsOn::main_thread,
                              [](CommandContext&, NoArguments) -> std::expected<void, std::string> {
                                  // The command is registered only so that a call gets this
                                  // explanation.
                                  return std::unexpected(std::string(
                                      "open_path is not available: opening files with their "
                                      "default program is not granted to this application's "
                                      "pages"));
                              });
    }

    std::string_view name() const override { return kPluginName; }
    std::string_view page_script() const override {
        // An empty script when link clicks are not to be handled.
        return open_links_on_click_ ? opener_page_script() : std::string_view();
    }

    std::expected<void, std::string> initialize(AppHandle& app, const Json& settings) override {
        // Null settings are accepted, and so is any object, whose contents are not read here.
        if (!settings.is_null() && !settings.is_object()) {
            return std::unexpected("the settings of the opener plugin must be an object, not " +
                                   settings.dump());
        }
        // An error in the scope fails initialisation; a scope that is simply absent becomes an
        // empty one.
        auto scope = app.context().capability_table.global_scope<UrlScopeEntry>(kPluginName);
        if (!scope) return std::unexpected("the opener scope: " + scope.error());
        // Without a scope no URL is opened.
        scope_ = scope->value_or(UrlScope{});
        return {};
    }

    const CommandRegistry& commands() const override { return commands_; }

private:
    std::expected<void, std::string> open_url(CommandContext& call, OpenUrlArguments args) const {
        // `with` is refused before the scope is consulted, whatever the URL.
        if (args.with) {
            return std::unexpected(std::string(
                "opening with a chosen program (`with`) is not supported: leave it out to open "
                "with the system's default handler"));
        }
        // The refusal from the scope check is returned as it stands.
        auto admitted = check_opener_url(scope_, args.url);
        if (!admitted) return admitted;
        auto launched = call.app.launcher().open(args.url);
        if (!launched) {
            return std::unexpected("failed to open " + args.url + ": " + launched.error());
        }
        return {};
    }

    bool open_links_on_click_;
    UrlScope scope_;
    CommandRegistry commands_;
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin(bool open_links_on_click) {
    return std::make_unique<OpenerPlugin>(open_links_on_click);
}

}  // namespace kt::shell
