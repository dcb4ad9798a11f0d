#pragma once

// The running application's file-system scope: the capability table's
// global scope "fs", with the path variables of the application's
// identifier and the fs plugin's setting `requireLiteralLeadingDot`.  The
// fs commands and every other command that opens a path the page names
// (plugin:image|from_path) check it against this one scope.

#include <expected>
#include <string>

#include "shell/context/app_context.h"
#include "shell/plugins/fs/path_scope.h"
#include "shell/support/json.h"

namespace kt::shell {

inline constexpr std::string_view kFsPluginName = "fs";

// `fs_settings` is the fs plugin's entry of the plugin settings (null
// when it has none); a malformed one is an error.
std::expected<FsScope, std::string> app_fs_scope(const AppContext& context,
                                                 const Json& fs_settings);

// The same, with the fs plugin's entry of the context's own settings.
std::expected<FsScope, std::string> app_fs_scope(const AppContext& context);

}  // namespace kt::shell
