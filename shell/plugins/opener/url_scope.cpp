/*
 * Reads opener scope entries, each either a bare pattern string or an object with a string "url",
 * and checks URLs against them. A URL holding an ASCII control character is refused first. Any
 * deny match refuses the URL, and so does the absence of an allow match.
 */
#include "shell/plugins/opener/url_scope.h"

#include <algorithm>

namespace kt::shell {

std::expected<OpenerScopeEntry, std::string> OpenerScopeEntry::from_scope_entry(const Json& value) {
    // Any other JSON type, or an object whose "url" is missing or not a string, falls through to
    // the error.
    if (value.is_string()) return OpenerScopeEntry{UrlPattern(value.get<std::string>())};
    if (value.is_object()) {
        auto url = value.find("url");
        if (url != value.end() && url->is_string()) {
            return OpenerScopeEntry{UrlPattern(url->get<std::string>())};
        }
    }
    return std::unexpected(
        "an opener scope entry is a URL pattern or an object with a text "
        "`url`, not " +
        value.dump());
}

std::expected<void, std::string> check_opener_url(const ScopeEntries<OpenerScopeEntry>& scope,
                                                  std::string_view url) {
    auto is_control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
    if (std::any_of(url.begin(), url.end(), is_control)) {
        return std::unexpected(std::string("forbidden URL: it holds a control character"));
    }
    auto matches = [&](const OpenerScopeEntry& entry) { return entry.pattern.matches(url); };
    // With an empty allow list none_of is true, so every URL is refused.
    if (std::any_of(scope.deny.begin(), scope.deny.end(), matches) ||
        std::none_of(scope.allow.begin(), scope.allow.end(), matches)) {
        return std::unexpected("forbidden URL: " + std::string(url) +
                               " is not in the opener's scope");
    }
    return {};
}

}  // namespace kt::shell
