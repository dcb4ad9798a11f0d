#pragma once

// The folders that the path variables of file-system scope entries stand
// for ("$HOME", "$APPDATA", "$DOWNLOAD", ...): the platform's user folders
// (shell/support/user_folders.h), and the application's own folders below
// them, named by its identifier.
//
//   variable     UserFolders   on Linux (GLib, by the XDG rules)
//                               on Windows (known folders)
//   $HOME        home          $HOME, else the account's home folder
//                               the profile folder
//   $CONFIG      config        $XDG_CONFIG_HOME, else ~/.config
//                               Roaming AppData
//   $DATA        data          $XDG_DATA_HOME, else ~/.local/share
//                               Roaming AppData
//   $LOCALDATA   local_data    the same folder as $DATA
//                               Local AppData
//   $CACHE       cache         $XDG_CACHE_HOME, else ~/.cache
//                               Local AppData
//   $LOG         state         $XDG_STATE_HOME, else ~/.local/state
//                               Local AppData
//   $EXE         executables   $XDG_BIN_HOME, else ~/.local/bin
//                               none
//   $FONT        fonts         $DATA/fonts
//                               none
//   $RUNTIME     runtime       $XDG_RUNTIME_DIR; none without it
//                               none
//   $TEMP        temp          $TMPDIR, else /tmp
//                               the user's temporary folder
//   $RESOURCE    program       the folder of the running program
//                               the same
//   $DESKTOP, $DOCUMENT, $DOWNLOAD, $AUDIO, $PICTURE, $PUBLIC, $TEMPLATE, $VIDEO
//                desktop, documents, downloads, music, pictures, public_share,
//                templates, videos
//                              the folder that $XDG_CONFIG_HOME/user-dirs.dirs names,
//                              else ~/Desktop, ~/Documents, ~/Downloads, ~/Music,
//                              ~/Pictures, ~/Public, ~/Templates, ~/Videos
//                               the known folder of that name
//   $APPCONFIG, $APPDATA, $APPLOCALDATA, $APPCACHE, $APPLOG
//                the folder of $CONFIG, $DATA, $LOCALDATA, $CACHE, $LOG joined with
//                the application's identifier
//
// On Linux only absolute values count: a relative one is ignored, as the
// XDG rules say, and the default stands instead.

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "shell/support/user_folders.h"

namespace kt::shell {

class PathVariables {
public:
    static PathVariables resolve(const UserFolders& folders, std::string_view identifier);
    // The folders of this process's user and program.
    static PathVariables from_process(std::string_view identifier);

    // The folder of a variable written with its "$"; none when it has no
    // folder on this system.  An unknown name is an error.
    std::expected<std::optional<std::string>, std::string> folder(std::string_view variable) const;

private:
    std::map<std::string, std::optional<std::string>, std::less<>> folders_;
};

}  // namespace kt::shell
