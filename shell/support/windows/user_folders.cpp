// The user's folders from the known-folder API.  Windows has no folders of
// their own for state, programs, fonts or the session: state goes with the
// data of this machine, and the other three are none.

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "shell/support/executable_folder.h"
#include "shell/support/user_folders.h"
#include "shell/support/windows/wide_text.h"

namespace kt::shell {
namespace {

using Folder = UserFolders::Folder;

Folder known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    Folder folder;
    if (SUCCEEDED(result) && path != nullptr) folder = utf8_from_wide(path);
    ::CoTaskMemFree(path);
    return folder;
}

Folder temp_folder() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    // The system's text ends in a backslash.
    while (length > 3 && buffer[length - 1] == L'\\') --length;
    return utf8_from_wide({buffer, length});
}

}  // namespace

UserFolders user_folders_of_process() {
    UserFolders f;
    f.home = known_folder(FOLDERID_Profile);
    f.config = known_folder(FOLDERID_RoamingAppData);
    f.data = f.config;
    f.local_data = known_folder(FOLDERID_LocalAppData);
    f.cache = f.local_data;
    f.state = f.local_data;
    f.temp = temp_folder();
    f.program = executable_folder();

    f.desktop = known_folder(FOLDERID_Desktop);
    f.documents = known_folder(FOLDERID_Documents);
    f.downloads = known_folder(FOLDERID_Downloads);
    f.music = known_folder(FOLDERID_Music);
    f.pictures = known_folder(FOLDERID_Pictures);
    f.public_share = known_folder(FOLDERID_Public);
    f.templates = known_folder(FOLDERID_Templates);
    f.videos = known_folder(FOLDERID_Videos);
    return f;
}

}  // namespace kt::shell
