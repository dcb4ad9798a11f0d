#pragma once

// A built application: the context, the plugin store, the command handler,
// the platform back end, and the bridge between pages and commands.

#include <memory>
#include <string>
#include <vector>

#include "shell/app/app_handle.h"
#include "shell/app/plugin.h"
#include "shell/context/app_context.h"
#include "shell/ipc/app_command_handler.h"
#include "shell/ipc/bridge.h"
#include "shell/platform/backend.h"

namespace kt::shell {

class Application final : public AppHandle {
public:
    Application(AppContext context, std::vector<std::unique_ptr<Plugin>> plugins,
                AppCommandHandler command_handler);
    // The commands still running use the application (its context, plugins
    // and resources, and the back end's main thread for their replies), so
    // the run time ends first: it asks the waits on the network to give up
    // and waits for every task, and only then does the rest go.
    ~Application() override;

    // Runs the event loop; when it is ready, creates every configured
    // window whose creation flag is on (a failure is the fatal error
    // "Failed to setup app: <description>").  Returns the loop's exit code.
    int run_until_exit();

    // Plugin names in store order.
    std::vector<std::string> plugin_names() const;
    Plugin* find_plugin(std::string_view name) const;
    Bridge& bridge() { return *bridge_; }

    // AppHandle
    const AppContext& context() const override { return context_; }
    AsyncRuntime& runtime() override { return *runtime_; }
    MainThreadExecutor& main_thread() override { return backend_->main_thread(); }
    Dialogs& dialogs() override { return backend_->dialogs(); }
    Launcher& launcher() override { return backend_->launcher(); }
    ResourceTable& resources() override { return resources_; }
    std::vector<std::shared_ptr<WebViewWindow>> windows() const override { return windows_; }
    // Clipboard and images.
    Clipboard& clipboard() override { return backend_->clipboard(); }
    const ImageCodec& image_codec() override { return backend_->image_codec(); }
    // window and web-view queries
    Desktop& desktop() override { return backend_->desktop(); }

    // -- events and menus --
    EventHub& events() override { return events_; }
    NativeMenus& native_menus() override { return backend_->native_menus(); }

private:
    friend class AppBuilder;

    void attach_backend(std::unique_ptr<Backend> backend);
    void register_plugin(std::unique_ptr<Plugin> plugin);
    std::expected<void, std::string> initialize_plugins();
    std::expected<void, std::string> create_windows();
    std::vector<std::string> page_scripts(std::string_view key) const;

    AppContext context_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    AppCommandHandler command_handler_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Bridge> bridge_;
    ResourceTable resources_;
    EventHub events_;
    std::vector<std::shared_ptr<WebViewWindow>> windows_;
    // The commands' workers, shared by every command of the application.
    std::unique_ptr<AsyncRuntime> runtime_ = std::make_unique<AsyncRuntime>();
};

}  // namespace kt::shell
