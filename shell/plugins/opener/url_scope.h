#pragma once

// The addresses that the opener may hand to the system: its global scope,
// whose entries are URL patterns ({"url": pattern}, or the bare pattern) in
// which "*" stands for any run of characters.  Deny entries win.

#include <expected>
#include <string>
#include <string_view>

#include "shell/acl/capability_table.h"
#include "shell/acl/url_pattern.h"
#include "shell/support/json.h"

namespace kt::shell {

struct OpenerScopeEntry {
    UrlPattern pattern;
    static std::expected<OpenerScopeEntry, std::string> from_scope_entry(const Json& value);
};

// The refusal when the scope does not admit `url`.  A URL never holds a
// raw control character, so one that does is refused whatever the scope.
std::expected<void, std::string> check_opener_url(const ScopeEntries<OpenerScopeEntry>& scope,
                                                  std::string_view url);

}  // namespace kt::shell
