#pragma once

// A plugin: a named group of commands that the page calls as
// "plugin:<name>|<command>", with an optional script that every page gets.

#include <expected>
#include <string>
#include <string_view>

#include "shell/app/command_registry.h"
#include "shell/support/json.h"

namespace kt::shell {

class AppHandle;

class Plugin {
public:
    virtual ~Plugin() = default;

    virtual std::string_view name() const = 0;

    // Added to every page at document start, after the bridge script.
    virtual std::string_view page_script() const { return {}; }

    // Called once while the application is built, in plugin store order,
    // with the plugin's entry of the configuration's plugin settings (null
    // when it has none).  An error stops the build.
    virtual std::expected<void, std::string> initialize(AppHandle& app, const Json& settings) {
        (void)app;
        (void)settings;
        return {};
    }

    // The plugin's commands.  The bridge dispatches a call to them once the
    // capability table has admitted it; a name that is not declared is
    // refused with the shell's "not found" text.
    virtual const CommandRegistry& commands() const = 0;
};

}  // namespace kt::shell
