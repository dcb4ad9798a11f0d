#include "shell/plugins/process_shell/shell_plugin.h"

#include <optional>

#include "shell/app/app_handle.h"
#include "shell/ipc/arguments.h"
#include "shell/plugins/process_shell/open_policy.h"
#include "shell/plugins/process_shell/shell_page_script.h"

namespace kt::shell {
namespace {

class ShellPlugin final : public Plugin {
public:
    std::string_view name() const override { return "shell"; }
    std::string_view page_script() const override { return shell_page_script(); }

    std::expected<void, std::string> initialize(AppHandle& app, const Json& settings) override {
        if (!settings.is_null() && !settings.is_object()) {
            return std::unexpected("the settings of the shell plugin must be an object, not " +
                                   settings.dump());
        }
        const Json open_setting = settings.is_object() ? settings.value("open", Json()) : Json();
        auto policy = OpenPolicy::from_setting(open_setting);
        if (!policy) return std::unexpected(policy.error());
        policy_.emplace(std::move(*policy));
        app_ = &app;
        return {};
    }

    bool handle(std::string_view command, CommandCall call) override {
        if (app_ == nullptr || command != "open") return false;
        call.reply_channel.settle_with(open(call.arguments));
        return true;
    }

private:
    std::expected<void, std::string> open(const CallArguments& arguments) {
        ArgumentReader args(arguments, "open");
        auto path = args.required<std::string>("path");
        if (!path) return std::unexpected(path.error());
        auto with = args.optional<std::string>("with");
        if (!with) return std::unexpected(with.error());
        if (*with) {
            return std::unexpected(std::string(
                "opening with a chosen program (`with`) is not supported: leave it out to open "
                "with the system's default program"));
        }
        auto admitted = policy_->check(*path);
        if (!admitted) return admitted;
        auto launched = app_->launcher().open(*path);
        if (!launched) return std::unexpected("failed to open " + *path + ": " + launched.error());
        return {};
    }

    AppHandle* app_ = nullptr;
    std::optional<OpenPolicy> policy_;
};

}  // namespace

std::unique_ptr<Plugin> make_shell_plugin() {
    return std::make_unique<ShellPlugin>();
}

}  // namespace kt::shell
