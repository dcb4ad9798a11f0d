/*
 * Creates HTTP clients around a shared curl multi handle and sends requests through them,
 * following redirects in its own loop. send checks the request, starts a transfer and waits for
 * its head. For a followed redirect status that has a Location, it drains the redirect's body,
 * rewrites the request and loops. The final head and its still-open transfer become the
 * HttpResponse. A cancel sets a flag in the shared state, which send checks after each drain.
 */
#include "shell/net/http_client.h"

#include "shell/net/client_state.h"
#include "shell/net/http_message.h"
#include "shell/net/redirect_policy.h"
#include "shell/net/root_certificates.h"
#include "shell/net/transfer.h"

namespace kt::shell {
namespace {

// A redirect's own body is read and dropped, so that its connection can
// carry the next request; past this much the connection is given up instead.
constexpr std::size_t kRedirectBodyDrainLimit = 64 * 1024;

// Counts a redirect's body and drops it. wants_more turns false at the drain limit, which pauses
// the transfer.
class DiscardingSink final : public HttpBodySink {
public:
    void append(std::span<const std::uint8_t> bytes) override { received_ += bytes.size(); }
    bool wants_more() const override { return received_ < kRedirectBodyDrainLimit; }

private:
    std::size_t received_ = 0;
};

bool is_http_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

// Fails with the builder error before any transfer starts. There is no URL in the error when
// parsing fails. The normalised URL is given when the scheme is not http or https, the host is
// empty, or the method or a header is not valid.
std::expected<Url, HttpError> checked_url(const HttpRequest& request) {
    auto url = Url::parse(request.url);
    if (!url) return std::unexpected(HttpError{HttpErrorKind::builder, std::nullopt});
    HttpError invalid{HttpErrorKind::builder, url->str()};
    if (!is_http_scheme(url->scheme()) || url->host().empty()) return std::unexpected(invalid);
    if (!is_valid_method(request.method)) return std::unexpected(invalid);
    for (const HttpHeader& header : request.headers) {
        if (!is_valid_header(header)) return std::unexpected(invalid);
    }
    return std::move(*url);
}

}  // namespace

HttpClient::HttpClient(std::shared_ptr<detail::ClientState> state) : state_(std::move(state)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

std::expected<HttpClient, HttpError> HttpClient::create(HttpClientOptions options) {
    HttpError failed{HttpErrorKind::builder, std::nullopt};
    if (!curl::ensure_initialized()) return std::unexpected(failed);
    auto state = std::make_shared<detail::ClientState>();
    state->multi.reset(curl_multi_init());
    if (!state->multi) return std::unexpected(failed);
    // An empty option picks the built-in roots. Otherwise the bundle is kept in the state itself,
    // so the span stays valid for as long as the state lives.
    if (options.root_certificates.empty()) {
        state->root_certificates = builtin_root_certificates();
    } else {
        state->root_certificates_override = std::move(options.root_certificates);
        state->root_certificates = state->root_certificates_override;
    }
    return HttpClient(std::move(state));
}

void HttpClient::cancel() const noexcept {
    state_->cancel();
}

std::expected<HttpResponse, HttpError> HttpClient::send(HttpRequest request) {
    auto checked = checked_url(request);
    if (!checked) return std::unexpected(checked.error());
    Url url = std::move(*checked);
    // followed counts the redirects already taken. The limit check fails when one more would pass
    // kMaxRedirects, so at most kMaxRedirects + 1 transfers start.
    for (std::size_t followed = 0;; ++followed) {
        auto transfer = detail::Transfer::start(state_, request, url);
        if (!transfer) return std::unexpected(transfer.error());
        auto head = (*transfer)->wait_head();
        if (!head) return std::unexpected(head.error());
        auto location =
            is_followed_redirect(head->status) ? head->header("Location") : std::nullopt;
        // A redirect without a location is the final response.
        if (!location) return HttpResponse(std::move(*transfer), std::move(*head));

        HttpError cannot_follow{HttpErrorKind::redirect, url.str()};
        auto next = url.join(trim(*location));
        if (!next || !is_http_scheme(next->scheme()) || next->host().empty()) {
            return std::unexpected(cannot_follow);
        }
        if (followed == kMaxRedirects) return std::unexpected(cannot_follow);
        if (request.redirect_allowed && !request.redirect_allowed(*next)) {
            return std::unexpected(cannot_follow);
        }
        DiscardingSink drain;
        (void)(*transfer)->read_body(drain);
        if (state_->is_canceled()) {
            return std::unexpected(HttpError{HttpErrorKind::canceled, url.str()});
        }
        // Built before request and url are overwritten, since both the old request and the old URL
        // feed it.
        HttpRequest following = redirected_request(request, head->status, url, *next);
        transfer->reset();
        request = std::move(following);
        url = std::move(*next);
    }
}

}  // namespace kt::shell
