#include "shell/plugins/fs/fs_plugin.h"

#include "shell/app/app_handle.h"
#include "shell/plugins/fs/fs_commands.h"
#include "shell/plugins/fs/path_scope.h"
#include "shell/plugins/fs/path_variables.h"

namespace kt::shell {
namespace {

constexpr std::string_view kPluginName = "fs";

std::expected<bool, std::string> require_literal_leading_dot(const Json& settings) {
    if (settings.is_null()) return true;
    if (!settings.is_object()) {
        return std::unexpected("the settings of the fs plugin must be an object, not " +
                               settings.dump());
    }
    auto value = settings.find("requireLiteralLeadingDot");
    if (value == settings.end() || value->is_null()) return true;
    if (!value->is_boolean()) {
        return std::unexpected(
            "the fs plugin's setting `requireLiteralLeadingDot` must be a "
            "boolean, not " +
            value->dump());
    }
    return value->get<bool>();
}

class FsPlugin final : public Plugin {
public:
    FsPlugin() { declare_fs_commands(commands_, scope_); }

    std::string_view name() const override { return kPluginName; }

    std::expected<void, std::string> initialize(AppHandle& app, const Json& settings) override {
        auto literal_dot = require_literal_leading_dot(settings);
        if (!literal_dot) return std::unexpected(literal_dot.error());
        auto entries = app.context().capability_table.global_scope<FsScopeEntry>(kPluginName);
        if (!entries) return std::unexpected("the fs scope: " + entries.error());
        auto variables = PathVariables::from_process(app.context().config.identifier);
        // Without a scope every path is refused.
        auto scope = FsScope::compile(entries->value_or(ScopeEntries<FsScopeEntry>{}), variables,
                                      *literal_dot);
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
