#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: it serves
// fixed responses by path from a thread of its own, one request per
// connection, and stops when it goes.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kt::test {

struct HttpResponse {
    int status = 200;
    std::string content_type = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class LoopbackHttpServer {
public:
    // Binds a free port; throws std::system_error when it cannot.
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Serves `response` for GET `path` (the query is ignored when matching).
    void serve(std::string path, HttpResponse response);
    void serve_html(std::string path, std::string html) {
        HttpResponse response;
        response.body = std::move(html);
        serve(std::move(path), std::move(response));
    }

    std::uint16_t port() const noexcept { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(std::string_view path) const;
    // How many requests for `path` were answered so far.
    int requests(std::string_view path) const;

private:
    void run();
    void answer(int client, std::string_view request);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, HttpResponse, std::less<>> responses_;
    std::map<std::string, int, std::less<>> counts_;
    std::thread thread_;
};

}  // namespace kt::test
