/*
 * Resolves permission-set members against the catalogues. split_member turns a member string into
 * a catalogue and identifier pair, and resolve_member looks that pair up, trying a permission
 * before a set.
 */
#include "shell/acl/permission_catalogue.h"

namespace kt::shell {

MemberReference split_member(std::string_view member, std::string_view current) {
    // Splitting at the last colon lets catalogue names contain colons: "core:window:default" gives
    // catalogue "core:window" and identifier "default".
    std::size_t colon = member.rfind(':');
    if (colon == std::string_view::npos) return {current, member};
    return {member.substr(0, colon), member.substr(colon + 1)};
}

const PermissionSet* find_permission_set(const PermissionCatalogue& catalogue,
                                         std::string_view identifier) {
    // The default set is reachable only through this identifier, since it is kept outside
    // permission_sets.
    if (identifier == kDefaultSetIdentifier) {
        return catalogue.default_set ? &*catalogue.default_set : nullptr;
    }
    auto it = catalogue.permission_sets.find(identifier);
    return it == catalogue.permission_sets.end() ? nullptr : &it->second;
}

const Permission* find_permission(const PermissionCatalogue& catalogue,
                                  std::string_view identifier) {
    auto it = catalogue.permissions.find(identifier);
    return it == catalogue.permissions.end() ? nullptr : &it->second;
}

MemberTarget resolve_member(const CatalogueMap& catalogues, std::string_view current,
                            std::string_view member) {
    MemberReference ref = split_member(member, current);
    auto it = catalogues.find(ref.catalogue);
    if (it == catalogues.end()) return std::monostate{};
    // When a permission and a set share an identifier, the permission wins.
    if (const Permission* p = find_permission(it->second, ref.identifier)) return p;
    if (const PermissionSet* s = find_permission_set(it->second, ref.identifier)) return s;
    return std::monostate{};
}

}  // namespace kt::shell
