#include "shell/plugins/opener/opener_plugin.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "shell/app/app_handle.h"
#include "shell/ipc/arguments.h"
#include "shell/plugins/opener/opener_page_script.h"
#include "shell/plugins/opener/url_scope.h"

namespace kt::shell {
namespace {

constexpr std::string_view kPluginName = "opener";

std::string argument_error(std::string_view key, std::string_view command, std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(cause);
}

// The paths of a reveal_item_in_dir call: `paths`, then `path`; each
// absolute, lexically normalised.
std::expected<std::vector<std::filesystem::path>, std::string> reveal_paths(
    const CallArguments& arguments) {
    constexpr std::string_view command = "reveal_item_in_dir";
    ArgumentReader args(arguments, command);
    auto many = args.optional<std::vector<std::string>>("paths");
    if (!many) return std::unexpected(many.error());
    auto one = args.optional<std::string>("path");
    if (!one) return std::unexpected(one.error());
    std::vector<std::string> given = many->value_or(std::vector<std::string>{});
    if (*one) given.push_back(**one);
    if (given.empty()) {
        return std::unexpected(argument_error("paths", command, "give `paths` (a list) or `path`"));
    }
    std::vector<std::filesystem::path> paths;
    for (const std::string& text : given) {
        if (text.find('\0') != std::string::npos) {
            return std::unexpected(argument_error("paths", command, "a path holds a NUL byte"));
        }
        std::filesystem::path path(text);
        if (!path.is_absolute()) {
            return std::unexpected(
                argument_error("paths", command, "`" + text + "` is not an absolute path"));
        }
        path = path.lexically_normal();
        if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
        paths.push_back(std::move(path));
    }
    return paths;
}

class OpenerPlugin final : public Plugin {
public:
    explicit OpenerPlugin(bool open_links_on_click) : open_links_on_click_(open_links_on_click) {}

    std::string_view name() const override { return kPluginName; }
    std::string_view page_script() const override {
        return open_links_on_click_ ? opener_page_script() : std::string_view();
    }

    std::expected<void, std::string> initialize(AppHandle& app, const Json& settings) override {
        if (!settings.is_null() && !settings.is_object()) {
            return std::unexpected("the settings of the opener plugin must be an object, not " +
                                   settings.dump());
        }
        auto scope = app.context().capability_table.global_scope<UrlScopeEntry>(kPluginName);
        if (!scope) return std::unexpected("the opener scope: " + scope.error());
        // Without a scope no URL is opened.
        scope_ = scope->value_or(UrlScope{});
        app_ = &app;
        return {};
    }

    bool handle(std::string_view command, CommandCall call) override {
        if (app_ == nullptr) return false;
        if (command == "open_url") {
            call.reply_channel.settle_with(open_url(call.arguments));
            return true;
        }
        if (command == "reveal_item_in_dir") {
            reveal(std::move(call));
            return true;
        }
        if (command == "open_path") {
            call.reply_channel.reject(
                "open_path is not available: opening files with their default program is not "
                "granted to this application's pages");
            return true;
        }
        return false;
    }

private:
    std::expected<void, std::string> open_url(const CallArguments& arguments) {
        ArgumentReader args(arguments, "open_url");
        auto url = args.required<std::string>("url");
        if (!url) return std::unexpected(url.error());
        auto with = args.optional<std::string>("with");
        if (!with) return std::unexpected(with.error());
        if (*with) {
            return std::unexpected(std::string(
                "opening with a chosen program (`with`) is not supported: leave it out to open "
                "with the system's default handler"));
        }
        auto admitted = check_opener_url(scope_, *url);
        if (!admitted) return admitted;
        auto launched = app_->launcher().open(*url);
        if (!launched) return std::unexpected("failed to open " + *url + ": " + launched.error());
        return {};
    }

    // Whether the items exist is asked on a worker; the file manager is
    // asked on the main thread.
    void reveal(CommandCall call) {
        auto paths = reveal_paths(call.arguments);
        if (!paths) {
            call.reply_channel.reject(paths.error());
            return;
        }
        app_->runtime().spawn([app = app_, paths = std::move(*paths),
                               reply = std::move(call.reply_channel)]() mutable {
            for (const std::filesystem::path& path : paths) {
                std::error_code error;
                if (!std::filesystem::exists(path, error)) {
                    reply.reject("cannot reveal `" + path.string() + "`: " +
                                 (error ? error.message() : std::string("it does not exist")));
                    return;
                }
            }
            app->main_thread().post(
                [app, paths = std::move(paths), reply = std::move(reply)]() mutable {
                    for (const std::filesystem::path& path : paths) {
                        auto revealed = app->launcher().reveal_item(path.string());
                        if (!revealed) {
                            reply.reject("failed to reveal `" + path.string() +
                                         "`: " + revealed.error());
                            return;
                        }
                    }
                    reply.resolve(nullptr);
                });
        });
    }

    bool open_links_on_click_;
    AppHandle* app_ = nullptr;
    UrlScope scope_;
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin(bool open_links_on_click) {
    return std::make_unique<OpenerPlugin>(open_links_on_click);
}

}  // namespace kt::shell
