#pragma once

// The folders that the path variables of file-system scope entries stand
// for ("$HOME", "$APPDATA", "$DOWNLOAD", ...), found by the XDG rules.
//
//   $HOME                         $HOME, else the account's home folder
//   $CONFIG, $DATA, $CACHE        $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME,
//                                 else ~/.config, ~/.local/share, ~/.cache
//   $LOCALDATA                    the same folder as $DATA
//   $LOG                          $XDG_STATE_HOME, else ~/.local/state
//   $APPCONFIG, $APPDATA, $APPLOCALDATA, $APPCACHE, $APPLOG
//                                 the folder above joined with the application's identifier
//   $DESKTOP, $DOCUMENT, $DOWNLOAD, $AUDIO, $PICTURE, $PUBLIC, $TEMPLATE, $VIDEO
//                                 the user's folders: the XDG_<NAME>_DIR variable, else its
//                                 line in $CONFIG/user-dirs.dirs, else ~/Desktop, ~/Documents,
//                                 ~/Downloads, ~/Music, ~/Pictures, ~/Public, ~/Templates, ~/Videos
//   $EXE                          $XDG_BIN_HOME, else ~/.local/bin
//   $FONT                         $DATA/fonts
//   $RESOURCE                     the folder of the running program
//   $RUNTIME                      $XDG_RUNTIME_DIR; no folder without it
//   $TEMP                         $TMPDIR, else /tmp
//
// Only absolute values count; a relative one is ignored, as the XDG rules say.

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kt::shell {

// What the folders are found from; `from_process` reads the real ones.
struct FolderSources {
    std::function<std::optional<std::string>(std::string_view name)> environment;
    std::function<std::optional<std::string>(const std::string& path)> read_text_file;
    std::optional<std::string> account_home;    // from the user database
    std::optional<std::string> executable_dir;  // folder of the running program
};

class PathVariables {
public:
    static PathVariables resolve(const FolderSources& sources, std::string_view identifier);
    static PathVariables from_process(std::string_view identifier);

    // The folder of a variable written with its "$"; none when it has no
    // folder on this system.  An unknown name is an error.
    std::expected<std::optional<std::string>, std::string> folder(std::string_view variable) const;

private:
    std::map<std::string, std::optional<std::string>, std::less<>> folders_;
};

}  // namespace kt::shell
