/*
 * Builds the application's FsScope in three steps. It reads `requireLiteralLeadingDot` from the fs
 * plugin's settings, then fetches the capability table's global "fs" scope entries. Finally it
 * compiles those entries with the path variables derived from the application's identifier. The
 * one-argument form finds the fs settings in the context's own plugin settings and passes them to
 * the two-argument form.
 */
#include "shell/plugins/fs/app_fs_scope.h"

#include "shell/plugins/fs/path_variables.h"

namespace kt::shell {
namespace {

// Null settings, a missing key or a null value all give true. Settings that are not an object, or
// a value that is not a boolean, are an error that quotes the offending JSON.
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

}  // namespace

std::expected<FsScope, std::string> app_fs_scope(const AppContext& context,
                                                 const Json& fs_settings) {
    auto literal_dot = require_literal_leading_dot(fs_settings);
    if (!literal_dot) return std::unexpected(literal_dot.error());
    // The global scope may be absent, which is not an error; only a failure to read it is, and
    // that failure is prefixed so the message says it concerns the fs scope.
    auto entries = context.capability_table.global_scope<FsScopeEntry>(kFsPluginName);
    if (!entries) return std::unexpected("the fs scope: " + entries.error());
    auto variables = PathVariables::from_process(context.config.identifier);
    // Without a scope every path is refused.
    return FsScope::compile(entries->value_or(ScopeEntries<FsScopeEntry>{}), variables,
                            *literal_dot);
}

std::expected<FsScope, std::string> app_fs_scope(const AppContext& context) {
    // A default-constructed Json is null, which require_literal_leading_dot reads as "no
    // settings". Being static, it stays valid for the reference passed on.
    static const Json kNoSettings;
    auto settings = context.config.plugins.find(kFsPluginName);
    return app_fs_scope(context,
                        settings == context.config.plugins.end() ? kNoSettings : settings->second);
}

}  // namespace kt::shell
