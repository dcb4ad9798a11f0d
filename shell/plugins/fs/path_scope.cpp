/*
 * Turns the fs scope's allow and deny entries into path-mode globs and checks requested paths
 * against them. `compile` expands each entry's leading path variable, escapes that folder's text
 * so it matches literally, and compiles the result. `check` normalises a raw request and passes it
 * to `admits`. There, any deny match refuses before the allow globs are tried, and a path that
 * matches no allow glob is refused. `check_tree` walks a folder's descendants for work that the
 * check of a single path does not cover.
 */
#include "shell/plugins/fs/path_scope.h"

#include <system_error>

#include "shell/support/utf8_path.h"

namespace kt::shell {
namespace {

// A folder put into a pattern matches only itself.
std::string escape_glob(std::string_view text) {
    // A backslash is put before each of * ? [ ] and \, so `a[1]` becomes `a\[1\]`.
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The pattern with its leading variable replaced by its folder; none when
// the variable has no folder on this system.
std::expected<std::optional<std::string>, std::string> expand_variable(
    std::string_view pattern, const PathVariables& variables) {
    // A pattern without a variable passes through unescaped, so its wildcards stay active.
    if (!pattern.starts_with('$')) return std::string(pattern);
    std::size_t end = pattern.find('/');
    if (end == std::string_view::npos) end = pattern.size();
    auto folder = variables.folder(pattern.substr(0, end));
    if (!folder) return std::unexpected(folder.error());
    if (!*folder) return std::optional<std::string>();
    std::string base = **folder;
    while (!base.empty() && base.back() == '/') base.pop_back();  // "/" becomes ""
    std::string expanded = escape_glob(base) + std::string(pattern.substr(end));
    // A root folder with no rest would leave an empty pattern, so it becomes "/" again.
    if (expanded.empty()) expanded = "/";
    return expanded;
}

std::expected<std::vector<Glob>, std::string> compile_all(const std::vector<FsScopeEntry>& entries,
                                                          const PathVariables& variables,
                                                          GlobOptions options) {
    std::vector<Glob> globs;
    for (const FsScopeEntry& entry : entries) {
        auto expanded = expand_variable(entry.pattern, variables);
        if (!expanded)
            return std::unexpected("fs scope entry `" + entry.pattern + "`: " + expanded.error());
        // A variable with no folder on this system drops only this entry; the rest of the scope
        // still compiles.
        if (!*expanded) continue;
        auto glob = Glob::compile(**expanded, options);
        if (!glob)
            return std::unexpected("fs scope entry `" + entry.pattern + "`: " + glob.error());
        globs.push_back(std::move(*glob));
    }
    return globs;
}

}  // namespace

std::expected<FsScopeEntry, std::string> FsScopeEntry::from_scope_entry(const Json& value) {
    if (value.is_string()) return FsScopeEntry{value.get<std::string>()};
    if (value.is_object()) {
        auto path = value.find("path");
        if (path != value.end() && path->is_string()) return FsScopeEntry{path->get<std::string>()};
    }
    return std::unexpected(
        "an fs scope entry is a path glob or an object with a text `path`, not " + value.dump());
}

std::expected<std::filesystem::path, std::string> normalise_requested_path(std::string_view raw) {
    if (raw.empty()) return std::unexpected(std::string("forbidden path: the path is empty"));
    if (raw.find('\0') != std::string_view::npos) {
        return std::unexpected(std::string("forbidden path: the path holds a NUL byte"));
    }
    // Windows takes a backslash between names as well as "/".
    constexpr std::string_view kSeparators =
        std::filesystem::path::preferred_separator == '/' ? "/" : "/\\";
    // The loop runs while start is at most the size, so the final segment is always examined,
    // including an empty one after a trailing separator. Only an exact ".." segment is refused;
    // "a..b" and "..." pass.
    for (std::size_t start = 0; start <= raw.size();) {
        std::size_t end = raw.find_first_of(kSeparators, start);
        if (end == std::string_view::npos) end = raw.size();
        if (raw.substr(start, end - start) == "..") {
            return std::unexpected("forbidden path: " + std::string(raw) +
                                   " (`..` segments are not allowed)");
        }
        start = end + 1;
    }
    std::error_code error;
    // `absolute` resolves a relative request against the process's current working folder.
    std::filesystem::path path = std::filesystem::absolute(path_from_utf8(raw), error);
    if (error) {
        return std::unexpected("cannot make " + std::string(raw) + " absolute: " + error.message());
    }
    // `lexically_normal` folds "." segments and repeated separators without touching the file
    // system, so links are not resolved here.
    path = path.lexically_normal();
    // "/a/b/" names the same as "/a/b"; the root stays "/".
    if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
    return path;
}

std::expected<FsScope, std::string> FsScope::compile(const ScopeEntries<FsScopeEntry>& entries,
                                                     const PathVariables& variables,
                                                     bool require_literal_leading_dot) {
    // The same options serve the allow and deny globs, so the leading-dot rule applies to both.
    GlobOptions options{.path_mode = true, .literal_leading_dot = require_literal_leading_dot};
    FsScope scope;
    auto allow = compile_all(entries.allow, variables, options);
    if (!allow) return std::unexpected(allow.error());
    auto deny = compile_all(entries.deny, variables, options);
    if (!deny) return std::unexpected(deny.error());
    // The members are set only after both lists compile, so a failure never yields a partly filled
    // scope.
    scope.allow_ = std::move(*allow);
    scope.deny_ = std::move(*deny);
    return scope;
}

bool FsScope::admits(const std::filesystem::path& normalised) const {
    // Globs are matched against the generic, '/'-separated UTF-8 text of the path.
    const std::string text = generic_utf8_of(normalised);
    for (const Glob& glob : deny_) {
        if (glob.matches(text)) return false;
    }
    for (const Glob& glob : allow_) {
        if (glob.matches(text)) return true;
    }
    return false;
}

std::expected<std::filesystem::path, std::string> FsScope::check(std::string_view raw) const {
    auto path = normalise_requested_path(raw);
    // Normalisation errors are returned unchanged, before any glob is consulted.
    if (!path) return path;
    if (!admits(*path)) return std::unexpected("forbidden path: " + generic_utf8_of(*path));
    return path;
}

std::expected<void, std::string> FsScope::check_tree(
    const std::filesystem::path& folder,
    const std::optional<std::filesystem::path>& moved_to) const {
    std::error_code error;
    // `symlink_status` does not follow a link. A link to a folder, a plain file, a missing path,
    // or a status error therefore counts as not a folder, and the call succeeds with nothing to
    // walk.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return {};
    // The default directory options do not descend through links to folders, so a linked folder is
    // checked only as one entry.
    std::filesystem::recursive_directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        if (!admits(entry)) return std::unexpected("forbidden path: " + generic_utf8_of(entry));
        if (moved_to) {
            // Each entry's path relative to `folder` is replayed under `moved_to`. For example,
            // folder /a, entry /a/x/y and `moved_to` /b give /b/x/y.
            std::filesystem::path target = *moved_to / entry.lexically_relative(folder);
            if (!admits(target))
                return std::unexpected("forbidden path: " + generic_utf8_of(target));
        }
    }
    // The loop stops at the first error from construction or increment. A folder that cannot be
    // fully listed is refused, not passed.
    if (error) {
        return std::unexpected("cannot check the entries of `" + utf8_of(folder) +
                               "`: " + error.message());
    }
    return {};
}

}  // namespace kt::shell
