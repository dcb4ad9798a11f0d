/*
 * Builds the refusal text for a URL that the HTTP scope does not admit.
 */
#include "shell/plugins/http/http_url_scope.h"

namespace kt::shell {

std::string scope_refusal(std::string_view url) {
    return "url not allowed on the configured scope: " + std::string(url);
}

}  // namespace kt::shell
