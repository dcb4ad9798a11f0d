#pragma once

// The HTTP client: one client per task, never shared, whose connections
// stay in its own cache for 90 seconds of idleness.  Its defaults:
//   - redirects (301, 302, 303, 307, 308) followed, at most 10 in a row;
//   - no request, connect or read time-out;
//   - the proxy that the system names for each request URL (see system_proxy.h);
//   - the header "Accept: */*" unless the request has its own Accept;
//   - no compression asked for and none undone: bodies arrive as sent;
//   - HTTPS verified against the built-in public roots only;
//   - http and https URLs only.
// send() returns once the head of the final response is in; the body is
// read through the response, so a status can be tested before any byte of
// the body is received.

#include <expected>
#include <memory>
#include <string>

#include "shell/net/http_error.h"
#include "shell/net/http_message.h"
#include "shell/net/http_response.h"

namespace kt::shell {

namespace detail {
struct ClientState;
}

struct HttpClientOptions {
    // PEM bundle of the roots that HTTPS servers are verified against in
    // place of the built-in list; empty: the built-in list.
    std::string root_certificates;
};

class HttpClient {
public:
    // The error is the builder error when libcurl cannot be set up.
    static std::expected<HttpClient, HttpError> create(HttpClientOptions options = {});

    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    // Sends `request`, follows its redirects and waits for the head of the
    // final response.  Errors: builder (the URL, method or a header is not
    // valid), request (connecting, TLS, sending, or a malformed head),
    // redirect (more than 10, or to a URL that cannot be used), canceled.
    std::expected<HttpResponse, HttpError> send(HttpRequest request);

    // Any thread: what the client waits for ends with the cancellation
    // error, and so does everything it is asked to do afterwards.
    void cancel() const noexcept;

private:
    explicit HttpClient(std::shared_ptr<detail::ClientState> state);
    std::shared_ptr<detail::ClientState> state_;
};

}  // namespace kt::shell
