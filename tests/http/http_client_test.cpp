// The HTTP client over loopback: what it sends, what it follows, what it
// verifies, and that it receives a body only while someone reads it.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "shell/net/http_client.h"
#include "shell/net/root_certificates.h"
#include "shell/net/system_proxy.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/scripted_http_server.h"

namespace kt::shell {
namespace {

using test::BodyFraming;
using test::ScriptedHttpServer;
using test::ScriptedResponse;
using namespace std::chrono_literals;

// EXPECT_TRUE records a failed create, since ASSERT can't be used in a function that returns a
// value.
HttpClient new_client(HttpClientOptions options = {}) {
    auto client = HttpClient::create(std::move(options));
    EXPECT_TRUE(client);
    return std::move(*client);
}

// Bytes to text, byte for byte, for comparisons and failure output.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A repeatable body of n bytes from the shared pattern, so the same n always gives the same bytes
// and a received body can be compared whole.
std::string generated(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(test::pattern_byte(i));
    return bytes;
}

class HttpClientTest : public ::testing::Test {
protected:
    // Proxy variables are cleared before each test body, so no environment proxy stands between
    // the client and the loopback server.
    HttpClientTest() { test::clear_proxy_environment(); }
    ScriptedHttpServer server;
};

TEST_F(HttpClientTest, HeadArrivesBeforeTheBodyIsReceived) {
    // The head goes out at once and the body 1.5 s later.
    ScriptedResponse slow = ScriptedResponse::ok("late body");
    slow.headers = {{"X-Marker", "first"}};
    slow.delay_before_body = 1500ms;
    server.on("/slow", slow);
    HttpClient client = new_client();
    // The system's proxy resolver loads its modules on its first lookup,
    // which is not what this test times.
    ASSERT_TRUE(system_proxy_for(server.url("/slow")));

    auto started = std::chrono::steady_clock::now();
    auto response = client.send(HttpRequest::get(server.url("/slow")));
    ASSERT_TRUE(response);
    // 1000 ms is below the 1500 ms body delay, so a client that waited for the body could not
    // pass.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);
    EXPECT_EQ(response->status(), 200);
    // Lookup ignores case: the server sent X-Marker.
    EXPECT_EQ(response->head().header("x-marker"), "first");
    // 9 is the length of "late body".
    EXPECT_EQ(response->head().content_length, 9u);
    EXPECT_EQ(response->head().url, server.url("/slow"));

    auto body = response->read_all();
    ASSERT_TRUE(body);
    EXPECT_EQ(text_of(*body), "late body");
}

TEST_F(HttpClientTest, InterimResponsesAreNotTheHead) {
    ScriptedResponse hinted = ScriptedResponse::ok("final");
    // Two 1xx responses come before the 200; none of their headers may reach the final head.
    hinted.interim_responses =
        "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n"
        "HTTP/1.1 102 Processing\r\nX-Interim: yes\r\n\r\n";
    hinted.headers = {{"X-Final", "yes"}};
    server.on("/hinted", hinted);
    auto response = new_client().send(HttpRequest::get(server.url("/hinted")));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status(), 200);
    EXPECT_EQ(response->head().header("X-Final"), "yes");
    EXPECT_EQ(response->head().header("Link"), std::nullopt);
    EXPECT_EQ(response->head().header("X-Interim"), std::nullopt);
    auto body = response->read_all();
    ASSERT_TRUE(body);
    EXPECT_EQ(text_of(*body), "final");
}

TEST_F(HttpClientTest, ChunksNeverExceedTheLimitAndAddUpToTheBody) {
    ScriptedResponse chunked = ScriptedResponse::ok(generated(100'000));
    // 100 000 bytes sent as ten chunks of 10 000 and read through a 4096-byte limit, so each
    // server chunk is split across reads, for example 4096, 4096 and 1808.
    chunked.framing = BodyFraming::chunked;
    chunked.chunk_bytes = 10'000;
    server.on("/chunked", chunked);
    HttpClient client = new_client();
    auto response = client.send(HttpRequest::get(server.url("/chunked")));
    ASSERT_TRUE(response);
    // Chunked framing carries no Content-Length, so the head reports none.
    EXPECT_EQ(response->head().content_length, std::nullopt);

    std::string body;
    while (true) {
        auto chunk = response->read_chunk(4096);
        ASSERT_TRUE(chunk);
        // An empty optional, not an empty chunk, marks the end; an empty chunk before that fails
        // the test.
        if (!*chunk) break;
        ASSERT_FALSE((*chunk)->empty());
        ASSERT_LE((*chunk)->size(), 4096u);
        body += text_of(**chunk);
    }
    // EXPECT_TRUE on == keeps a failure from printing 100 000 bytes.
    EXPECT_TRUE(body == generated(100'000));
}

// A server whose response head never ends: a status line, then header
// lines for as long as the client reads them.
class EndlessHeadServer {
public:
    // Accepts one connection, reads one request, then sends the status line and filler headers
    // until told to stop or until a send fails.
    EndlessHeadServer() : listener_(test::listen_on_loopback()) {
        thread_ = std::thread([this] {
            int client = ::accept(listener_.fd, nullptr, nullptr);
            if (client < 0) return;
            char request[4096];
            (void)::recv(client, request, sizeof request, 0);
            std::string head = "HTTP/1.1 200 OK\r\n";
            // Each filler line is 10 + 1000 + 2 = 1012 bytes, so sent_ shows roughly how many
            // header lines the client took.
            std::string filler = "X-Filler: " + std::string(1000, 'f') + "\r\n";
            bool first = true;
            while (!stop_.load()) {
                const std::string& piece = first ? head : filler;
                first = false;
                // MSG_NOSIGNAL turns a write to a closed socket into an error instead of SIGPIPE,
                // so the loop ends once the client gives up.
                if (::send(client, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
                sent_ += piece.size();
            }
            ::close(client);
        });
    }
    ~EndlessHeadServer() {
        // The flag is set first, then the listener is shut down so a thread still blocked in
        // accept returns; only then is it joined.
        stop_.store(true);
        ::shutdown(listener_.fd, SHUT_RDWR);
        thread_.join();
        ::close(listener_.fd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(listener_.port) + "/"; }
    std::uint64_t sent() const { return sent_.load(); }

private:
    test::LoopbackListener listener_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::thread thread_;
};

TEST_F(HttpClientTest, AHeadThatNeverEndsFailsTheRequest) {
    EndlessHeadServer endless;
    // The server never ends the head, so the client must give up on its own.
    auto response = new_client().send(HttpRequest::get(endless.url()));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().description(),
              "error sending request for url (" + endless.url() + ")");
    // Given up within a few times the bound, not read for ever.
    EXPECT_LT(endless.sent(), std::uint64_t{16} << 20);
}

// A body held whole is bounded: one announced longer fails before any of
// it is read, one that grows past the bound fails once it has.
TEST_F(HttpClientTest, AWholeBodyPastItsBoundIsABodyError) {
    // The bound given to read_all: 1 << 20 is 1 048 576 bytes.
    constexpr std::size_t kBound = 1 << 20;
    ScriptedResponse announced;
    // A Content-Length far above the bound, which must fail before any body is read.
    announced.generated_body_bytes = 99'999'999'999'999;
    server.on("/announced", announced);
    ScriptedResponse endless;
    // Chunked with no length and 1 << 40 bytes in all, which must fail once more than the bound
    // has been read.
    endless.generated_body_bytes = std::uint64_t{1} << 40;
    endless.framing = BodyFraming::chunked;
    server.on("/endless", endless);
    // A body of exactly the bound must still be accepted, as the last request checks.
    ScriptedResponse exact = ScriptedResponse::ok(generated(kBound));
    server.on("/exact", exact);
    for (std::string path : {"/announced", "/endless"}) {
        auto response = new_client().send(HttpRequest::get(server.url(path)));
        ASSERT_TRUE(response);
        auto body = response->read_all(kBound);
        ASSERT_FALSE(body) << path;
        EXPECT_EQ(body.error().description(),
                  "request or response body error for url (" + server.url(path) + ")");
    }
    // Under 64 MiB sent across both failures shows neither body was read to the end.
    EXPECT_LT(server.body_bytes_sent(), std::uint64_t{64} << 20);
    auto response = new_client().send(HttpRequest::get(server.url("/exact")));
    ASSERT_TRUE(response);
    auto body = response->read_all(kBound);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), kBound);
}

TEST_F(HttpClientTest, RedirectsRewriteTheRequestAsTheirStatusSays) {
    server.on("/target", ScriptedResponse::ok("done"));
    struct Case {
        int status;
        std::string method_after;
        bool body_after;
    };
    // 301, 302 and 303 turn the POST into a GET without its body; 307 and 308 keep the method and
    // the body.
    const Case cases[] = {
        {301, "GET", false}, {302, "GET", false}, {303, "GET", false},
        {307, "POST", true}, {308, "POST", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::string from = "/moved/" + std::to_string(c.status);
        server.on(from, ScriptedResponse::redirect(c.status, "/target"));
        // Each case adds exactly two requests, the redirect and the one that follows it, counted
        // from here.
        std::size_t seen = server.requests().size();
        HttpRequest request;
        request.method = "POST";
        request.url = server.url(from);
        request.headers = {{"Content-Type", "text/plain"}, {"Authorization", "Bearer same-origin"}};
        request.body = std::vector<std::uint8_t>{'h', 'i'};

        auto response = new_client().send(std::move(request));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->head().url, server.url("/target"));
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), seen + 2);
        const auto& followed = requests.back();
        EXPECT_EQ(followed.method, c.method_after);
        EXPECT_EQ(followed.body, c.body_after ? "hi" : "");
        // Content-Type goes along with the body: it is present only when the body is kept.
        EXPECT_EQ(followed.header("Content-Type").has_value(), c.body_after);
        // Same origin: the credentials go along.
        EXPECT_EQ(followed.header("Authorization"), "Bearer same-origin");
    }
}

TEST_F(HttpClientTest, CredentialsStayBehindOnARedirectToAnotherOrigin) {
    ScriptedHttpServer other;
    other.on("/landing", ScriptedResponse::ok("elsewhere"));
    // A second server on another port counts as another origin.
    server.on("/away", ScriptedResponse::redirect(302, other.url("/landing")));
    HttpRequest request = HttpRequest::get(server.url("/away"));
    request.headers = {{"Authorization", "Bearer secret"}, {"Cookie", "a=b"}, {"X-Kept", "yes"}};

    auto response = new_client().send(std::move(request));
    ASSERT_TRUE(response);
    auto requests = other.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Authorization and Cookie stay behind on the hop to another origin, while other headers such
    // as X-Kept go along.
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(requests[0].header("Cookie"), std::nullopt);
    EXPECT_EQ(requests[0].header("X-Kept"), "yes");
}

TEST_F(HttpClientTest, RedirectsThatCannotBeFollowedEndTheRequest) {
    server.on("/to-ftp", ScriptedResponse::redirect(302, "ftp://127.0.0.1/file"));
    // A 302 with no Location header, made from an ok response by changing only its status.
    server.on("/no-location", [] {
        ScriptedResponse r = ScriptedResponse::ok("no way on");
        r.status = 302;
        return r;
    }());
    server.on("/refused", ScriptedResponse::redirect(302, "/elsewhere"));

    auto ftp = new_client().send(HttpRequest::get(server.url("/to-ftp")));
    ASSERT_FALSE(ftp);
    EXPECT_EQ(ftp.error().description(),
              "error following redirect for url (" + server.url("/to-ftp") + ")");

    // Without a location the redirect is the final response.
    auto final_302 = new_client().send(HttpRequest::get(server.url("/no-location")));
    ASSERT_TRUE(final_302);
    EXPECT_EQ(final_302->status(), 302);

    HttpRequest filtered = HttpRequest::get(server.url("/refused"));
    // The filter sees the next URL and refuses it, so the request ends with a redirect error and
    // the refused path is never requested.
    filtered.redirect_allowed = [](const Url& next) { return next.path() != "/elsewhere"; };
    auto refused = new_client().send(std::move(filtered));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, HttpErrorKind::redirect);
    for (const auto& request : server.requests()) EXPECT_NE(request.path, "/elsewhere");
}

TEST_F(HttpClientTest, RequestsThatCouldSmuggleTextAreNotSent) {
    struct Case {
        std::string method;
        HttpHeader header;
    };
    // CR LF in a header value, a space in a header name, an empty header name, CR LF in the method
    // and an empty method: each must be refused before connecting.
    const Case cases[] = {
        {"GET", {"X-Evil", "a\r\nInjected: yes"}}, {"GET", {"Bad Name", "x"}}, {"GET", {"", "x"}},
        {"GET\r\nX: y", {"X-Fine", "x"}},          {"", {"X-Fine", "x"}},
    };
    for (const Case& c : cases) {
        HttpRequest request = HttpRequest::get(server.url("/x"));
        request.method = c.method;
        request.headers = {c.header};
        auto response = new_client().send(std::move(request));
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().description(),
                  "builder error for url (" + server.url("/x") + ")");
    }
    // Not one connection was opened for any of the cases.
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(HttpClientTest, SendsTheRequestAsGivenWithoutAdditionsOfItsOwn) {
    server.on("/echo", ScriptedResponse::ok("ok"));
    HttpRequest request;
    request.method = "PUT";
    request.url = server.url("/echo");
    // X-Empty checks that a header with an empty value is still sent.
    request.headers = {{"Accept", "application/json"}, {"X-Empty", ""}};
    // A large body; the checks below confirm no Expect header is added for it.
    request.body = std::vector<std::uint8_t>(2'000'000, 'b');

    auto response = new_client().send(std::move(request));
    ASSERT_TRUE(response);
    auto recorded = server.requests().at(0);
    EXPECT_EQ(recorded.method, "PUT");
    EXPECT_EQ(recorded.body.size(), 2'000'000u);
    EXPECT_EQ(recorded.header("Accept"), "application/json");
    EXPECT_EQ(recorded.header("X-Empty"), "");
    EXPECT_EQ(recorded.header("Content-Type"), std::nullopt);
    EXPECT_EQ(recorded.header("Expect"), std::nullopt);
    EXPECT_EQ(recorded.header("User-Agent"), std::nullopt);
    std::size_t accepts = 0;
    // Accept is counted by exact name to show it was sent only once.
    for (const auto& [name, value] : recorded.headers) accepts += name == "Accept";
    EXPECT_EQ(accepts, 1u);
}

TEST_F(HttpClientTest, ConnectionsAreKeptWithinOneClientOnly) {
    server.on("/a", ScriptedResponse::ok("a"));
    HttpClient client = new_client();
    // Each body is read to the end before the next request, and all three share one connection.
    for (int i = 0; i < 3; ++i) {
        auto response = client.send(HttpRequest::get(server.url("/a")));
        ASSERT_TRUE(response);
        ASSERT_TRUE(response->read_all());
    }
    EXPECT_EQ(server.connections(), 1u);
    // A new client opens a connection of its own.
    ASSERT_TRUE(new_client().send(HttpRequest::get(server.url("/a"))));
    EXPECT_EQ(server.connections(), 2u);
}

TEST_F(HttpClientTest, CancelEndsAWaitFromAnotherThread) {
    ScriptedResponse never = ScriptedResponse::ok("too late");
    // The head is held back 20 s, twice the 10 s limit checked below.
    never.delay_before_head = 20s;
    server.on("/never", never);
    HttpClient client = new_client();
    // Cancels only once the server has seen the request, so the cancel lands while send is waiting
    // for the head.
    std::thread canceller([&] {
        server.wait_for_requests("/never", 1, 10s);
        client.cancel();
    });
    auto started = std::chrono::steady_clock::now();
    auto response = client.send(HttpRequest::get(server.url("/never")));
    canceller.join();
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::canceled);
    // Under 10 s shows the cancel cut the wait short of the 20 s delay.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // A cancelled client stays cancelled.
    EXPECT_EQ(client.send(HttpRequest::get(server.url("/never"))).error().kind,
              HttpErrorKind::canceled);
}

TEST(HttpClientTls, VerifiesAgainstItsRootsAndOnlyThose) {
    test::clear_proxy_environment();
    // The server's certificate is not among the client's default roots, so the first request is
    // refused.
    ScriptedHttpServer tls({.tls = true});
    tls.on("/secure", ScriptedResponse::ok("over tls"));

    auto refused = new_client().send(HttpRequest::get(tls.url("/secure")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(),
              "error sending request for url (" + tls.url("/secure") + ")");
    // A handshake failure and no recorded request show the refusal came before any HTTP was sent.
    EXPECT_TRUE(tls.wait_for_tls_handshake_failures(1, 10s));
    EXPECT_TRUE(tls.requests().empty());

    // The same server is reached once its certificate is the root.
    auto trusted = new_client({.root_certificates = tls.certificate_pem()})
                       .send(HttpRequest::get(tls.url("/secure")));
    ASSERT_TRUE(trusted);
    auto body = trusted->read_all();
    ASSERT_TRUE(body);
    EXPECT_EQ(text_of(*body), "over tls");

    // A name the certificate does not carry is refused though the root is trusted.
    auto wrong_name =
        new_client({.root_certificates = tls.certificate_pem()})
            .send(HttpRequest::get("https://127.0.0.2:" + std::to_string(tls.port()) + "/secure"));
    EXPECT_FALSE(wrong_name);
}

TEST(HttpClientTls, BuiltInRootsAreAPemBundle) {
    // Counts PEM headers, each search starting just past the last match; more than 100 shows a
    // bundle rather than a single certificate.
    std::string_view pem(builtin_root_certificates().data(), builtin_root_certificates().size());
    std::size_t certificates = 0;
    for (std::size_t at = pem.find("BEGIN CERTIFICATE"); at != std::string_view::npos;
         at = pem.find("BEGIN CERTIFICATE", at + 1)) {
        ++certificates;
    }
    EXPECT_GT(certificates, 100u);
}

}  // namespace
}  // namespace kt::shell
