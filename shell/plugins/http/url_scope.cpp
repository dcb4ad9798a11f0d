/*
 * Reads HTTP scope entries, each either a bare pattern string or an object with a string "url",
 * and decides whether a URL is admitted. Any matching deny entry refuses the URL; otherwise some
 * allow entry must match it.
 */
#include "shell/plugins/http/url_scope.h"

#include <algorithm>

namespace kt::shell {

std::expected<HttpScopeEntry, std::string> HttpScopeEntry::from_scope_entry(const Json& value) {
    // Any other JSON type, or an object without a string "url", falls through to the error.
    if (value.is_string()) return HttpScopeEntry{UrlPattern(value.get<std::string>())};
    if (value.is_object()) {
        auto url = value.find("url");
        if (url != value.end() && url->is_string()) {
            return HttpScopeEntry{UrlPattern(url->get<std::string>())};
        }
    }
    return std::unexpected("an HTTP scope entry is a URL pattern or {\"url\": pattern}, not " +
                           value.dump());
}

bool http_scope_admits(const HttpScope& scope, std::string_view url) {
    auto matches = [&](const HttpScopeEntry& entry) { return entry.pattern.matches(url); };
    // Deny is tested first, so a URL matched by both lists is refused.
    if (std::ranges::any_of(scope.deny, matches)) return false;
    return std::ranges::any_of(scope.allow, matches);
}

std::string scope_refusal(std::string_view url) {
    return "url not allowed on the configured scope: " + std::string(url);
}

}  // namespace kt::shell
