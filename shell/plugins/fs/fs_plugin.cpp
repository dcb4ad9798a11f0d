/*
 * Builds the "fs" plugin. Its commands are declared in the constructor against a reference to
 * `scope_`, so `initialize` assigns the compiled scope into that same member and does not swap in
 * a new object. When compiling fails, `initialize` returns the error and `scope_` stays as it was.
 */
#include "shell/plugins/fs/fs_plugin.h"

#include "shell/app/app_handle.h"
#include "shell/plugins/fs/app_fs_scope.h"
#include "shell/plugins/fs/fs_commands.h"

namespace kt::shell {
namespace {

class FsPlugin final : public Plugin {
public:
    FsPlugin() { declare_fs_commands(commands_, scope_); }

    std::string_view name() const override { return kFsPluginName; }

    std::expected<void, std::string> initialize(AppHandle& app, const Json& settings) override {
        auto scope = app_fs_scope(app.context(), settings);
        if (!scope) return std::unexpected(scope.error());
        scope_ = std::move(*scope);
        return {};
    }

    const CommandRegistry& commands() const override { return commands_; }

private:
    // Read by the commands, which run only once the plugin is initialised.
    FsScope scope_;
    CommandRegistry commands_;
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() {
    return std::make_unique<FsPlugin>();
}

}  // namespace kt::shell
