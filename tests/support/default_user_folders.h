#pragma once

// The folders of a user as a Linux desktop names them by default, below
// `home`, with the program in `program`: what a test expects when no XDG
// variable or user-dirs file says otherwise.

#include <string>

#include "shell/support/user_folders.h"

namespace kt::test {

inline shell::UserFolders default_user_folders(const std::string& home,
                                               shell::UserFolders::Folder program) {
    shell::UserFolders f;
    f.home = home;
    f.config = home + "/.config";
    f.data = home + "/.local/share";
    f.local_data = f.data;
    f.cache = home + "/.cache";
    f.state = home + "/.local/state";
    f.executables = home + "/.local/bin";
    f.fonts = home + "/.local/share/fonts";
    f.temp = "/tmp";
    f.program = std::move(program);
    f.desktop = home + "/Desktop";
    f.documents = home + "/Documents";
    f.downloads = home + "/Downloads";
    f.music = home + "/Music";
    f.pictures = home + "/Pictures";
    f.public_share = home + "/Public";
    f.templates = home + "/Templates";
    f.videos = home + "/Videos";
    return f;
}

}  // namespace kt::test
