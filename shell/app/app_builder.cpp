/*
 * Collects plugins, an app command handler and a backend factory, then build() assembles the
 * Application in a fixed order. The backend is attached first, then core and channel plugins are
 * registered after the user plugins. The fixed web-view runtime setting is applied, and plugins
 * are initialized last.
 */
#include "shell/app/app_builder.h"

#include <algorithm>

#include "shell/app/core/core_plugins.h"
#include "shell/app/webview_runtime.h"
#include "shell/support/executable_folder.h"

namespace kt::shell {

AppBuilder::AppBuilder()
    : command_handler_([](CommandCall, AsyncRuntime&) { return false; })
    , backend_factory_([] { return create_platform_backend(); }) {}

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
    std::string_view name = plugin->name();
    // A later plugin with the same name replaces the earlier one and takes the last place in the
    // list.
    std::erase_if(plugins_, [&](const std::unique_ptr<Plugin>& p) { return p->name() == name; });
    plugins_.push_back(std::move(plugin));
    return *this;
}

AppBuilder& AppBuilder::command_handler(AppCommandHandler handler) {
    command_handler_ = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::backend(BackendFactory factory) {
    backend_factory_ = std::move(factory);
    return *this;
}

// Rvalue-qualified because plugins and the handler are moved out, so the builder must not be
// reused.
std::expected<std::unique_ptr<Application>, std::string> AppBuilder::build(AppContext context) && {
    auto app = std::make_unique<Application>(std::move(context), std::move(plugins_),
                                             std::move(command_handler_));

    auto backend = backend_factory_();
    if (!backend) return std::unexpected("cannot create the event loop: " + backend.error());
    app->attach_backend(std::move(*backend));

    for (auto& core : make_core_plugins()) app->register_plugin(std::move(core));
    app->register_plugin(make_channel_plugin());

    apply_fixed_webview_runtime(app->context().config.bundle, executable_folder);

    // An initialization error is returned as is and the partly built application is destroyed.
    if (auto initialized = app->initialize_plugins(); !initialized) {
        return std::unexpected(initialized.error());
    }
    return app;
}

}  // namespace kt::shell
