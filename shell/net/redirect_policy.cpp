/*
 * Decides which redirects are followed and builds the request for the next hop. redirected_request
 * copies the previous request, then rewrites the method and drops the body according to the
 * status, and filters headers against two name tables through header_name_equals.
 */
#include "shell/net/redirect_policy.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace kt::shell {
namespace {

// Left out only when the body is dropped.
constexpr std::array<std::string_view, 4> kBodyHeaders{"Content-Type", "Content-Length",
                                                       "Content-Encoding", "Transfer-Encoding"};
// Left out only when the redirect crosses origins, whether or not the body is kept.
constexpr std::array<std::string_view, 3> kCredentialHeaders{"Authorization", "Proxy-Authorization",
                                                             "Cookie"};

bool named_in(std::string_view name, std::span<const std::string_view> names) {
    return std::ranges::any_of(names,
                               [&](std::string_view n) { return header_name_equals(n, name); });
}

}  // namespace

bool is_followed_redirect(std::uint16_t status) noexcept {
    switch (status) {
        case 301:
        case 302:
        case 303:
        case 307:
        case 308:
            return true;
        default:
            return false;
    }
}

HttpRequest redirected_request(const HttpRequest& previous, std::uint16_t status, const Url& from,
                               const Url& to) {
    HttpRequest next;
    next.url = to.str();
    next.redirect_allowed = previous.redirect_allowed;
    next.method = previous.method;
    next.body = previous.body;
    bool drop_body = false;
    // Any method but HEAD becomes GET (a PUT under 303 turns into a GET); a HEAD keeps its method,
    // but any body is still dropped.
    if (status == 303) {
        if (previous.method != "HEAD") next.method = "GET";
        drop_body = true;
    } else if ((status == 301 || status == 302) && previous.method == "POST") {
        next.method = "GET";
        drop_body = true;
    }
    if (drop_body) next.body.reset();
    // Compared between the two Urls, not the URL texts.
    bool same_origin = from.same_origin(to);
    for (const HttpHeader& header : previous.headers) {
        if (drop_body && named_in(header.name, kBodyHeaders)) continue;
        // A cross-origin 307 keeps the body and its headers but still loses the credentials.
        if (!same_origin && named_in(header.name, kCredentialHeaders)) continue;
        next.headers.push_back(header);
    }
    return next;
}

}  // namespace kt::shell
