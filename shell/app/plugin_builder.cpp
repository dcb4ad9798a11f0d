/*
 * Turns a PluginBuilder's collected parts into a Plugin, refusing the names the shell keeps for
 * itself. The built plugin hands back what it was given: its name, its page script and its
 * commands, with its set-up step run as initialize. build() takes an rvalue builder and moves
 * every part out of it, so the builder is spent afterwards.
 */
#include "shell/app/plugin_builder.h"

#include <array>

#include "shell/acl/call_check.h"

namespace kt::shell {
namespace {

class BuiltPlugin final : public Plugin {
public:
    BuiltPlugin(std::string name, std::string script, CommandRegistry commands,
                PluginBuilder::SetupStep setup)
        : name_(std::move(name))
        , script_(std::move(script))
        , commands_(std::move(commands))
        , setup_(std::move(setup)) {}

    std::string_view name() const override { return name_; }
    std::string_view page_script() const override { return script_; }

    // With no set-up step, initialization succeeds and the settings are ignored.
    std::expected<void, std::string> initialize(AppHandle& app, const Json& settings) override {
        if (setup_) return setup_(app, settings);
        return {};
    }

    const CommandRegistry& commands() const override { return commands_; }

private:
    std::string name_;
    std::string script_;
    CommandRegistry commands_;
    PluginBuilder::SetupStep setup_;
};

// The shell's core plugins, its channel plugin and the "core" namespace.
constexpr std::array<std::string_view, 11> kReservedNames{
    "core",      "path",  "event", "window", "webview",         "app",
    "resources", "image", "menu",  "tray",   kChannelPluginName};

}  // namespace

// A linear scan over the eleven names. Matching is exact and case-sensitive, so "Window" is not
// reserved while "window" is.
bool is_reserved_plugin_name(std::string_view name) {
    for (std::string_view reserved : kReservedNames) {
        if (name == reserved) return true;
    }
    return false;
}

// The name check runs before anything is moved, so a refused builder still holds its parts.
std::expected<std::unique_ptr<Plugin>, std::string> PluginBuilder::build() && {
    if (is_reserved_plugin_name(name_)) {
        return std::unexpected("plugin name `" + name_ + "` is reserved by the shell");
    }
    return std::make_unique<BuiltPlugin>(std::move(name_), std::move(page_script_),
                                         std::move(commands_), std::move(setup_));
}

}  // namespace kt::shell
