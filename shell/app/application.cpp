/*
 * Implements the application that AppBuilder puts together: the builder's private steps attach the
 * back end, which creates the bridge; register plugins; and initialise each plugin with its
 * settings. run_until_exit then starts the back end's event loop and creates the windows once the
 * loop is ready. Each window's page session sends page messages to the bridge and gets, for each
 * document, the bridge script followed by the plugins' page scripts. When a web view commits a new
 * document, the event hub drops that web view's listeners and queued events.
 */
#include "shell/app/application.h"

#include "shell/app/document_watch.h"
#include "shell/app/page_address.h"
#include "shell/ipc/bridge_script.h"
#include "shell/support/build_mode.h"
#include "shell/support/fatal.h"

namespace kt::shell {

Application::Application(AppContext context, std::vector<std::unique_ptr<Plugin>> plugins,
                         AppCommandHandler command_handler)
    : context_(std::move(context))
    , plugins_(std::move(plugins))
    , command_handler_(std::move(command_handler)) {}

Application::~Application() {
    // This runs before any member is destroyed, so the tasks the run time waits for still find the
    // back end, the plugins and the context.
    runtime_.reset();
}

// Must come before create_windows and run_until_exit, which use backend_ and bridge_. The bridge's
// plugin lookup calls find_plugin on each call, so it also sees plugins registered after this.
void Application::attach_backend(std::unique_ptr<Backend> backend) {
    backend_ = std::move(backend);
    // Without a page base the application has no local pages: every
    // caller is then remote, and the window creation reports the reason.
    auto base = app_page_base(context_.config.build, is_development_build());
    std::optional<Url> page_base;
    if (base) page_base = std::move(*base);
    bridge_ = std::make_unique<Bridge>(
        *this, std::move(page_base), [this](std::string_view name) { return find_plugin(name); },
        command_handler_);
}

void Application::register_plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
}

std::expected<void, std::string> Application::initialize_plugins() {
    // Static, so the reference handed to a plugin with no settings entry stays valid after this
    // call.
    static const Json kNoSettings;
    for (auto& plugin : plugins_) {
        auto settings = context_.config.plugins.find(plugin->name());
        const Json& value =
            settings == context_.config.plugins.end() ? kNoSettings : settings->second;
        // The first failure stops the loop, and the plugins after it are left uninitialised, e.g.
        // "plugin `x` failed to initialise: <error>".
        if (auto initialized = plugin->initialize(*this, value); !initialized) {
            return std::unexpected("plugin `" + std::string(plugin->name()) +
                                   "` failed to initialise: " + initialized.error());
        }
    }
    return {};
}

std::vector<std::string> Application::plugin_names() const {
    std::vector<std::string> names;
    for (const auto& plugin : plugins_) names.emplace_back(plugin->name());
    return names;
}

// Linear scan in store order; the first plugin with a matching name wins, and nullptr means none
// matched.
Plugin* Application::find_plugin(std::string_view name) const {
    for (const auto& plugin : plugins_) {
        if (plugin->name() == name) return plugin.get();
    }
    return nullptr;
}

std::vector<std::string> Application::page_scripts(std::string_view key) const {
    // The bridge script always comes first, then each non-empty plugin script in store order:
    // three plugins of which one has no script give three scripts.
    std::vector<std::string> scripts{bridge_script(key)};
    for (const auto& plugin : plugins_) {
        if (!plugin->page_script().empty()) scripts.emplace_back(plugin->page_script());
    }
    return scripts;
}

std::expected<void, std::string> Application::create_windows() {
    for (const WindowConfiguration& config : context_.config.app.windows) {
        // Windows whose creation flag is off are skipped without error.
        if (!config.create) continue;
        auto url = window_page_url(config, context_.config.build, is_development_build());
        // Stops at the first failing window; windows created before it stay in windows_.
        if (!url) return std::unexpected("window `" + config.label + "`: " + url.error());
        WindowSpec spec{
            .config = config,
            .page_url = url->str(),
            .icon = context_.default_window_icon,
            .page = std::make_shared<DocumentWatch>(
                std::make_shared<PageSession>(
                    [this](std::string_view key) { return page_scripts(key); },
                    [this](PageMessage message, std::shared_ptr<ReplySink> sink) {
                        // The lambda holds this, so the application must outlive every page
                        // session.
                        bridge_->on_page_message(std::move(message), std::move(sink));
                    }),
                // The web view's label is its window's.
                [this, label = config.label] { events_.document_replaced(label); }),
            // Developer tools are for development builds: a release build
            // keeps them off whatever the window asks for.
            .developer_tools = is_development_build() && config.devtools.value_or(true),
        };
        // WindowSpec settles developer tools: a development build with devtools unset turns them
        // on, and a release build always turns them off.
        auto window = backend_->create_window(std::move(spec));
        if (!window) return std::unexpected(window.error());
        windows_.push_back(std::move(*window));
    }
    return {};
}

int Application::run_until_exit() {
    return backend_->run_event_loop([this] {
        // Runs as the loop's ready callback, since windows need the running loop.
        if (auto created = create_windows(); !created) {
            raise_fatal("Failed to setup app", created.error());
        }
    });
}

}  // namespace kt::shell
