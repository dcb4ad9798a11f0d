#include "shell/app/plugin_builder.h"

#include <array>

#include "shell/acl/call_check.h"

namespace kt::shell {
namespace {

class BuiltPlugin final : public Plugin {
public:
    BuiltPlugin(std::string name, std::string script, PluginBuilder::CommandHandler handler,
                PluginBuilder::SetupStep setup)
        : name_(std::move(name))
        , script_(std::move(script))
        , handler_(std::move(handler))
        , setup_(std::move(setup)) {}

    std::string_view name() const override { return name_; }
    std::string_view page_script() const override { return script_; }

    std::expected<void, std::string> initialize(AppHandle& app, const Json& settings) override {
        app_ = &app;
        if (setup_) return setup_(app, settings);
        return {};
    }

    bool handle(std::string_view command, CommandCall call) override {
        if (!handler_ || app_ == nullptr) return false;
        return handler_(*app_, command, std::move(call));
    }

private:
    std::string name_;
    std::string script_;
    PluginBuilder::CommandHandler handler_;
    PluginBuilder::SetupStep setup_;
    AppHandle* app_ = nullptr;
};

// The shell's core plugins, its channel plugin and the "core" namespace.
constexpr std::array<std::string_view, 11> kReservedNames{
    "core",      "path",  "event", "window", "webview",         "app",
    "resources", "image", "menu",  "tray",   kChannelPluginName};

}  // namespace

bool is_reserved_plugin_name(std::string_view name) {
    for (std::string_view reserved : kReservedNames) {
        if (name == reserved) return true;
    }
    return false;
}

std::expected<std::unique_ptr<Plugin>, std::string> PluginBuilder::build() && {
    if (is_reserved_plugin_name(name_)) {
        return std::unexpected("plugin name `" + name_ + "` is reserved by the shell");
    }
    return std::make_unique<BuiltPlugin>(std::move(name_), std::move(page_script_),
                                         std::move(handler_), std::move(setup_));
}

}  // namespace kt::shell
