/*
 * Refuses a URL that holds an ASCII control character, a byte below 0x20 or 0x7f. Otherwise it
 * refuses one that the shared URL scope does not admit.
 */
#include "shell/plugins/opener/opener_url_scope.h"

#include <algorithm>

namespace kt::shell {

std::expected<void, std::string> check_opener_url(const UrlScope& scope, std::string_view url) {
    // The byte is taken as unsigned, so bytes of 0x80 and above are never counted as control
    // characters.
    auto is_control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
    if (std::ranges::any_of(url, is_control)) {
        return std::unexpected(std::string("forbidden URL: it holds a control character"));
    }
    if (!url_scope_admits(scope, url)) {
        return std::unexpected("forbidden URL: " + std::string(url) +
                               " is not in the opener's scope");
    }
    return {};
}

}  // namespace kt::shell
