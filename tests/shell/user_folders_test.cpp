// The user's folders as GLib finds them from a given environment.  GLib
// reads the environment once per process, so each case runs in a fresh one.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/support/executable_folder.h"
#include "shell/support/user_folders.h"
#include "tests/support/default_user_folders.h"
#include "tests/support/fresh_process.h"
#include "tests/support/temp_dir.h"

namespace kt::shell {
namespace {

using Folder = UserFolders::Folder;

// Quotes a present folder, so an empty path still shows as "" and stays distinct from none for an
// absent one.
std::string show(const Folder& folder) {
    return folder ? "\"" + *folder + "\"" : "none";
}

// The fields that differ, one line each.
std::string differences(const UserFolders& found, const UserFolders& expected) {
    // Member pointers let one loop compare and name every field; a field added to UserFolders but
    // not listed here is never compared.
    const std::vector<std::pair<const char*, Folder UserFolders::*>> fields{
        {"home", &UserFolders::home},
        {"config", &UserFolders::config},
        {"data", &UserFolders::data},
        {"local_data", &UserFolders::local_data},
        {"cache", &UserFolders::cache},
        {"state", &UserFolders::state},
        {"executables", &UserFolders::executables},
        {"fonts", &UserFolders::fonts},
        {"runtime", &UserFolders::runtime},
        {"temp", &UserFolders::temp},
        {"program", &UserFolders::program},
        {"desktop", &UserFolders::desktop},
        {"documents", &UserFolders::documents},
        {"downloads", &UserFolders::downloads},
        {"music", &UserFolders::music},
        {"pictures", &UserFolders::pictures},
        {"public_share", &UserFolders::public_share},
        {"templates", &UserFolders::templates},
        {"videos", &UserFolders::videos},
    };
    std::string text;
    for (const auto& [name, field] : fields) {
        // Only differing fields add a line, so all fields matching yields the empty text, which
        // expect_in_fresh_process takes as success.
        if (found.*field != expected.*field) {
            text += std::string(name) + ": " + show(found.*field) + ", expected " +
                    show(expected.*field) + "\n";
        }
    }
    return text;
}

// Unsets every variable these checks read, so values inherited from the test runner cannot leak
// into the result; each test then sets only what it means to test.
void clear_xdg_environment() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_BIN_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        ::unsetenv(name);
    }
}

// The expected program folder is whatever executable_folder reports for this binary, so the checks
// concern where the other folders land.
UserFolders home_defaults(const std::string& home) {
    return test::default_user_folders(home, executable_folder());
}

TEST(UserFolders, FollowTheXdgVariablesAndTheUserDirsFile) {
    // The check runs in a re-run of the test binary, so GLib has not yet read the environment set
    // below.
    test::expect_in_fresh_process([] {
        test::TempDir config;
        // The file sits in the folder XDG_CONFIG_HOME names. $HOME is expanded and an absolute
        // path is kept. The relative videos entry is dropped, so videos keeps its default
        // /home/kim/Videos.
        test::write_file(config.file("user-dirs.dirs"),
                         "# written by xdg-user-dirs-update\n"
                         "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"
                         "XDG_MUSIC_DIR=\"/media/music\"\n"
                         "XDG_DESKTOP_DIR=\"$HOME\"\n"
                         "XDG_VIDEOS_DIR=\"relative/ignored\"\n");
        // Cleared before setting, so only the four variables below reach GLib.
        clear_xdg_environment();
        ::setenv("HOME", "/home/kim", 1);
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", "/data", 1);
        ::setenv("XDG_CACHE_HOME", "relative/cache", 1);  // a relative value does not count

        // Starts from the /home/kim defaults and overrides only what the environment changes;
        // cache stays /home/kim/.cache because its relative value is ignored.
        UserFolders expected = home_defaults("/home/kim");
        expected.config = config.path().string();
        expected.data = "/data";
        // local_data and fonts follow XDG_DATA_HOME, with fonts as its fonts subfolder, e.g.
        // /data/fonts.
        expected.local_data = "/data";
        expected.fonts = "/data/fonts";
        expected.downloads = "/home/kim/Fetched";
        expected.music = "/media/music";
        expected.desktop = "/home/kim";
        return differences(user_folders_of_process(), expected);
    });
}

TEST(UserFolders, TheAccountsHomeWithoutHomeAndTheSessionsFolders) {
    test::expect_in_fresh_process([] {
        // HOME stays unset, so the home folder must come from the account's passwd entry.
        clear_xdg_environment();
        ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
        ::setenv("XDG_BIN_HOME", "/opt/kim/bin", 1);
        ::setenv("XDG_STATE_HOME", "/var/state/kim", 1);
        ::setenv("TMPDIR", "/var/tmp/kim", 1);
        const passwd* account = ::getpwuid(::getuid());
        // Returning a reason fails the test with that text instead of reading through a null
        // entry.
        if (account == nullptr) return std::string("no account entry for this user");

        // The four session folders take their variables exactly as given, with no subfolder added,
        // e.g. executables is /opt/kim/bin.
        UserFolders expected = home_defaults(account->pw_dir);
        expected.runtime = "/run/user/1000";
        expected.executables = "/opt/kim/bin";
        expected.state = "/var/state/kim";
        expected.temp = "/var/tmp/kim";
        return differences(user_folders_of_process(), expected);
    });
}

}  // namespace
}  // namespace kt::shell
