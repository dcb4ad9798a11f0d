/*
 * FetchRequest::send takes the stored request out under the mutex, so only one send ever reaches
 * the client. It then marks the request answered so that a later cancel leaves the response alone.
 * FetchResponse::read_all reads the body under its mutex, capped at kMaxBodyBytes.
 */
#include "shell/plugins/http/fetch_resources.h"

namespace kt::shell {

std::expected<HttpResponse, std::string> FetchRequest::send() {
    std::lock_guard lock(mutex_);
    if (!request_) return std::unexpected("the request has been sent already");
    HttpRequest request = std::move(*request_);
    request_.reset();
    auto response = client_.send(std::move(request));
    if (!response) return std::unexpected(response.error().description());
    // The release store pairs with the acquire load in cancel.
    answered_.store(true, std::memory_order_release);
    return std::move(*response);
}

std::expected<std::vector<std::uint8_t>, std::string> FetchResponse::read_all() {
    std::lock_guard lock(mutex_);
    auto body = response_.read_all(kMaxBodyBytes);
    if (!body) return std::unexpected(body.error().description());
    return std::move(*body);
}

}  // namespace kt::shell
