#pragma once

// The paths that the file-system commands may touch: the plugin's global
// scope, whose entries are path globs ("**" spans folders, "*" stays within
// one name) that may begin with a path variable.  Deny entries win over
// allow entries.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/capability_table.h"
#include "shell/acl/glob.h"
#include "shell/plugins/fs/path_variables.h"
#include "shell/support/json.h"

namespace kt::shell {

// One scope entry as the capability table stores it: a bare text or an
// object {"path": text}.
struct FsScopeEntry {
    std::string pattern;
    static std::expected<FsScopeEntry, std::string> from_scope_entry(const Json& value);
};

// A requested path made absolute (against the working folder) and
// lexically normalised, without a trailing "/".  Refuses an empty text, a
// NUL byte and any ".." segment: a path never climbs out of where it
// names.
std::expected<std::filesystem::path, std::string> normalise_requested_path(std::string_view raw);

class FsScope {
public:
    // With `require_literal_leading_dot`, a wildcard does not match a name
    // that begins with "."; without it such names are in scope like any
    // other.  An entry whose variable has no folder here is left out.
    static std::expected<FsScope, std::string> compile(const ScopeEntries<FsScopeEntry>& entries,
                                                       const PathVariables& variables,
                                                       bool require_literal_leading_dot);

    // The normalised path when the scope admits it, else the refusal.
    std::expected<std::filesystem::path, std::string> check(std::string_view raw) const;

    bool admits(const std::filesystem::path& normalised) const;

    // Blocking: for work on a whole folder (recursive removal, renaming),
    // whose entries the check of its own path does not cover.  Every entry
    // below `folder` must be in scope, and, when the folder moves to
    // `moved_to`, in scope at its new place too.  Links are not followed.
    std::expected<void, std::string> check_tree(
        const std::filesystem::path& folder,
        const std::optional<std::filesystem::path>& moved_to) const;

private:
    std::vector<Glob> allow_;
    std::vector<Glob> deny_;
};

}  // namespace kt::shell
