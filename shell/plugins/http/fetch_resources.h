#pragma once

// What the HTTP plugin keeps in the resource table between commands: a
// request made by `fetch` and not yet sent, and a response whose body has
// not been read.  Each owns its client (through the response, for a
// response), and closing either cancels what it waits for.

#include <atomic>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app/resource_table.h"
#include "shell/net/http_client.h"

namespace kt::shell {

class FetchRequest final : public Resource {
public:
    FetchRequest(HttpClient client, HttpRequest request)
        : client_(std::move(client)), request_(std::move(request)) {}

    // True for the first caller only: the one command that may send it.
    bool claim() noexcept { return !claimed_.exchange(true, std::memory_order_acq_rel); }
    // Sends the request (once, after claim()) and waits for the response
    // head.  The error is the text for the page.
    std::expected<HttpResponse, std::string> send();
    // Any thread: a send in progress or to come ends as cancelled.  Once a
    // response has come, it belongs to its own resource and is not touched.
    void cancel() const noexcept {
        if (!answered_.load(std::memory_order_acquire)) client_.cancel();
    }
    void close() override { cancel(); }

private:
    HttpClient client_;
    std::mutex mutex_;
    std::optional<HttpRequest> request_;
    std::atomic<bool> claimed_{false};
    std::atomic<bool> answered_{false};
};

class FetchResponse final : public Resource {
public:
    // The most that fetch_read_body holds: 256 MiB.
    static constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;

    explicit FetchResponse(HttpResponse response) : response_(std::move(response)) {}

    // True for the first caller only: the one command that may read the
    // body.
    bool claim() noexcept { return !claimed_.exchange(true, std::memory_order_acq_rel); }
    // The rest of the body (once, after claim()), at most kMaxBodyBytes.
    // The error is the text for the page.
    std::expected<std::vector<std::uint8_t>, std::string> read_all();
    void cancel() const noexcept { response_.cancel(); }
    void close() override { cancel(); }

private:
    std::mutex mutex_;
    HttpResponse response_;
    std::atomic<bool> claimed_{false};
};

}  // namespace kt::shell
