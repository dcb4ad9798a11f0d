#pragma once

// One request and its response on a client's connection cache: the curl
// easy handle, driven on the calling thread through the client's multi
// handle.  The head and the body are waited for separately, and a body
// that nobody reads is not received: the transfer pauses as soon as no
// sink takes the bytes.  Internal to the HTTP client; used by one thread at
// a time (only ClientState::cancel may come from another).

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "shell/config/url.h"
#include "shell/net/client_state.h"
#include "shell/net/curl_handles.h"
#include "shell/net/http_body_sink.h"
#include "shell/net/http_error.h"
#include "shell/net/http_message.h"
#include "shell/net/proxy_settings.h"

namespace kt::shell::detail {

class Transfer {
public:
    // The most that the head of a response may take, interim responses
    // included; past it the request fails as a request that could not be
    // sent.
    static constexpr std::size_t kMaxHeadBytes = std::size_t{1} << 20;

    // Sets up `request` (already validated) for `url`, through the system's
    // proxy for it, and adds it to the client; nothing is sent before
    // wait_head().  Fails with the request error when the system cannot
    // name the proxy, and with the builder error when libcurl refuses a
    // setting.
    static std::expected<std::unique_ptr<Transfer>, HttpError> start(
        std::shared_ptr<ClientState> client, const HttpRequest& request, const Url& url);

    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sends the request and waits for the head of the response, passing
    // over interim (1xx) responses.
    std::expected<HttpResponseHead, HttpError> wait_head();

    // Hands body bytes to `sink` until it wants no more or the body has
    // ended; true once the whole body has been received.
    std::expected<bool, HttpError> read_body(HttpBodySink& sink);

    const std::string& url() const noexcept { return url_; }
    void cancel_client() const noexcept { client_->cancel(); }

private:
    enum class Drive : std::uint8_t { reached, canceled, failed };

    Transfer(std::shared_ptr<ClientState> client, std::string url);
    bool configure(const HttpRequest& request, const ProxyChoice& proxy);
    template <class Reached>
    Drive drive(Reached reached);
    void collect_finished();
    std::expected<bool, HttpError> body_outcome() const;

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    void take_header_line(std::string_view line);

    std::shared_ptr<ClientState> client_;
    std::string url_;
    std::vector<std::uint8_t> request_body_;
    curl::HeaderList request_headers_;
    // Declared after what it points into, so it is released first.
    curl::EasyHandle easy_;
    bool added_ = false;

    HttpHeaders response_headers_;
    std::size_t head_bytes_ = 0;
    long status_ = 0;
    bool head_complete_ = false;
    bool finished_ = false;
    CURLcode result_ = CURLE_OK;
    HttpBodySink* sink_ = nullptr;
    bool paused_ = false;
};

}  // namespace kt::shell::detail
