#pragma once

// Permission catalogues: for each command namespace, the named permissions
// (which commands each allows or denies, which scope entries it carries)
// and the named sets that gather them.
//
// Every map orders its keys by their bytes, a key that is a prefix of
// another first (std::less<std::string> compares as unsigned bytes).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/support/json.h"

namespace kt::shell {

enum class PlatformTag : std::uint8_t { desktop_linux, macos, windows, android, ios };

struct Permission {
    std::string identifier{};
    std::optional<std::string> description{};
    std::vector<std::string> allowed_commands{};
    std::vector<std::string> denied_commands{};
    std::optional<std::vector<Json>> scope_allow{};
    std::optional<std::vector<Json>> scope_deny{};
    std::optional<std::vector<PlatformTag>> platforms{};
};

struct PermissionSet {
    std::string identifier{};
    std::string description{};
    std::vector<std::string> members{};  // permission or set identifiers
};

using PermissionMap = std::map<std::string, Permission, std::less<>>;
using PermissionSetMap = std::map<std::string, PermissionSet, std::less<>>;

struct PermissionCatalogue {
    std::optional<PermissionSet> default_set;
    PermissionMap permissions;
    PermissionSetMap permission_sets;  // the default set is not one of these
    std::optional<Json> global_scope_schema;
};

// Namespace name -> catalogue.
using CatalogueMap = std::map<std::string, PermissionCatalogue, std::less<>>;

// Identifier of every catalogue's default set.
inline constexpr std::string_view kDefaultSetIdentifier = "default";

// Inserts under `key`; a value already there is replaced and released.
template <class Map, class Value>
void insert_replacing(Map& map, std::string key, Value&& value) {
    map.insert_or_assign(std::move(key), std::forward<Value>(value));
}

// A set member as a (catalogue, identifier) pair.  A plain member names an
// entry of `current`; a namespaced one ("core:window:default") is split at
// its last colon.
struct MemberReference {
    std::string_view catalogue;
    std::string_view identifier;
};
MemberReference split_member(std::string_view member, std::string_view current);

// Looks up a set by identifier ("default" names the default set).
const PermissionSet* find_permission_set(const PermissionCatalogue& catalogue,
                                         std::string_view identifier);
const Permission* find_permission(const PermissionCatalogue& catalogue,
                                  std::string_view identifier);

// What a set member names: a permission, a set, or nothing.
using MemberTarget = std::variant<std::monostate, const Permission*, const PermissionSet*>;
MemberTarget resolve_member(const CatalogueMap& catalogues, std::string_view current,
                            std::string_view member);

}  // namespace kt::shell
