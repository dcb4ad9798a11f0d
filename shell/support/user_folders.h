#pragma once

// The folders of the current user and of the running program, as the
// platform names them: on Linux through GLib, which follows the XDG rules
// (posix/user_folders.cpp); on Windows through the known-folder API
// (windows/user_folders.cpp).  A folder is none when the platform has no
// such folder or does not say.  Texts are UTF-8.

#include <optional>
#include <string>

namespace kt::shell {

struct UserFolders {
    using Folder = std::optional<std::string>;

    Folder home;
    Folder config;      // settings
    Folder data;        // data that may roam with the user
    Folder local_data;  // data of this machine only
    Folder cache;
    Folder state;        // logs and other state
    Folder executables;  // the user's own programs
    Folder fonts;        // the user's own fonts
    Folder runtime;      // sockets and other files of the session
    Folder temp;
    Folder program;  // the folder of the running program

    Folder desktop;
    Folder documents;
    Folder downloads;
    Folder music;
    Folder pictures;
    Folder public_share;
    Folder templates;
    Folder videos;

    friend bool operator==(const UserFolders&, const UserFolders&) = default;
};

// Read from the system each time; GLib keeps what it read first for the
// life of the process.
UserFolders user_folders_of_process();

}  // namespace kt::shell
