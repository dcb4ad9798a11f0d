#pragma once

// What the client does with a redirect: which statuses it follows, and the
// request it sends to the new location.

#include <cstddef>
#include <cstdint>

#include "shell/config/url.h"
#include "shell/net/http_message.h"

namespace kt::shell {

// Redirects followed in a row; the next one ends the request with the
// redirect error.
inline constexpr std::size_t kMaxRedirects = 10;

// 301, 302, 303, 307 and 308.
bool is_followed_redirect(std::uint16_t status) noexcept;

// The request for the redirect from `from` to `to` with `status`:
// 303, and 301 or 302 after a POST, become a GET without a body (HEAD stays
// HEAD under 303); 307 and 308 keep the method and the body.  Headers that
// describe a dropped body go with it, and credentials (Authorization,
// Proxy-Authorization, Cookie) are not carried to another origin.
HttpRequest redirected_request(const HttpRequest& previous, std::uint16_t status, const Url& from,
                               const Url& to);

}  // namespace kt::shell
