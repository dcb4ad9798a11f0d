#pragma once

// Builds a plugin from its parts: a name, an optional page script, its
// commands and an optional set-up step.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/app/plugin.h"

namespace kt::shell {

class PluginBuilder {
public:
    using SetupStep = std::function<std::expected<void, std::string>(AppHandle&, const Json&)>;

    explicit PluginBuilder(std::string name) : name_(std::move(name)) {}

    PluginBuilder& page_script(std::string script) {
        page_script_ = std::move(script);
        return *this;
    }
    PluginBuilder& commands(CommandRegistry commands) {
        commands_ = std::move(commands);
        return *this;
    }
    PluginBuilder& setup(SetupStep step) {
        setup_ = std::move(step);
        return *this;
    }

    // Fails only for a name that the shell reserves for itself.
    std::expected<std::unique_ptr<Plugin>, std::string> build() &&;

private:
    std::string name_;
    std::string page_script_;
    CommandRegistry commands_;
    SetupStep setup_;
};

// Names that the shell keeps for its own plugins.
bool is_reserved_plugin_name(std::string_view name);

}  // namespace kt::shell
