#pragma once

// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port, scripted by
// the test: per-path responses that may misbehave on purpose (announce a
// length they do not send, drop the connection mid-body, wait before the
// head, chunk the body, redirect in chains), over plain TCP or TLS with a
// certificate made for the run.  Every request is recorded with its
// headers.  Each connection is served on its own thread, with keep-alive.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/self_signed_certificate.h"

namespace kt::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::size_t connection = 0;  // 1 for the first connection accepted, and so on
    std::string method;
    std::string target;  // as sent: a path, or an absolute URL when sent to a proxy
    std::string path;    // the target's path, without the query
    HeaderList headers;
    std::string body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

enum class BodyFraming : std::uint8_t {
    content_length,  // Content-Length (the real one, or `announced_length`)
    chunked,         // Transfer-Encoding: chunked
    until_close,     // no length; the connection closes after the body
};

struct ScriptedResponse {
    int status = 200;
    std::string reason = "Scripted";
    HeaderList headers;
    std::string body;
    // When non-zero: a body of this many bytes of pattern_byte(i) in place
    // of `body`, produced as it is sent.
    std::uint64_t generated_body_bytes = 0;
    BodyFraming framing = BodyFraming::content_length;
    std::optional<std::uint64_t> announced_length;       // Content-Length in place of the real one
    std::optional<std::uint64_t> drop_after_body_bytes;  // close abruptly after this many
    std::size_t chunk_bytes = 4096;                      // for chunked framing
    // Sent as it is before the head, e.g. an interim "103 Early Hints".
    std::string interim_responses;
    std::chrono::milliseconds delay_before_head{0};
    std::chrono::milliseconds delay_before_body{0};  // after the head has been sent
    std::function<void()> before_head;               // runs on the connection's thread
    bool close_after = false;

    static ScriptedResponse ok(std::string body) {
        ScriptedResponse r;
        r.body = std::move(body);
        return r;
    }
    static ScriptedResponse redirect(int status, std::string location) {
        ScriptedResponse r;
        r.status = status;
        r.headers = {{"Location", std::move(location)}};
        return r;
    }
};

// The byte at offset `i` of a generated body (period 65,536).
inline std::uint8_t pattern_byte(std::uint64_t i) noexcept {
    return static_cast<std::uint8_t>((i ^ (i >> 8)) & 0xff);
}

// Unsets every proxy variable of the process environment, so that requests
// to the loopback servers go straight to them whatever the shell had set.
void clear_proxy_environment();

class ScriptedHttpServer {
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    struct Options {
        bool tls = false;
    };

    ScriptedHttpServer();
    explicit ScriptedHttpServer(Options options);
    // Closes every connection and joins every thread.
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    // Unknown paths get "404 Not Found".
    void on(std::string path, ScriptedResponse response);
    void on(std::string path, Handler handler);
    // `<prefix>/1` ... `<prefix>/<hops>` each redirect to the next, the last
    // to `final_path`; returns the path of the first hop.
    std::string redirect_chain(const std::string& prefix, std::size_t hops,
                               const std::string& final_path, int status = 302);

    std::uint16_t port() const noexcept { return port_; }
    // "http://127.0.0.1:<port><path>" (https in TLS mode).
    std::string url(std::string_view path) const;
    const std::string& certificate_pem() const noexcept { return certificate_.certificate_pem; }

    std::vector<RecordedRequest> requests() const;
    std::size_t connections() const;
    std::size_t tls_handshake_failures() const;
    // The server learns of a refused handshake after the client has moved
    // on; false when the count was not reached in time.
    bool wait_for_tls_handshake_failures(std::size_t count,
                                         std::chrono::milliseconds timeout) const;
    // Body bytes written to sockets, all responses together.
    std::uint64_t body_bytes_sent() const;
    // False when the count was not reached in time.
    bool wait_for_requests(std::string_view path, std::size_t count,
                           std::chrono::milliseconds timeout) const;

private:
    class Connection;
    struct Shared;
    void accept_loop();
    void serve(std::unique_ptr<Connection> connection, std::size_t number);
    ScriptedResponse respond(const RecordedRequest& request);

    Options options_;
    SelfSignedCertificate certificate_;
    std::shared_ptr<Shared> shared_;
    int listen_fd_ = -1;
    int wake_fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
};

}  // namespace kt::test
