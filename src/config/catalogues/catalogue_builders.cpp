/*
 * Helpers that assemble permission catalogues. A permission identifier is a prefix followed by the
 * command name, with the name passed through identifier_char. per_command_catalogue gives each
 * listed command an allow permission and a deny permission, and adds a default set of the given
 * members. The insert helpers key each map by a copy of the entry's identifier, taken before the
 * entry is moved in, and replace any entry already stored under that key.
 */
#include "src/config/catalogues/catalogue_builders.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace kt::config::catalogues {

std::string command_permission_identifier(std::string_view prefix, std::string_view command) {
    std::string identifier;
    identifier.reserve(prefix.size() + command.size());
    identifier.append(prefix).append(command);
    // The cast is there because iterator arithmetic takes a signed difference. Only the command
    // part is transformed; the prefix is kept as it stands.
    auto command_begin = identifier.begin() + static_cast<std::ptrdiff_t>(prefix.size());
    std::transform(command_begin, identifier.end(), command_begin, identifier_char);
    return identifier;
}

std::vector<std::string> text_list(Names names) {
    std::vector<std::string> list;
    list.reserve(names.size());
    for (std::string_view name : names) list.emplace_back(name);
    return list;
}

shell::Permission allow_command_permission(std::string_view command) {
    // The list is a single-element view over the parameter itself, read only while this call runs.
    return allowing_permission(command_permission_identifier(kAllowPrefix, command),
                               Names(&command, 1));
}

shell::Permission deny_command_permission(std::string_view command) {
    shell::Permission permission;
    permission.identifier = command_permission_identifier(kDenyPrefix, command);
    permission.denied_commands = text_list(Names(&command, 1));
    return permission;
}

shell::Permission allowing_permission(std::string identifier, Names allowed) {
    shell::Permission permission;
    permission.identifier = std::move(identifier);
    permission.allowed_commands = text_list(allowed);
    return permission;
}

shell::Permission bare_permission(std::string_view identifier) {
    shell::Permission permission;
    permission.identifier = identifier;
    return permission;
}

// The description is left empty, and the members are copied as given, with no check that they name
// existing permissions.
shell::PermissionSet permission_set(std::string identifier, Names members) {
    return shell::PermissionSet{
        .identifier = std::move(identifier),
        .description = std::string(),
        .members = text_list(members),
    };
}

Json scope_entry(std::string_view member, std::string value) {
    Json entry = Json::object();
    entry.emplace(member, std::move(value));
    return entry;
}

void insert_permission(shell::PermissionMap& permissions, shell::Permission permission) {
    // The key is copied first because permission is moved from within the same call, and the order
    // in which arguments are evaluated is unspecified.
    std::string key = permission.identifier;
    permissions.insert_or_assign(permissions.end(), std::move(key), std::move(permission));
}

void insert_permission_set(shell::PermissionSetMap& sets, shell::PermissionSet set) {
    std::string key = set.identifier;
    sets.insert_or_assign(sets.end(), std::move(key), std::move(set));
}

shell::PermissionCatalogue per_command_catalogue(Names commands, Names default_members) {
    shell::PermissionCatalogue catalogue;
    catalogue.default_set =
        permission_set(std::string(shell::kDefaultSetIdentifier), default_members);
    // All allow permissions go in before all deny permissions. A command listed twice produces the
    // same identifier again, and the later insert replaces the earlier one.
    for (std::string_view command : commands) {
        insert_permission(catalogue.permissions, allow_command_permission(command));
    }
    for (std::string_view command : commands) {
        insert_permission(catalogue.permissions, deny_command_permission(command));
    }
    return catalogue;
}

}  // namespace kt::config::catalogues
