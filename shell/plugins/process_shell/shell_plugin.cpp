/*
 * Defines the "shell" plugin, whose one command, "open", runs on the main thread and hands a path
 * to the application's launcher. initialize must succeed first: it turns the "open" member of the
 * settings into an OpenPolicy. Each open call is refused until that policy exists and admits the
 * path. A request that names a program in `with` is refused before the policy is asked.
 */
#include "shell/plugins/process_shell/shell_plugin.h"

#include <optional>

#include "shell/app/app_handle.h"
#include "shell/plugins/process_shell/open_policy.h"
#include "shell/plugins/process_shell/shell_page_script.h"

namespace kt::shell {
namespace {

// The arguments of "open". fields() maps each JSON member onto a struct member, and `with` may be
// absent.
struct OpenArguments {
    std::string path;
    std::optional<std::string> with;
    static constexpr auto fields() {
        return std::tuple{field("path", &OpenArguments::path), field("with", &OpenArguments::with)};
    }
};

class ShellPlugin final : public Plugin {
public:
    ShellPlugin() {
        commands_.add<OpenArguments>("open", RunsOn::main_thread,
                                     [this](CommandContext& call, OpenArguments args) {
                                         return open(call, std::move(args));
                                     });
    }

    std::string_view name() const override { return "shell"; }
    std::string_view page_script() const override { return shell_page_script(); }

    std::expected<void, std::string> initialize(AppHandle&, const Json& settings) override {
        if (!settings.is_null() && !settings.is_object()) {
            return std::unexpected("the settings of the shell plugin must be an object, not " +
                                   settings.dump());
        }
        // Null settings, and an object without "open", both reach from_setting as a null Json, so
        // the policy decides what having no setting means.
        const Json open_setting = settings.is_object() ? settings.value("open", Json()) : Json();
        auto policy = OpenPolicy::from_setting(open_setting);
        if (!policy) return std::unexpected(policy.error());
        policy_.emplace(std::move(*policy));
        return {};
    }

    const CommandRegistry& commands() const override { return commands_; }

private:
    std::expected<void, std::string> open(CommandContext& call, OpenArguments args) const {
        if (args.with) {
            return std::unexpected(std::string(
                "opening with a chosen program (`with`) is not supported: leave it out to open "
                "with the system's default program"));
        }
        // Reached when open is called before a successful initialize, or after initialize failed.
        if (!policy_) return std::unexpected(std::string("the shell plugin is not initialised"));
        auto admitted = policy_->check(args.path);
        if (!admitted) return admitted;
        auto launched = call.app.launcher().open(args.path);
        if (!launched) {
            return std::unexpected("failed to open " + args.path + ": " + launched.error());
        }
        return {};
    }

    std::optional<OpenPolicy> policy_;
    CommandRegistry commands_;
};

}  // namespace

std::unique_ptr<Plugin> make_shell_plugin() {
    return std::make_unique<ShellPlugin>();
}

}  // namespace kt::shell
