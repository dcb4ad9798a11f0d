#pragma once

// The URLs that the HTTP plugin may fetch: the command scope that the
// call's grants attach (see shell/acl/url_scope.h).

#include <string>
#include <string_view>

#include "shell/acl/url_scope.h"

namespace kt::shell {

// "url not allowed on the configured scope: <url>".
std::string scope_refusal(std::string_view url);

}  // namespace kt::shell
