#pragma once

// What the HTTP client sends and what it hands back before the body.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config/url.h"

namespace kt::shell {

struct HttpHeader {
    std::string name;
    std::string value;

    friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

using HttpHeaders = std::vector<HttpHeader>;

struct HttpRequest {
    std::string method = "GET";
    // Any text; one that is not an absolute http or https URL fails with the
    // builder error when the request is sent.
    std::string url;
    // Sent as given, after the client's default `Accept: */*` unless the
    // list has an Accept header of its own.
    HttpHeaders headers;
    std::optional<std::vector<std::uint8_t>> body;
    // Asked before each redirect is followed, with the URL it leads to; a
    // false answer ends the request with the redirect error.  Empty: every
    // redirect within the limit is followed.
    std::function<bool(const Url&)> redirect_allowed;

    static HttpRequest get(std::string url) {
        HttpRequest request;
        request.url = std::move(url);
        return request;
    }
};

// The head of the final response, after the redirects were followed.
struct HttpResponseHead {
    std::uint16_t status = 0;
    HttpHeaders headers;  // in the order received, names as the server wrote them
    // The body length that the response announces; none when it announces
    // none (chunked transfer, or a body that ends with the connection).
    std::optional<std::uint64_t> content_length;
    std::string url;  // normalised URL of the final response

    // The first header of that name (compared without regard to case).
    std::optional<std::string_view> header(std::string_view name) const;
};

// The text without the spaces and tabs around it (a header value's
// optional white space).
std::string_view trim(std::string_view text) noexcept;

// Case-insensitive comparison of ASCII header names.
bool header_name_equals(std::string_view a, std::string_view b) noexcept;

// A method is an HTTP token; a header name is a token, a header value holds
// no CR, LF or NUL.  Anything else could smuggle text into the request.
// The headers that frame the request (Content-Length, Transfer-Encoding,
// Host, Connection) are the client's own: a request that sets one could
// make the server read a second request out of its body, so they are not
// valid either.
bool is_valid_method(std::string_view method) noexcept;
bool is_valid_header(const HttpHeader& header) noexcept;
bool is_framing_header(std::string_view name) noexcept;

// The announced length of a response with these headers: none when a
// Transfer-Encoding is present (which overrides Content-Length) or when
// Content-Length is absent or not a plain decimal number; a list of equal
// values counts as that value.
std::optional<std::uint64_t> announced_content_length(const HttpHeaders& headers);

}  // namespace kt::shell
