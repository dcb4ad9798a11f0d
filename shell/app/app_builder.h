#pragma once

// Putting an application together: its plugins, its command handler, and
// at build time its context and platform back end.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app/application.h"
#include "shell/app/plugin.h"
#include "shell/context/app_context.h"
#include "shell/ipc/app_command_handler.h"
#include "shell/platform/backend.h"

namespace kt::shell {

using BackendFactory = std::function<std::expected<std::unique_ptr<Backend>, std::string>()>;

class AppBuilder {
public:
    // The shell's defaults: no plugins, a command handler that handles
    // nothing, and the platform's own back end.
    AppBuilder();

    // Removes every plugin of the same name, then appends this one.
    AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
    // Replaces the command handler; the one held before is released.
    AppBuilder& command_handler(AppCommandHandler handler);
    AppBuilder& backend(BackendFactory factory);

    const std::vector<std::unique_ptr<Plugin>>& plugins() const noexcept { return plugins_; }

    // Builds the application on the calling (main) thread:
    //  1. the application from the context, the plugins and the command handler;
    //  2. the platform back end (event loop, windows);
    //  3. the shell's core plugins, then its channel plugin;
    //  4. the fixed web-view run time, where one is configured;
    //  5. every plugin initialised in store order with its settings.
    // The first failure ends the build with its description.
    std::expected<std::unique_ptr<Application>, std::string> build(AppContext context) &&;

private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
    AppCommandHandler command_handler_;
    BackendFactory backend_factory_;
};

}  // namespace kt::shell
