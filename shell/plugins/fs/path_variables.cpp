/*
 * Builds the fixed table that maps path variable names to folders. Most variables take a platform
 * user folder as it is, and each $APP variable appends the application's identifier to one of
 * those folders. `folder` looks up a name exactly and keeps two cases apart: a name missing from
 * the table is an error, while a known name without a folder gives an empty optional.
 */
#include "shell/plugins/fs/path_variables.h"

#include <filesystem>

namespace kt::shell {
namespace {

using Folder = UserFolders::Folder;

bool is_separator(char c) {
    // Both '/' and the native separator count, so on Windows either one can end a folder text.
    return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
}

// The application's folder below `base`.
Folder join(const Folder& base, std::string_view child) {
    // Without a base folder there is no application folder either.
    if (!base) return std::nullopt;
    std::string joined = *base;
    while (joined.size() > 1 && is_separator(joined.back())) joined.pop_back();
    // Trailing separators are dropped but a lone root one is kept. For example, "/home/u/.config/"
    // with "app" gives "/home/u/.config/app", and "/" gives "/app" without a doubled separator.
    if (joined.empty() || !is_separator(joined.back())) {
        joined += static_cast<char>(std::filesystem::path::preferred_separator);
    }
    joined += child;
    return joined;
}

}  // namespace

PathVariables PathVariables::resolve(const UserFolders& folders, std::string_view identifier) {
    PathVariables vars;
    auto& f = vars.folders_;
    f["$HOME"] = folders.home;
    f["$CONFIG"] = folders.config;
    f["$DATA"] = folders.data;
    f["$LOCALDATA"] = folders.local_data;
    f["$CACHE"] = folders.cache;
    // $LOG takes the state folder, and $APPLOG is built below that same folder.
    f["$LOG"] = folders.state;
    f["$APPCONFIG"] = join(folders.config, identifier);
    f["$APPDATA"] = join(folders.data, identifier);
    f["$APPLOCALDATA"] = join(folders.local_data, identifier);
    f["$APPCACHE"] = join(folders.cache, identifier);
    f["$APPLOG"] = join(folders.state, identifier);
    f["$EXE"] = folders.executables;
    f["$FONT"] = folders.fonts;
    f["$RESOURCE"] = folders.program;
    f["$RUNTIME"] = folders.runtime;
    f["$TEMP"] = folders.temp;
    f["$DESKTOP"] = folders.desktop;
    f["$DOCUMENT"] = folders.documents;
    f["$DOWNLOAD"] = folders.downloads;
    f["$AUDIO"] = folders.music;
    f["$PICTURE"] = folders.pictures;
    f["$PUBLIC"] = folders.public_share;
    f["$TEMPLATE"] = folders.templates;
    f["$VIDEO"] = folders.videos;
    return vars;
}

PathVariables PathVariables::from_process(std::string_view identifier) {
    return resolve(user_folders_of_process(), identifier);
}

std::expected<std::optional<std::string>, std::string> PathVariables::folder(
    std::string_view variable) const {
    auto it = folders_.find(variable);
    if (it == folders_.end()) {
        return std::unexpected("unknown path variable `" + std::string(variable) + "`");
    }
    return it->second;
}

}  // namespace kt::shell
