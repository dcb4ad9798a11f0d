#pragma once

// Shared pieces for building the permission catalogues from constant
// tables.  Internal to src/config/catalogues.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/permission_catalogue.h"
#include "shell/support/json.h"

namespace kt::config::catalogues {

using Names = std::span<const std::string_view>;

inline constexpr std::string_view kAllowPrefix = "allow-";
inline constexpr std::string_view kDenyPrefix = "deny-";

// The identifier of a per-command permission: `prefix`, then `command`
// with every "_" turned into "-" ("set_icon" -> "allow-set-icon").
std::string command_permission_identifier(std::string_view prefix, std::string_view command);
constexpr char identifier_char(char command_char) {
    return command_char == '_' ? '-' : command_char;
}

// True when the commands' "allow-" identifiers are strictly ascending by
// bytes, i.e. when the table lists the commands in the permission map's
// order.  For static_assert on the command tables.
constexpr bool in_key_order(Names commands) {
    auto byte = [](char c) { return static_cast<unsigned char>(identifier_char(c)); };
    for (std::size_t i = 1; i < commands.size(); ++i) {
        std::string_view a = commands[i - 1];
        std::string_view b = commands[i];
        std::size_t n = 0;
        while (n < a.size() && n < b.size() && byte(a[n]) == byte(b[n])) ++n;
        bool ascending =
            n < a.size() && n < b.size() ? byte(a[n]) < byte(b[n]) : a.size() < b.size();
        if (!ascending) return false;
    }
    return true;
}

// The same identifier made at compile time, for a command whose name is
// a constant of its own; N is prefix.size() + command.size().
template <std::size_t N>
struct IdentifierText {
    std::array<char, N> chars{};
    constexpr IdentifierText(std::string_view prefix, std::string_view command) {
        std::size_t i = 0;
        for (char c : prefix) chars[i++] = c;
        for (char c : command) chars[i++] = identifier_char(c);
    }
    constexpr std::string_view view() const { return {chars.data(), chars.size()}; }
};

// A list holding exactly `names`, with no spare room.
std::vector<std::string> text_list(Names names);

// The permission that allows `command` alone, and the one that denies it.
shell::Permission allow_command_permission(std::string_view command);
shell::Permission deny_command_permission(std::string_view command);

// A permission that allows exactly `allowed`, in that order, and carries
// nothing else.
shell::Permission allowing_permission(std::string identifier, Names allowed);

// A permission with no commands and no scope entries: its identifier only.
shell::Permission bare_permission(std::string_view identifier);

// A set with the empty description.
shell::PermissionSet permission_set(std::string identifier, Names members);

// A scope entry: a JSON object holding the one member `member` with the
// text `value`.
Json scope_entry(std::string_view member, std::string value);

// Insert under a copy of the record's identifier, with the map's end as
// the hint: a record that sorts after all others (the usual case, as the
// tables are in key order) goes in at constant cost; any other still lands
// in its place, and an equal key is replaced.
void insert_permission(shell::PermissionMap& permissions, shell::Permission permission);
void insert_permission_set(shell::PermissionSetMap& sets, shell::PermissionSet set);

// A catalogue with the default set `default_members` and, for each
// command, its "allow-" permission and then (after all of those) its
// "deny-" permission; no further sets.
shell::PermissionCatalogue per_command_catalogue(Names commands, Names default_members);

}  // namespace kt::config::catalogues
