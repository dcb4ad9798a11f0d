#include "shell/plugins/fs/path_variables.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kt::shell {
namespace {

using Folder = std::optional<std::string>;

Folder absolute_or_none(std::optional<std::string> value) {
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return value;
}

Folder join(const Folder& base, std::string_view child) {
    if (!base) return std::nullopt;
    std::string joined = *base;
    while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
    if (joined != "/") joined += '/';
    joined += child;
    return joined;
}

struct UserFolder {
    std::string_view variable;
    std::string_view xdg_key;
    std::string_view fallback;  // below the home folder
};

constexpr std::array<UserFolder, 8> kUserFolders{{
    {"$DESKTOP", "XDG_DESKTOP_DIR", "Desktop"},
    {"$DOCUMENT", "XDG_DOCUMENTS_DIR", "Documents"},
    {"$DOWNLOAD", "XDG_DOWNLOAD_DIR", "Downloads"},
    {"$AUDIO", "XDG_MUSIC_DIR", "Music"},
    {"$PICTURE", "XDG_PICTURES_DIR", "Pictures"},
    {"$PUBLIC", "XDG_PUBLICSHARE_DIR", "Public"},
    {"$TEMPLATE", "XDG_TEMPLATES_DIR", "Templates"},
    {"$VIDEO", "XDG_VIDEOS_DIR", "Videos"},
}};

// The value of `key` in a user-dirs.dirs text: lines of KEY="value", where
// the value is absolute or starts with "$HOME/", with backslash escapes.
Folder user_dirs_value(std::string_view text, std::string_view key, const Folder& home) {
    std::istringstream lines{std::string(text)};
    std::string line;
    Folder found;
    while (std::getline(lines, line)) {
        std::string_view rest = line;
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        if (!rest.starts_with(key)) continue;
        rest.remove_prefix(key.size());
        if (!rest.starts_with("=\"")) continue;
        rest.remove_prefix(2);
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size()) {
                value += rest[++i];
            } else if (rest[i] == '"') {
                closed = true;
                break;
            } else {
                value += rest[i];
            }
        }
        if (!closed) continue;
        if (value == "$HOME") {
            found = home;
        } else if (value.starts_with("$HOME/")) {
            found = join(home, std::string_view(value).substr(6));
        } else if (value.starts_with('/')) {
            found = value;
        }
        // A later line wins, as when the file is sourced by a shell.
    }
    return found;
}

std::optional<std::string> process_environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::optional<std::string> account_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 ||
        result == nullptr || result->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(result->pw_dir);
}

std::optional<std::string> executable_dir() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return exe.parent_path().string();
}

}  // namespace

PathVariables PathVariables::resolve(const FolderSources& sources, std::string_view identifier) {
    auto env = [&](std::string_view name) -> Folder {
        return sources.environment ? absolute_or_none(sources.environment(name)) : std::nullopt;
    };
    auto or_else = [](Folder value, Folder fallback) { return value ? value : fallback; };

    PathVariables vars;
    auto& f = vars.folders_;
    Folder home = or_else(env("HOME"), absolute_or_none(sources.account_home));
    f["$HOME"] = home;
    f["$CONFIG"] = or_else(env("XDG_CONFIG_HOME"), join(home, ".config"));
    f["$DATA"] = or_else(env("XDG_DATA_HOME"), join(home, ".local/share"));
    f["$LOCALDATA"] = f["$DATA"];
    f["$CACHE"] = or_else(env("XDG_CACHE_HOME"), join(home, ".cache"));
    f["$LOG"] = or_else(env("XDG_STATE_HOME"), join(home, ".local/state"));
    f["$APPCONFIG"] = join(f["$CONFIG"], identifier);
    f["$APPDATA"] = join(f["$DATA"], identifier);
    f["$APPLOCALDATA"] = join(f["$LOCALDATA"], identifier);
    f["$APPCACHE"] = join(f["$CACHE"], identifier);
    f["$APPLOG"] = join(f["$LOG"], identifier);
    f["$EXE"] = or_else(env("XDG_BIN_HOME"), join(home, ".local/bin"));
    f["$FONT"] = join(f["$DATA"], "fonts");
    f["$RESOURCE"] = absolute_or_none(sources.executable_dir);
    f["$RUNTIME"] = env("XDG_RUNTIME_DIR");
    f["$TEMP"] = or_else(env("TMPDIR"), std::string("/tmp"));

    std::optional<std::string> user_dirs;
    if (sources.read_text_file && f["$CONFIG"]) {
        user_dirs = sources.read_text_file(*join(f["$CONFIG"], "user-dirs.dirs"));
    }
    for (const UserFolder& folder : kUserFolders) {
        Folder value = env(folder.xdg_key);
        if (!value && user_dirs) value = user_dirs_value(*user_dirs, folder.xdg_key, home);
        f[std::string(folder.variable)] = or_else(value, join(home, folder.fallback));
    }
    return vars;
}

PathVariables PathVariables::from_process(std::string_view identifier) {
    FolderSources sources;
    sources.environment = process_environment;
    sources.read_text_file = read_whole_file;
    sources.account_home = account_home();
    sources.executable_dir = executable_dir();
    return resolve(sources, identifier);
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
