#pragma once

// The URLs that the HTTP plugin may fetch: the command scope that the
// call's grants attach, whose entries are URL patterns ({"url": pattern},
// or the bare pattern) in which "*" stands for any run of characters.
// Deny entries win over allow entries; an empty scope admits nothing.

#include <expected>
#include <string>
#include <string_view>

#include "shell/acl/capability_table.h"
#include "shell/acl/url_pattern.h"
#include "shell/support/json.h"

namespace kt::shell {

struct HttpScopeEntry {
    UrlPattern pattern;
    static std::expected<HttpScopeEntry, std::string> from_scope_entry(const Json& value);
};

using HttpScope = ScopeEntries<HttpScopeEntry>;

// `url` is the normalised text of the URL.
bool http_scope_admits(const HttpScope& scope, std::string_view url);

// "url not allowed on the configured scope: <url>".
std::string scope_refusal(std::string_view url);

}  // namespace kt::shell
