/*
 * Parses URL scope entries from JSON and checks a URL against a converted scope; from_scope_entry
 * is the hook CapabilityTable's conversion calls for each allow and deny value.
 */
#include "shell/acl/url_scope.h"

#include <algorithm>

namespace kt::shell {

std::expected<UrlScopeEntry, std::string> UrlScopeEntry::from_scope_entry(const Json& value) {
    if (value.is_string()) return UrlScopeEntry{UrlPattern(value.get<std::string>())};
    if (value.is_object()) {
        auto url = value.find("url");
        // Only a string "url" member counts; other object members are ignored.
        if (url != value.end() && url->is_string()) {
            return UrlScopeEntry{UrlPattern(url->get<std::string>())};
        }
    }
    return std::unexpected("a URL scope entry is a URL pattern or {\"url\": pattern}, not " +
                           value.dump());
}

bool url_scope_admits(const UrlScope& scope, std::string_view url) {
    auto matches = [&](const UrlScopeEntry& entry) { return entry.pattern.matches(url); };
    // Deny is checked first, and an empty allow list rejects every URL.
    if (std::ranges::any_of(scope.deny, matches)) return false;
    return std::ranges::any_of(scope.allow, matches);
}

}  // namespace kt::shell
