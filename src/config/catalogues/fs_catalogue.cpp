// The catalogue of the file-system namespace "fs": the allow/deny pair of
// each command (two "allow-" permissions reach further), permissions that
// group several commands, three scope permissions for each base directory
// and six sets for each base directory, all made by rule from the tables
// below.

#include <initializer_list>

#include "src/config/catalogues/catalogue_builders.h"
#include "src/config/catalogues/namespace_catalogues.h"

namespace kt::config::catalogues {
namespace {

using NameList = std::initializer_list<std::string_view>;

// In the order of their "allow-" identifiers.
constexpr std::string_view kCommands[] = {
    "copy_file",
    "create",
    "exists",
    "fstat",
    "ftruncate",
    "lstat",
    "mkdir",
    "open",
    "read",
    "read_dir",
    "read_file",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "remove",
    "rename",
    "seek",
    "size",
    "stat",
    "truncate",
    "unwatch",
    "watch",
    "write",
    "write_file",
    "write_text_file",
};
static_assert(in_key_order(kCommands));

// Two permissions and the set "deny-default".
constexpr std::string_view kDefaultSet[] = {
    "create-app-specific-dirs",
    "read-app-specific-dirs-recursive",
    "deny-default",
};

// "allow-" permissions that allow more than their own command; their
// "deny-" twins deny the command alone.
struct WiderAllow {
    std::string_view command;
    NameList allowed;
};
const WiderAllow kWiderAllows[] = {
    {"read_text_file_lines", {"read_text_file_lines", "read_text_file_lines_next"}},
    {"write_file", {"write_file", "open", "write"}},
};

// Permissions that allow several commands at once.  "scope-app-index" and
// "scope-app-recursive" stand in the lists as they are: they name scope
// permissions, not commands, and are not turned into scope entries.
struct GroupedPermission {
    std::string_view identifier;
    NameList allowed;
};
// clang-format off
const GroupedPermission kGroupedPermissions[] = {
    {"create-app-specific-dirs", {"mkdir", "scope-app-index"}},
    {"read-all", {"read_dir", "read_file", "read", "open", "read_text_file",
                  "read_text_file_lines", "read_text_file_lines_next", "seek", "stat", "lstat",
                  "fstat", "exists", "watch", "unwatch"}},
    {"read-app-specific-dirs-recursive", {"read_dir", "read_file", "read_text_file",
                                          "read_text_file_lines", "read_text_file_lines_next",
                                          "exists", "scope-app-recursive"}},
    {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
    {"read-files", {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
                    "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
    {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
    {"write-all", {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate",
                   "write", "write_file", "write_text_file"}},
    {"write-files", {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
                     "write_file", "write_text_file"}},
};
// clang-format on

// Permissions that carry nothing but their identifier.
constexpr std::string_view kBarePermissions[] = {
    "deny-webview-data-linux",
    "deny-webview-data-windows",
    "scope",
};

// Base directories and the path variables their scope permissions cover.
// "app" combines five application folders, in this order.
struct BaseDirectory {
    std::string_view name;
    NameList path_variables;
};
const BaseDirectory kBaseDirectories[] = {
    {"app", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
    {"appcache", {"$APPCACHE"}},
    {"appconfig", {"$APPCONFIG"}},
    {"appdata", {"$APPDATA"}},
    {"applocaldata", {"$APPLOCALDATA"}},
    {"applog", {"$APPLOG"}},
    {"audio", {"$AUDIO"}},
    {"cache", {"$CACHE"}},
    {"config", {"$CONFIG"}},
    {"data", {"$DATA"}},
    {"desktop", {"$DESKTOP"}},
    {"document", {"$DOCUMENT"}},
    {"download", {"$DOWNLOAD"}},
    {"exe", {"$EXE"}},
    {"font", {"$FONT"}},
    {"home", {"$HOME"}},
    {"localdata", {"$LOCALDATA"}},
    {"log", {"$LOG"}},
    {"picture", {"$PICTURE"}},
    {"public", {"$PUBLIC"}},
    {"resource", {"$RESOURCE"}},
    {"runtime", {"$RUNTIME"}},
    {"temp", {"$TEMP"}},
    {"template", {"$TEMPLATE"}},
    {"video", {"$VIDEO"}},
};

// The three scope permissions of a base directory d: "scope-" d suffix.
// For each path variable v in turn they hold {"path": v} and, where the
// kind has a child pattern, {"path": v + pattern}.
constexpr std::string_view kScopePrefix = "scope-";
constexpr std::string_view kPathMember = "path";
struct ScopeKind {
    std::string_view suffix;
    std::string_view child_pattern;  // empty: the variable alone
};
constexpr ScopeKind kScopeKinds[] = {
    {"", "/*"},
    {"-index", ""},
    {"-recursive", "/**"},
};

// The six sets of a base directory d: "allow-" d suffix, holding an access
// permission and then the scope permission "scope-" d scope_suffix.
struct DirectorySetKind {
    std::string_view suffix;
    std::string_view access;
    std::string_view scope_suffix;
};
// clang-format off
constexpr DirectorySetKind kDirectorySetKinds[] = {
    {"-meta",            "read-meta", "-index"},
    {"-meta-recursive",  "read-meta", "-recursive"},
    {"-read",            "read-all",  ""},
    {"-read-recursive",  "read-all",  "-recursive"},
    {"-write",           "write-all", ""},
    {"-write-recursive", "write-all", "-recursive"},
};
// clang-format on

// The one set outside the directory rule.
constexpr std::string_view kDenyDefaultIdentifier = "deny-default";
constexpr std::string_view kDenyDefaultMembers[] = {
    "deny-webview-data-linux",
    "deny-webview-data-windows",
};

Names as_names(NameList list) {
    return Names(list.begin(), list.size());
}

std::string joined(std::string_view a, std::string_view b, std::string_view c) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

shell::Permission allow_permission(std::string_view command) {
    for (const WiderAllow& wider : kWiderAllows) {
        if (wider.command == command) {
            return allowing_permission(command_permission_identifier(kAllowPrefix, command),
                                       as_names(wider.allowed));
        }
    }
    return allow_command_permission(command);
}

shell::Permission scope_permission(const BaseDirectory& directory, const ScopeKind& kind) {
    shell::Permission permission;
    permission.identifier = joined(kScopePrefix, directory.name, kind.suffix);
    std::vector<Json>& entries = permission.scope_allow.emplace();
    bool with_child = !kind.child_pattern.empty();
    entries.reserve(directory.path_variables.size() * (with_child ? 2 : 1));
    for (std::string_view variable : directory.path_variables) {
        entries.push_back(scope_entry(kPathMember, std::string(variable)));
        if (with_child) {
            entries.push_back(scope_entry(kPathMember, joined(variable, kind.child_pattern, "")));
        }
    }
    return permission;
}

shell::PermissionSet directory_set(const BaseDirectory& directory, const DirectorySetKind& kind) {
    std::string scope = joined(kScopePrefix, directory.name, kind.scope_suffix);
    const std::string_view members[] = {kind.access, scope};
    return permission_set(joined(kAllowPrefix, directory.name, kind.suffix), members);
}

shell::PermissionMap fs_permissions() {
    shell::PermissionMap permissions;
    for (std::string_view command : kCommands) {
        insert_permission(permissions, allow_permission(command));
    }
    for (std::string_view command : kCommands) {
        insert_permission(permissions, deny_command_permission(command));
    }
    for (const GroupedPermission& grouped : kGroupedPermissions) {
        insert_permission(permissions, allowing_permission(std::string(grouped.identifier),
                                                           as_names(grouped.allowed)));
    }
    for (std::string_view identifier : kBarePermissions) {
        insert_permission(permissions, bare_permission(identifier));
    }
    for (const BaseDirectory& directory : kBaseDirectories) {
        for (const ScopeKind& kind : kScopeKinds) {
            insert_permission(permissions, scope_permission(directory, kind));
        }
    }
    return permissions;
}

shell::PermissionSetMap fs_permission_sets() {
    shell::PermissionSetMap sets;
    for (const BaseDirectory& directory : kBaseDirectories) {
        for (const DirectorySetKind& kind : kDirectorySetKinds) {
            insert_permission_set(sets, directory_set(directory, kind));
        }
    }
    insert_permission_set(sets,
                          permission_set(std::string(kDenyDefaultIdentifier), kDenyDefaultMembers));
    return sets;
}

}  // namespace

shell::PermissionCatalogue fs_catalogue() {
    return shell::PermissionCatalogue{
        .default_set = permission_set(std::string(shell::kDefaultSetIdentifier), kDefaultSet),
        .permissions = fs_permissions(),
        .permission_sets = fs_permission_sets(),
        .global_scope_schema = std::nullopt,
    };
}

}  // namespace kt::config::catalogues
