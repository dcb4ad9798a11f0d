#pragma once

// The addresses that the opener may hand to the system: its global scope
// (see shell/acl/url_scope.h).

#include <expected>
#include <string>
#include <string_view>

#include "shell/acl/url_scope.h"

namespace kt::shell {

// The refusal when the scope does not admit `url`.  A URL never holds a
// raw control character, so one that does is refused whatever the scope.
std::expected<void, std::string> check_opener_url(const UrlScope& scope, std::string_view url);

}  // namespace kt::shell
