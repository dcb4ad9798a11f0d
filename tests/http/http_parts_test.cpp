// The client's pure parts: status texts, error descriptions, the proxy
// choice, the announced length and the redirect rules.

#include <gtest/gtest.h>

#include <map>

#include "shell/net/http_error.h"
#include "shell/net/http_message.h"
#include "shell/net/proxy_settings.h"
#include "shell/net/redirect_policy.h"
#include "shell/net/status_text.h"

namespace kt::shell {
namespace {

// Each case pairs a status with the full expected text. A registered code gets its code and
// phrase. Codes that are in range but unregistered (299, 306, 418, 599) keep the number and get
// "<unknown status code>" in place of a phrase.
TEST(StatusText, RegisteredPhraseOrUnknown) {
    const std::pair<std::uint16_t, std::string_view> cases[] = {
        {200, "200 OK"},
        {204, "204 No Content"},
        {299, "299 <unknown status code>"},
        {306, "306 <unknown status code>"},
        {404, "404 Not Found"},
        {413, "413 Content Too Large"},
        {418, "418 <unknown status code>"},
        {422, "422 Unprocessable Content"},
        {451, "451 Unavailable For Legal Reasons"},
        {511, "511 Network Authentication Required"},
        {599, "599 <unknown status code>"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
}

// The description is the kind's fixed text. When the error carries a URL, " for url (...)" is
// appended; with nullopt the text stays bare, as in the builder, decode and upgrade cases.
TEST(HttpErrorDescription, KindTextThenTheUrl) {
    const std::pair<HttpError, std::string_view> cases[] = {
        {{HttpErrorKind::builder, std::nullopt}, "builder error"},
        {{HttpErrorKind::request, "http://127.0.0.1:8080/a"},
         "error sending request for url (http://127.0.0.1:8080/a)"},
        {{HttpErrorKind::redirect, "http://h/"}, "error following redirect for url (http://h/)"},
        {{HttpErrorKind::body, "http://h/"}, "request or response body error for url (http://h/)"},
        {{HttpErrorKind::decode, std::nullopt}, "error decoding response body"},
        {{HttpErrorKind::upgrade, std::nullopt}, "error upgrading connection"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.description(), text);
}

// The cases trace the rules. For "http", lower-case http_proxy beats HTTP_PROXY, and HTTPS_PROXY
// is ignored. ALL_PROXY serves when the scheme's variable is absent, and an empty http_proxy falls
// through to all_proxy. no_proxy beats NO_PROXY. When REQUEST_METHOD is set, only the upper-case
// HTTP_PROXY is dropped.
TEST(ProxyChoice, SchemeVariableThenAllProxyLowerCaseFirst) {
    using Environment = std::map<std::string, std::string, std::less<>>;
    struct Case {
        std::string scheme;
        Environment environment;
        ProxyChoice expected;
    };
    const Case cases[] = {
        {"http", {}, {"", ""}},
        {"http", {{"HTTP_PROXY", "http://upper:1"}}, {"http://upper:1", ""}},
        {"http",
         {{"http_proxy", "http://lower:1"}, {"HTTP_PROXY", "http://upper:1"}},
         {"http://lower:1", ""}},
        {"http", {{"HTTPS_PROXY", "http://s:1"}}, {"", ""}},
        {"https",
         {{"HTTPS_PROXY", "http://s:1"}, {"HTTP_PROXY", "http://h:1"}},
         {"http://s:1", ""}},
        {"https", {{"ALL_PROXY", "socks5://all:1"}}, {"socks5://all:1", ""}},
        {"http", {{"http_proxy", ""}, {"all_proxy", "http://all:1"}}, {"http://all:1", ""}},
        {"http",
         {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "localhost,.example"}},
         {"http://p:1", "localhost,.example"}},
        {"http", {{"no_proxy", "*"}, {"NO_PROXY", "other"}}, {"", "*"}},
        // In a CGI program HTTP_PROXY is a request header, not a setting.
        {"http", {{"HTTP_PROXY", "http://attacker:1"}, {"REQUEST_METHOD", "GET"}}, {"", ""}},
        {"http",
         {{"http_proxy", "http://lower:1"}, {"REQUEST_METHOD", "GET"}},
         {"http://lower:1", ""}},
    };
    for (const Case& c : cases) {
        // Stands in for the process environment: a missing name yields nullopt, and a present one
        // yields its value, even an empty one.
        auto lookup = [&](std::string_view name) -> std::optional<std::string> {
            auto it = c.environment.find(name);
            if (it == c.environment.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(choose_proxy(c.scheme, lookup), c.expected) << c.scheme;
    }
}

// The header name matches case-insensitively and spaces around the value are trimmed.
// 1099511627776 needs more than 32 bits. A list of equal values counts as one value, but differing
// values give none. A sign makes the value invalid, and Transfer-Encoding voids Content-Length.
TEST(AnnouncedLength, ContentLengthUnlessTransferEncodingOrNonsense) {
    const std::pair<HttpHeaders, std::optional<std::uint64_t>> cases[] = {
        {{{"Content-Length", "10"}}, 10},
        {{{"content-length", " 1099511627776 "}}, 1099511627776},
        {{{"Content-Length", "10, 10"}}, 10},
        {{{"Content-Length", "10, 11"}}, std::nullopt},
        {{{"Content-Length", "-1"}}, std::nullopt},
        {{{"Content-Length", "+5"}}, std::nullopt},
        {{{"Content-Length", "10"}, {"Transfer-Encoding", "chunked"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [headers, expected] : cases)
        EXPECT_EQ(announced_content_length(headers), expected);
}

// A HEAD stays HEAD even on a 303, and a 302 keeps a PUT's method and its body. None of the
// statuses in the loop counts as a followed redirect.
TEST(RedirectPolicy, HeadStaysHeadAndOnlyTheFiveRedirectsAreFollowed) {
    auto from = Url::parse("http://a.example/x");
    auto to = Url::parse("http://a.example/y");
    // Stops the test before a failed parse could be dereferenced.
    ASSERT_TRUE(from && to);
    HttpRequest head;
    head.method = "HEAD";
    EXPECT_EQ(redirected_request(head, 303, *from, *to).method, "HEAD");
    HttpRequest put;
    put.method = "PUT";
    put.body = std::vector<std::uint8_t>{1};
    EXPECT_EQ(redirected_request(put, 302, *from, *to).method, "PUT");
    EXPECT_TRUE(redirected_request(put, 302, *from, *to).body);
    for (std::uint16_t status : {300, 304, 305, 306, 309, 200})
        EXPECT_FALSE(is_followed_redirect(status));
}

}  // namespace
}  // namespace kt::shell
