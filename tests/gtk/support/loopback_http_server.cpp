/*
 * Serves canned HTTP responses from its own thread. The constructor opens a loopback listener and
 * a wake pipe, then starts run(), which polls the pipe, the listener and each open client, buffers
 * bytes until the headers end, and calls answer() to look the path up. serve() and requests()
 * share the response table and counters with that thread under mutex_. The destructor writes to
 * the pipe to end the loop, joins the thread, and only then closes the descriptors it polled.
 */
#include "tests/gtk/support/loopback_http_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tests/support/loopback_listener.h"

namespace kt::test {
namespace {

// A client that sends more than this without finishing its headers is closed without an answer.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Loops because send may take only part of the data; MSG_NOSIGNAL keeps a peer that hung up from
// raising SIGPIPE, and on any other failure the rest is dropped.
void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Only the two statuses used here get their phrase; any other code is sent with a generic word.
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

struct Client {
    int fd;
    std::string received;
};

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    LoopbackListener listener = listen_on_loopback();
    listener_ = listener.fd;
    port_ = listener.port;
    if (::pipe2(wake_, O_CLOEXEC) != 0) fail("pipe2");
    // Started last, once every descriptor it polls is open.
    thread_ = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    char stop = 0;
    // One byte wakes the poll; the write is retried only on EINTR.
    while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::close(listener_);
}

void LoopbackHttpServer::serve(std::string path, HttpResponse response) {
    std::lock_guard lock(mutex_);
    responses_.insert_or_assign(std::move(path), std::move(response));
}

std::string LoopbackHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int LoopbackHttpServer::requests(std::string_view path) const {
    std::lock_guard lock(mutex_);
    auto found = counts_.find(path);
    return found == counts_.end() ? 0 : found->second;
}

void LoopbackHttpServer::run() {
    std::vector<Client> clients;
    for (;;) {
        // Rebuilt each round: index 0 is the wake pipe, 1 is the listener and 2 + i is client i,
        // which the loop below relies on.
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Client& client : clients) watched.push_back({client.fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Any event on the wake pipe, POLLHUP included, stops the server before any client is
        // read.
        if (watched[0].revents != 0) break;
        // Clients that sent a whole request are answered and closed; the
        // others (a browser opens spare connections) wait for more.
        std::vector<Client> waiting;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            short events = watched[2 + i].revents;
            bool done = false;
            if (events & POLLIN) {
                char buffer[4096];
                ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    done = true;
                } else {
                    client.received.append(buffer, static_cast<std::size_t>(got));
                    // A blank line ending the headers makes a whole request; any body is not read.
                    if (client.received.find("\r\n\r\n") != std::string::npos) {
                        answer(client.fd, client.received);
                        done = true;
                    } else if (client.received.size() > kMaxRequestBytes) {
                        done = true;
                    }
                }
            } else if (events & (POLLERR | POLLHUP | POLLNVAL)) {
                done = true;
            }
            if (done) {
                ::close(client.fd);
            } else {
                waiting.push_back(std::move(client));
            }
        }
        clients = std::move(waiting);
        // Accepted last: a new client has no entry in this round's poll.
        if (watched[1].revents & POLLIN) {
            // One connection is accepted per round; others wait in the backlog until the next poll
            // reports the listener again.
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) clients.push_back({client, {}});
        }
    }
    for (const Client& client : clients) ::close(client.fd);
}

void LoopbackHttpServer::answer(int client, std::string_view request) {
    // "GET /path?query HTTP/1.1"
    std::string_view line = request.substr(0, request.find("\r\n"));
    // Example: for "GET /a?b=1 HTTP/1.1", start is 3 and end is 10, so target is "/a?b=1" and path
    // is "/a". A line with no space gives an empty path.
    std::size_t start = line.find(' ');
    std::size_t end = line.find(' ', start == std::string_view::npos ? 0 : start + 1);
    std::string_view target = start == std::string_view::npos
                                  ? std::string_view{}
                                  : line.substr(start + 1, end - start - 1);
    std::string_view path = target.substr(0, target.find_first_of("?#"));

    HttpResponse response;
    // Sent when no response is registered; such misses are not counted.
    response.status = 404;
    response.content_type = "text/plain";
    response.body = "not found";
    {
        std::lock_guard lock(mutex_);
        if (auto found = responses_.find(path); found != responses_.end()) {
            response = found->second;
            ++counts_[std::string(path)];
        }
    }
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       reason(response.status) + "\r\nContent-Type: " + response.content_type +
                       "\r\nContent-Length: " + std::to_string(response.body.size()) +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    send_all(client, head);
    send_all(client, response.body);
}

}  // namespace kt::test
