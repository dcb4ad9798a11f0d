/*
 * Runs a scripted HTTP/1.1 server for tests over loopback TCP, optionally wrapped in TLS. A
 * constructor-started acceptor thread polls the listening socket and an eventfd, and it hands each
 * accepted socket to its own thread running serve. serve loops over keep-alive requests:
 * read_request parses one request, the request is recorded, respond picks the route's handler, and
 * the head and body are written according to the response's framing and fault options. All of
 * these threads share one Shared block, guarded by its mutex, whose condition variable wakes the
 * waiting accessors and cuts delays short once the destructor sets stopping.
 */
#include "tests/support/scripted_http_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include "tests/support/loopback_listener.h"

namespace kt::test {
namespace {

// Lowers ASCII letters only and ignores the locale, which is enough for header names and tokens.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Strips spaces and tabs from both ends, plus a trailing CR left at a line's end.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Returns the first match in list order; later headers with the same name are never seen.
std::optional<std::string> find_header(const HeaderList& headers, std::string_view name) {
    for (const auto& [n, v] : headers) {
        if (same_name(n, name)) return v;
    }
    return std::nullopt;
}

std::string path_of(std::string_view target) {
    if (auto scheme = target.find("://"); scheme != std::string_view::npos) {
        auto slash = target.find('/', scheme + 3);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    return std::string(target.substr(0, target.find('?')));
}

// One period of the generated pattern, repeated to a size worth a write.
const std::vector<std::uint8_t>& pattern_block() {
    // The block is 1 MiB, which is 16 periods of 65,536, so block[offset % size] always equals
    // pattern_byte(offset) and the serving code can index it for any offset.
    static const std::vector<std::uint8_t> block = [] {
        std::vector<std::uint8_t> b(1 << 20);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = pattern_byte(i);
        return b;
    }();
    return block;
}

struct SslDeleter {
    void operator()(SSL* ssl) const noexcept { SSL_free(ssl); }
};

}  // namespace

void clear_proxy_environment() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        ::unsetenv(name);
    }
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    return find_header(headers, name);
}

// Owned through a shared_ptr. The mutex guards every field except body_bytes_sent, which is
// atomic, and tls, which is set once in the constructor before any thread starts.
struct ScriptedHttpServer::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, Handler, std::less<>> routes;
    std::vector<RecordedRequest> requests;
    std::size_t connections = 0;
    std::size_t tls_failures = 0;
    std::atomic<std::uint64_t> body_bytes_sent{0};
    std::vector<int> open_fds;
    std::vector<std::thread> threads;
    bool stopping = false;
    SSL_CTX* tls = nullptr;

    ~Shared() {
        if (tls != nullptr) SSL_CTX_free(tls);
    }

    // Waits `delay`, cut short when the server stops.
    void pause(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, delay, [&] { return stopping; });
    }
};

// One accepted connection, plain or TLS.
class ScriptedHttpServer::Connection {
public:
    // Takes ownership of the socket and of the SSL object, which may be null for plain
    // connections; both are released when the connection is destroyed.
    Connection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~Connection() {
        // The SSL object is freed before the descriptor it was bound to is closed.
        ssl_.reset();
        ::close(fd_);
    }

    int fd() const noexcept { return fd_; }
    // SSL_accept runs on the connection's own thread and blocks, so a stalled client holds up only
    // that thread.
    bool handshake() { return !ssl_ || SSL_accept(ssl_.get()) == 1; }

    // A return above zero is a byte count; zero or less means the connection ended or failed. TLS
    // reads are capped at 1 MiB so the size fits SSL_read's int.
    long read_some(char* data, std::size_t size) {
        if (ssl_)
            return SSL_read(ssl_.get(), data,
                            static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
        while (true) {
            ssize_t n = ::recv(fd_, data, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

    // Loops over partial writes and returns false on any error or zero-length write. MSG_NOSIGNAL
    // stops a vanished peer from raising SIGPIPE on this path.
    bool write_all(const void* data, std::size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            long n;
            if (ssl_) {
                n = SSL_write(ssl_.get(), p,
                              static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
            } else {
                n = ::send(fd_, p, size, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
            }
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Ends the connection with a plain FIN, without a TLS close.
    void drop() { ::shutdown(fd_, SHUT_RDWR); }

private:
    int fd_;
    std::unique_ptr<SSL, SslDeleter> ssl_;
};

ScriptedHttpServer::ScriptedHttpServer() : ScriptedHttpServer(Options{}) {}

ScriptedHttpServer::ScriptedHttpServer(Options options)
    : options_(options), shared_(std::make_shared<Shared>()) {
    // A client that goes away must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // The certificate is generated per server and loaded into the context from memory BIOs. The
    // context takes its own references, so the local certificate and key are freed whether or not
    // loading succeeded.
    if (options_.tls) {
        certificate_ = SelfSignedCertificate::generate();
        shared_->tls = SSL_CTX_new(TLS_server_method());
        BIO* cert_bio = BIO_new_mem_buf(certificate_.certificate_pem.data(),
                                        static_cast<int>(certificate_.certificate_pem.size()));
        X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
        BIO_free(cert_bio);
        BIO* key_bio = BIO_new_mem_buf(certificate_.private_key_pem.data(),
                                       static_cast<int>(certificate_.private_key_pem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
        BIO_free(key_bio);
        bool ok = shared_->tls && cert && key && SSL_CTX_use_certificate(shared_->tls, cert) == 1 &&
                  SSL_CTX_use_PrivateKey(shared_->tls, key) == 1;
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!ok) throw std::runtime_error("TLS set-up of the test server failed");
    }

    // The acceptor is started last because accept_loop reads listen_fd_ and wake_fd_. Writing to
    // the eventfd is how the destructor wakes its poll.
    LoopbackListener listener = listen_on_loopback();
    listen_fd_ = listener.fd;
    port_ = listener.port;
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
    acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters. Setting stopping cuts pauses short and stops new connections from being
// handed off. The eventfd ends the acceptor, which is joined before the threads list is taken, so
// no thread is added afterwards.
ScriptedHttpServer::~ScriptedHttpServer() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->changed.notify_all();
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
    acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(shared_->mutex);
        // Shutdown rather than close: each serving thread still owns its descriptor, and shutdown
        // makes its blocked read or write return so the thread can finish and be joined.
        for (int fd : shared_->open_fds) ::shutdown(fd, SHUT_RDWR);
        threads = std::move(shared_->threads);
    }
    for (std::thread& t : threads) t.join();
    ::close(listen_fd_);
    ::close(wake_fd_);
}

void ScriptedHttpServer::on(std::string path, ScriptedResponse response) {
    // Each request gets its own copy of the captured response.
    on(std::move(path), Handler([response](const RecordedRequest&) { return response; }));
}

void ScriptedHttpServer::on(std::string path, Handler handler) {
    std::lock_guard lock(shared_->mutex);
    // A later registration for the same path replaces the earlier one. Routes may change while
    // connections are being served, because respond looks them up under the mutex.
    shared_->routes[std::move(path)] = std::move(handler);
}

// Example: prefix "/r", hops 3 and final "/done" register /r/1 to /r/2, /r/2 to /r/3 and /r/3 to
// /done, and return "/r/1". With hops 0 nothing is registered.
std::string ScriptedHttpServer::redirect_chain(const std::string& prefix, std::size_t hops,
                                               const std::string& final_path, int status) {
    for (std::size_t i = 1; i <= hops; ++i) {
        std::string next = i == hops ? final_path : prefix + "/" + std::to_string(i + 1);
        on(prefix + "/" + std::to_string(i), ScriptedResponse::redirect(status, next));
    }
    return prefix + "/1";
}

std::string ScriptedHttpServer::url(std::string_view path) const {
    // The path is appended exactly as given.
    return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
           std::string(path);
}

std::vector<RecordedRequest> ScriptedHttpServer::requests() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requests;
}

std::size_t ScriptedHttpServer::connections() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->connections;
}

std::size_t ScriptedHttpServer::tls_handshake_failures() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->tls_failures;
}

bool ScriptedHttpServer::wait_for_tls_handshake_failures(std::size_t count,
                                                         std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    // serve bumps tls_failures and notifies under the same mutex, so the predicate cannot miss an
    // increment.
    return shared_->changed.wait_for(lock, timeout, [&] { return shared_->tls_failures >= count; });
}

std::uint64_t ScriptedHttpServer::body_bytes_sent() const {
    // Counts only body bytes written successfully, not chunk size lines or head bytes, and needs
    // no lock.
    return shared_->body_bytes_sent.load();
}

bool ScriptedHttpServer::wait_for_requests(std::string_view path, std::size_t count,
                                           std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    // Matches the recorded path exactly; since path_of drops the query, "/a?x" and "/a" both count
    // for "/a".
    return shared_->changed.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(
                   std::ranges::count(shared_->requests, path, &RecordedRequest::path)) >= count;
    });
}

// Only this thread accepts connections. A failed accept is retried, and any activity on the
// eventfd ends the loop.
void ScriptedHttpServer::accept_loop() {
    while (true) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SSL* ssl = nullptr;
        // The SSL object is only bound to the socket here; the handshake happens later in serve.
        if (shared_->tls) {
            ssl = SSL_new(shared_->tls);
            SSL_set_fd(ssl, fd);
        }
        auto connection = std::make_unique<Connection>(fd, ssl);
        std::lock_guard lock(shared_->mutex);
        // Returning here destroys the new connection and closes its socket, so no thread starts
        // after the destructor has begun collecting them.
        if (shared_->stopping) return;
        // Connections are numbered in accept order starting at 1, and each request is tagged with
        // its connection's number.
        std::size_t number = ++shared_->connections;
        shared_->open_fds.push_back(fd);
        shared_->changed.notify_all();
        shared_->threads.emplace_back(
            [this, number, c = std::move(connection)]() mutable { serve(std::move(c), number); });
    }
}

// The handler is copied out under the lock and called without it, so a handler may itself call
// on() or requests().
ScriptedResponse ScriptedHttpServer::respond(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(shared_->mutex);
        auto it = shared_->routes.find(request.path);
        if (it != shared_->routes.end()) handler = it->second;
    }
    if (!handler) {
        ScriptedResponse missing;
        missing.status = 404;
        missing.reason = "Not Found";
        missing.body = "no route for " + request.path;
        return missing;
    }
    return handler(request);
}

namespace {

// Reads one request from `buffer`, topping it up from `read`; false when
// the connection ends first.
template <class Read>
bool read_request(std::string& buffer, Read read, RecordedRequest& request) {
    // buffer outlives a single request, so bytes of a pipelined next request stay in it for the
    // next call.
    char chunk[64 * 1024];
    auto fill = [&]() {
        long n = read(chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    };
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!fill()) return false;
    }
    std::string_view head(buffer.data(), end);
    std::size_t line_end = head.find("\r\n");
    std::string_view request_line = head.substr(0, line_end);
    // The request line is split at its first two spaces, and the HTTP version is not read.
    std::size_t sp1 = request_line.find(' ');
    std::size_t sp2 = request_line.find(' ', sp1 + 1);
    request.method = std::string(request_line.substr(0, sp1));
    request.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
    request.path = path_of(request.target);
    // Header lines without a colon are skipped.
    std::string_view rest = line_end == std::string_view::npos ? "" : head.substr(line_end + 2);
    while (!rest.empty()) {
        std::size_t eol = rest.find("\r\n");
        std::string_view line = rest.substr(0, eol);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                         std::string(trim(line.substr(colon + 1))));
        }
        if (eol == std::string_view::npos) break;
        rest.remove_prefix(eol + 2);
    }
    // Removes the head and its blank line (end + 4 bytes) before the body is read.
    buffer.erase(0, end + 4);

    // Content-Length wins over Transfer-Encoding; with neither, the body is empty.
    if (auto length = find_header(request.headers, "Content-Length")) {
        std::size_t n = std::stoull(*length);
        while (buffer.size() < n) {
            if (!fill()) return false;
        }
        request.body = buffer.substr(0, n);
        buffer.erase(0, n);
    } else if (auto te = find_header(request.headers, "Transfer-Encoding");
               te && te->find("chunked") != std::string::npos) {
        while (true) {
            std::size_t eol;
            while ((eol = buffer.find("\r\n")) == std::string::npos) {
                if (!fill()) return false;
            }
            // Example: "5\r\nhello\r\n" gives eol 1 and size 5, so it waits for 1+2+5+2 = 10
            // bytes, appends "hello" and erases all 10. A size of zero ends the body.
            std::size_t size = std::stoull(buffer.substr(0, eol), nullptr, 16);
            while (buffer.size() < eol + 2 + size + 2) {
                if (!fill()) return false;
            }
            request.body += buffer.substr(eol + 2, size);
            buffer.erase(0, eol + 2 + size + 2);
            if (size == 0) break;
        }
    }
    return true;
}

}  // namespace

// Runs on the connection's own thread and answers requests one after another on the same socket
// until the client ends it, a write fails, or the response calls for closing.
void ScriptedHttpServer::serve(std::unique_ptr<Connection> connection, std::size_t number) {
    Shared& shared = *shared_;
    auto finish = [&] {
        std::lock_guard lock(shared.mutex);
        std::erase(shared.open_fds, connection->fd());
    };
    // A failed handshake is counted and announced, and returning destroys the connection, which
    // closes its socket.
    if (!connection->handshake()) {
        std::lock_guard lock(shared.mutex);
        ++shared.tls_failures;
        std::erase(shared.open_fds, connection->fd());
        shared.changed.notify_all();
        return;
    }
    std::string buffer;
    auto read = [&](char* data, std::size_t size) { return connection->read_some(data, size); };
    while (true) {
        RecordedRequest request;
        request.connection = number;
        if (!read_request(buffer, read, request)) break;
        {
            std::lock_guard lock(shared.mutex);
            // The request is recorded and announced before any delay, so a waiter sees it while
            // the response is still held back.
            shared.requests.push_back(request);
        }
        shared.changed.notify_all();

        ScriptedResponse response = respond(request);
        if (response.delay_before_head.count() > 0) shared.pause(response.delay_before_head);
        if (response.before_head) response.before_head();

        // A non-zero generated size replaces body entirely.
        const std::uint64_t size = response.generated_body_bytes > 0 ? response.generated_body_bytes
                                                                     : response.body.size();
        // These responses send no body, but the head still announces size; for example, HEAD of a
        // 10-byte body gets "Content-Length: 10".
        bool no_body = request.method == "HEAD" || response.status / 100 == 1 ||
                       response.status == 204 || response.status == 304;
        bool close = response.close_after || response.framing == BodyFraming::until_close ||
                     response.drop_after_body_bytes.has_value() ||
                     same_name(request.header("Connection").value_or(""), "close");

        std::string head =
            "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
        switch (response.framing) {
            case BodyFraming::content_length:
                // A Content-Length among the scripted headers is left as it is. Otherwise
                // announced_length takes the place of the real size; with a 10-byte body and
                // announced_length 20, the head says 20 but only 10 bytes follow.
                if (!find_header(response.headers, "Content-Length")) {
                    head += "Content-Length: " +
                            std::to_string(response.announced_length.value_or(size)) + "\r\n";
                }
                break;
            case BodyFraming::chunked:
                head += "Transfer-Encoding: chunked\r\n";
                break;
            case BodyFraming::until_close:
                break;
        }
        if (close) head += "Connection: close\r\n";
        head += "\r\n";
        // Interim responses go out in the same write, ahead of the status line.
        head.insert(0, response.interim_responses);
        if (!connection->write_all(head.data(), head.size())) break;

        bool ok = true;
        if (!no_body && response.delay_before_body.count() > 0)
            shared.pause(response.delay_before_body);
        if (!no_body) {
            // Example: a size of 100 with drop_after_body_bytes 40 sends 40 body bytes and then
            // leaves the loop.
            std::uint64_t limit = std::min(size, response.drop_after_body_bytes.value_or(size));
            const std::vector<std::uint8_t>& block = pattern_block();
            auto piece = [&](std::uint64_t offset, std::size_t max) -> std::string_view {
                if (response.generated_body_bytes == 0) {
                    return std::string_view(response.body).substr(offset, max);
                }
                // A generated piece ends at the block's end, so it may be shorter than max; the
                // loop asks again from the new offset.
                std::size_t at = static_cast<std::size_t>(offset % block.size());
                return {reinterpret_cast<const char*>(block.data()) + at,
                        std::min(max, block.size() - at)};
            };
            std::uint64_t sent = 0;
            while (ok && sent < limit) {
                std::size_t max =
                    static_cast<std::size_t>(std::min<std::uint64_t>(limit - sent, 1 << 20));
                if (response.framing == BodyFraming::chunked) {
                    // A chunk size of at least 1 keeps a chunk_bytes of 0 from stopping progress.
                    max = std::min(max, std::max<std::size_t>(response.chunk_bytes, 1));
                }
                std::string_view bytes = piece(sent, max);
                if (response.framing == BodyFraming::chunked) {
                    char size_line[32];
                    int n = std::snprintf(size_line, sizeof size_line, "%zx\r\n", bytes.size());
                    ok = connection->write_all(size_line, static_cast<std::size_t>(n)) &&
                         connection->write_all(bytes.data(), bytes.size()) &&
                         connection->write_all("\r\n", 2);
                } else {
                    ok = connection->write_all(bytes.data(), bytes.size());
                }
                if (ok) {
                    sent += bytes.size();
                    shared.body_bytes_sent += bytes.size();
                }
            }
            // Leaving here skips the terminating zero chunk and falls through to drop, which ends
            // the connection with a FIN.
            if (ok && response.drop_after_body_bytes) break;
            if (ok && response.framing == BodyFraming::chunked)
                ok = connection->write_all("0\r\n\r\n", 5);
        }
        if (!ok || close) break;
    }
    // The descriptor is removed from open_fds before the socket is shut down, so the destructor
    // does not shut it down again. Destroying the connection after this function returns closes
    // the socket.
    finish();
    connection->drop();
}

}  // namespace kt::test
