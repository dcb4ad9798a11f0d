#pragma once

// Scopes whose entries are URL patterns ({"url": pattern}, or the bare
// pattern) in which "*" stands for any run of characters.  Deny entries
// win over allow entries; an empty scope admits nothing.

#include <expected>
#include <string>
#include <string_view>

#include "shell/acl/capability_table.h"
#include "shell/acl/url_pattern.h"
#include "shell/support/json.h"

namespace kt::shell {

struct UrlScopeEntry {
    UrlPattern pattern;
    static std::expected<UrlScopeEntry, std::string> from_scope_entry(const Json& value);
};

using UrlScope = ScopeEntries<UrlScopeEntry>;

// `url` is the text to check, normalised by whoever parsed it.
bool url_scope_admits(const UrlScope& scope, std::string_view url);

}  // namespace kt::shell
