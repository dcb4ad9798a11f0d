// The user's folders from GLib, which follows the XDG base-directory and
// user-directory rules: $HOME (else the account's home folder), the
// XDG_*_HOME variables, and the user's folders in $XDG_CONFIG_HOME/user-dirs.dirs.

#include <glib.h>

#include "shell/support/executable_folder.h"
#include "shell/support/user_folders.h"

namespace kt::shell {
namespace {

using Folder = UserFolders::Folder;

// GLib hands the variables on as they stand; by the XDG rules a relative
// value is no folder, and the default below stands instead.
Folder absolute(const char* value) {
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

Folder below(const Folder& base, std::string_view child) {
    if (!base) return std::nullopt;
    std::string joined = *base;
    while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
    if (joined != "/") joined += '/';
    joined += child;
    return joined;
}

Folder or_else(Folder value, Folder fallback) {
    return value ? std::move(value) : std::move(fallback);
}

// A user folder that user-dirs.dirs does not name is its usual name in the
// home folder (GLib itself gives one only for the desktop).
Folder user_folder(GUserDirectory which, const Folder& home, std::string_view usual_name) {
    return or_else(absolute(g_get_user_special_dir(which)), below(home, usual_name));
}

}  // namespace

UserFolders user_folders_of_process() {
    UserFolders f;
    f.home = absolute(g_get_home_dir());
    f.config = or_else(absolute(g_get_user_config_dir()), below(f.home, ".config"));
    f.data = or_else(absolute(g_get_user_data_dir()), below(f.home, ".local/share"));
    f.local_data = f.data;
    f.cache = or_else(absolute(g_get_user_cache_dir()), below(f.home, ".cache"));
    f.state = or_else(absolute(g_get_user_state_dir()), below(f.home, ".local/state"));
    // GLib has no call for these two.
    f.executables = or_else(absolute(g_getenv("XDG_BIN_HOME")), below(f.home, ".local/bin"));
    f.fonts = below(f.data, "fonts");
    // Only the variable: without it, GLib's own call falls back to the cache
    // folder (and creates it), which is no session folder.
    f.runtime = absolute(g_getenv("XDG_RUNTIME_DIR"));
    f.temp = or_else(absolute(g_get_tmp_dir()), std::string("/tmp"));
    f.program = executable_folder();

    f.desktop = user_folder(G_USER_DIRECTORY_DESKTOP, f.home, "Desktop");
    f.documents = user_folder(G_USER_DIRECTORY_DOCUMENTS, f.home, "Documents");
    f.downloads = user_folder(G_USER_DIRECTORY_DOWNLOAD, f.home, "Downloads");
    f.music = user_folder(G_USER_DIRECTORY_MUSIC, f.home, "Music");
    f.pictures = user_folder(G_USER_DIRECTORY_PICTURES, f.home, "Pictures");
    f.public_share = user_folder(G_USER_DIRECTORY_PUBLIC_SHARE, f.home, "Public");
    f.templates = user_folder(G_USER_DIRECTORY_TEMPLATES, f.home, "Templates");
    f.videos = user_folder(G_USER_DIRECTORY_VIDEOS, f.home, "Videos");
    return f;
}

}  // namespace kt::shell
