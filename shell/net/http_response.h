#pragma once

// A response whose head has arrived; its body is received only as it is
// read.  Releasing a response before its body has been read ends the
// transfer, and the rest of the body is never received.  A response and
// its client are used from one thread at a time; cancel() may come from
// any thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "shell/net/http_body_sink.h"
#include "shell/net/http_error.h"
#include "shell/net/http_message.h"

namespace kt::shell {

namespace detail {
class Transfer;
}

class HttpResponse {
public:
    HttpResponse(HttpResponse&&) noexcept;
    HttpResponse& operator=(HttpResponse&&) noexcept;
    ~HttpResponse();

    const HttpResponseHead& head() const noexcept { return head_; }
    std::uint16_t status() const noexcept { return head_.status; }

    // Passes the body to `sink` until the body has ended (true) or the sink
    // wants no more for now (false; a later call goes on from there).
    std::expected<bool, HttpError> read_body(HttpBodySink& sink);

    // The next piece of the body, at most `max_bytes` long (at least 1), or
    // none once the body has ended.
    std::expected<std::optional<std::vector<std::uint8_t>>, HttpError> read_chunk(
        std::size_t max_bytes);

    // The rest of the body.  One longer than `max_bytes` (announced so, or
    // received so) fails with the body error, and its rest is not received.
    std::expected<std::vector<std::uint8_t>, HttpError> read_all(
        std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

    // Any thread: a body read in progress or to come ends with the
    // cancellation error.
    void cancel() const noexcept;

private:
    friend class HttpClient;
    HttpResponse(std::unique_ptr<detail::Transfer> transfer, HttpResponseHead head);

    std::unique_ptr<detail::Transfer> transfer_;
    HttpResponseHead head_;
    std::vector<std::uint8_t> carry_;  // received beyond the last chunk
    bool ended_ = false;
};

}  // namespace kt::shell
