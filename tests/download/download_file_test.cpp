// download_file end to end over loopback: a scripted server that misbehaves
// on purpose, the command run as the command table runs it, and the reply
// read as the page would receive it.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "shell/runtime/async_runtime.h"
#include "src/commands/download/download_task.h"
#include "src/commands/download/file_writer.h"
#include "tests/support/recording_reply.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace kt::download {
namespace {

using test::BodyFraming;
using test::RecordedReply;
using test::ScriptedHttpServer;
using test::ScriptedResponse;
using namespace std::chrono_literals;

const std::string kTenBytes = "0123456789";

// Runs the command on the calling thread, then polls the sink with a zero timeout. download_task
// must have settled the reply by the time it returns, so a call that never answers fails here
// instead of hanging. A missing reply is recorded as a failure and replaced by a default
// RecordedReply so the caller's checks still run.
RecordedReply run_download(shell::CallArguments arguments) {
    auto [call, sink] = test::make_test_call("download_file", std::move(arguments));
    download_task(std::move(call));
    auto reply = sink->wait(0ms);
    EXPECT_TRUE(reply) << "download_task returned without settling the reply";
    return reply.value_or(RecordedReply{});
}

// Builds the two-key argument object of a well-formed call; the malformed-argument cases go
// through run_download directly.
RecordedReply download(const std::string& url, const std::string& path) {
    return run_download(Json{{"url", url}, {"path", path}});
}

// The reply as the page sees it: null on success, else the error text.
::testing::AssertionResult resolved_null(const RecordedReply& reply) {
    // Passes only on a success whose JSON text is exactly "null"; any other outcome reports which
    // way the reply settled and its payload, so a failing case explains itself.
    if (reply.success && reply.json == "null") return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (reply.success ? "resolved with " : "rejected with ") << reply.json;
}

// On success it returns an empty string, so the caller's EXPECT_EQ against an error text fails
// too, besides the EXPECT_FALSE here. On rejection the payload is read as a JSON string.
std::string rejected_with(const RecordedReply& reply) {
    EXPECT_FALSE(reply.success) << "resolved with " << reply.json;
    return reply.success ? std::string() : reply.value().get<std::string>();
}

// Builds a deterministic body of n bytes from test::pattern_byte, so the expected content can be
// rebuilt in the test; two calls with the same n give equal strings.
std::string generated(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(test::pattern_byte(i));
    return bytes;
}

// A port on which nothing listens.
std::uint16_t closed_port() {
    // Binding to port 0 on loopback lets the kernel pick a free port. The assigned number is read
    // back and the socket is closed, so nothing listens there afterwards.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // sin_port is in network byte order; ntohs gives the host-order number that goes into the URL.
    return ntohs(address.sin_port);
}

class DownloadFile : public ::testing::Test {
protected:
    // Proxy variables are cleared before any test body runs, so loopback requests reach the
    // scripted server directly.
    DownloadFile() { test::clear_proxy_environment(); }
    ScriptedHttpServer server;
    test::TempDir dir;
};

// Every status is served with the same ten-byte body. Known codes are reported with their standard
// reason phrase, not the server's (404 "Gone Fishing" becomes "404 Not Found"). 299 passes because
// any code from 200 to 299 counts as success.
TEST_F(DownloadFile, StatusDecidesBeforeTheBody) {
    struct Case {
        int status;
        std::string reason;
        std::string expected_error;  // empty: success
    };
    // 204 passes the status check but then fails as empty: a 204 response has no body, so the ten
    // scripted bytes are never taken as one.
    const Case cases[] = {
        {200, "OK", ""},
        {299, "Whatever", ""},
        {204, "No Content", "下载内容为空"},
        {300, "Multiple Choices", "HTTP 状态码错误: 300 Multiple Choices"},
        {304, "Not Modified", "HTTP 状态码错误: 304 Not Modified"},
        {404, "Gone Fishing", "HTTP 状态码错误: 404 Not Found"},
        {500, "Oops", "HTTP 状态码错误: 500 Internal Server Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A distinct route and output file for each status keeps the cases independent on one
        // server and one directory.
        std::string route = "/status/" + std::to_string(c.status);
        ScriptedResponse response = ScriptedResponse::ok(kTenBytes);
        response.status = c.status;
        response.reason = c.reason;
        server.on(route, response);
        std::string path = dir.file("status-" + std::to_string(c.status));

        RecordedReply reply = download(server.url(route), path);

        if (c.expected_error.empty()) {
            EXPECT_TRUE(resolved_null(reply));
            EXPECT_EQ(test::read_file(path), kTenBytes);
        } else {
            EXPECT_EQ(rejected_with(reply), c.expected_error);
            // A refused response must leave no file behind, not even an empty one.
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

// 204 and 304 carry no body whatever they announce: the empty-body text
// wins over the length test.
TEST_F(DownloadFile, EmptyBodyWithAnnouncedLengthIsTheEmptyBodyText) {
    ScriptedResponse response;
    response.status = 204;
    response.announced_length = 10;
    server.on("/empty", response);
    EXPECT_EQ(rejected_with(download(server.url("/empty"), dir.file("out"))), "下载内容为空");
}

TEST_F(DownloadFile, StoresTheBodyExactlyAsItArrived) {
    const std::string gzip_bytes = {
        '\x1f', '\x8b', '\x08', '\x00', '\x00', '\x00', '\x00', '\x00', '\x02', '\x03', '\xf3',
        '\x4e', '\x2d', '\x2e', '\x29', '\xca', '\xcc', '\x0b', '\x49', '\x2d', '\x2e', '\x4e',
        '\xcc', '\xc9', '\xcc', '\x4b', '\x55', '\x28', '\x2e', '\xc9', '\x2f', '\x4a', '\x2d',
        '\x56', '\x28', '\xcf', '\x48', '\x2c', '\x51', '\xc8', '\x2c', '\x51', '\x28', '\x4a',
        '\x4d', '\x4e', '\xcd', '\x2c', '\x4b', '\x2d', '\xd6', '\xe3', '\x02', '\x00', '\x3a',
        '\x94', '\x4b', '\xb4', '\x2a', '\x00', '\x00', '\x00'};
    struct Case {
        std::string name;
        ScriptedResponse response;
        std::string expected;
    };
    ScriptedResponse gzip = ScriptedResponse::ok(gzip_bytes);
    // These headers would let a decompressing client unpack the body. The expected file holds the
    // compressed bytes themselves, so the body must be stored undecoded.
    gzip.headers = {{"Content-Encoding", "gzip"}, {"Content-Type", "text/plain"}};
    // 300,000 bytes in 7,000-byte chunks makes 42 full chunks (294,000 bytes) and a final one of
    // 6,000, so the last chunk is shorter than the rest.
    ScriptedResponse chunked = ScriptedResponse::ok(generated(300'000));
    chunked.framing = BodyFraming::chunked;
    chunked.chunk_bytes = 7000;
    // The body has no length and no chunking, so its end is the server closing the connection.
    ScriptedResponse until_close = ScriptedResponse::ok(generated(50'000));
    until_close.framing = BodyFraming::until_close;
    // A body of 24 << 20 = 25,165,824 bytes sent in chunks of 1 << 20 makes exactly 24 chunks; it
    // is compared with generated(24 << 20).
    ScriptedResponse large;
    large.generated_body_bytes = 24 << 20;
    large.framing = BodyFraming::chunked;
    large.chunk_bytes = 1 << 20;
    const Case cases[] = {
        {"gzip", gzip, gzip_bytes},
        {"chunked", chunked, generated(300'000)},
        {"until-close", until_close, generated(50'000)},
        {"large-chunked", large, generated(24 << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("/" + c.name, c.response);
        std::string path = dir.file(c.name);
        EXPECT_TRUE(resolved_null(download(server.url("/" + c.name), path)));
        // Compared with == inside EXPECT_TRUE, so a failure does not print both strings of up to
        // 24 MiB.
        EXPECT_TRUE(test::read_file(path) == c.expected);
    }
}

TEST_F(DownloadFile, WriteFailuresCarryTheFileSystemsDescription) {
    server.on("/ten", ScriptedResponse::ok(kTenBytes));
    struct Case {
        std::string path;
        std::string expected_error;
    };
    // Three ways to fail: a missing parent directory (os error 2), the temporary directory itself
    // (os error 21), and a path with an embedded NUL, whose text carries no os error number.
    const Case cases[] = {
        {dir.file("missing/folder/out.bin"),
         "写入文件失败: No such file or directory (os error 2)"},
        {dir.path().string(), "写入文件失败: Is a directory (os error 21)"},
        {dir.file("before") + std::string(1, '\0') + "after",
         "写入文件失败: strings passed to WinAPI cannot contain NULs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected_error);
        EXPECT_EQ(rejected_with(download(server.url("/ten"), c.path)), c.expected_error);
    }
    // Failed writes create nothing: no parent directories for the missing path, and no file named
    // by the part of the NUL path before the NUL.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("before")));
}

// On success, content longer than the body is replaced wholly (5,000 bytes of 'x' down to ten
// bytes, no tail kept). A refused status leaves an existing file untouched, so the file must not
// be opened for truncation before the status is accepted.
TEST_F(DownloadFile, ExistingFileIsCutToTheBodyOrLeftAlone) {
    server.on("/ten", ScriptedResponse::ok(kTenBytes));
    ScriptedResponse missing = ScriptedResponse::ok("not here");
    missing.status = 404;
    server.on("/missing", missing);
    std::string longer = dir.file("longer");
    std::string kept = dir.file("kept");
    test::write_file(longer, std::string(5000, 'x'));
    test::write_file(kept, "earlier content");

    EXPECT_TRUE(resolved_null(download(server.url("/ten"), longer)));
    EXPECT_EQ(test::read_file(longer), kTenBytes);

    EXPECT_FALSE(download(server.url("/missing"), kept).success);
    EXPECT_EQ(test::read_file(kept), "earlier content");
}

// Each malformed argument set is rejected while the arguments are decoded. The server's connection
// count stays at zero after all five, so no request went out. A positional array is treated as
// missing the url key, and a bytes payload is reported against url.
TEST_F(DownloadFile, ArgumentErrorsComeFromTheShellAndSendNothing) {
    const std::string url = server.url("/ten");
    struct Case {
        shell::CallArguments arguments;
        std::string expected_error;
    };
    const Case cases[] = {
        {Json{{"path", "x"}},
         "invalid args `url` for command `download_file`: command download_file missing "
         "required key url"},
        {Json{{"url", url}},
         "invalid args `path` for command `download_file`: command download_file missing "
         "required key path"},
        {Json{{"url", 5}, {"path", "x"}},
         "invalid args `url` for command `download_file`: expected a string, found the number 5"},
        {Json::array({url, "x"}),
         "invalid args `url` for command `download_file`: command download_file missing "
         "required key url"},
        {shell::Bytes{1, 2, 3},
         "invalid args `url` for command `download_file`: command download_file expected a value "
         "for key url but the IPC call used a bytes payload"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rejected_with(run_download(c.arguments)), c.expected_error);
    }
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(DownloadFile, RequestFailuresNameTheKindAndTheUrl) {
    // Builds the URL here so the expected text can contain the exact port that refuses the
    // connection.
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/file";
    struct Case {
        std::string url;
        std::string expected_error;
    };
    // Strings that do not parse as URLs give the bare builder error. ftp and file URLs do parse,
    // so their builder error names the URL. The refused port fails while sending.
    const Case cases[] = {
        {"not a url", "请求失败: builder error"},
        {"", "请求失败: builder error"},
        {"ftp://127.0.0.1/file", "请求失败: builder error for url (ftp://127.0.0.1/file)"},
        {"file:///etc/passwd", "请求失败: builder error for url (file:///etc/passwd)"},
        {refused, "请求失败: error sending request for url (" + refused + ")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rejected_with(download(c.url, dir.file("out"))), c.expected_error) << c.url;
    }
    // No failing request creates the output file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

TEST_F(DownloadFile, FollowsTenRedirectsAndRefusesTheEleventh) {
    server.on("/final", ScriptedResponse::ok(kTenBytes));
    // Ten 302 hops lead to /final; the second chain has eleven 307 hops. The rejection text names
    // /eleven/11.
    std::string ten = server.redirect_chain("/ten", 10, "/final", 302);
    std::string eleven = server.redirect_chain("/eleven", 11, "/final", 307);

    EXPECT_TRUE(resolved_null(download(server.url(ten), dir.file("ten"))));
    EXPECT_EQ(test::read_file(dir.file("ten")), kTenBytes);

    EXPECT_EQ(rejected_with(download(server.url(eleven), dir.file("eleven"))),
              "请求失败: error following redirect for url (" + server.url("/eleven/11") + ")");
    EXPECT_FALSE(std::filesystem::exists(dir.file("eleven")));
    // Only one request for /final across both runs shows that the eleven-hop chain never reached
    // it.
    std::size_t finals = 0;
    for (const auto& request : server.requests()) finals += request.path == "/final";
    EXPECT_EQ(finals, 1u);
}

TEST_F(DownloadFile, RefusesAServerWhoseCertificateIsNotAPublicRoot) {
    // This TLS server's certificate does not chain to a public root. The handshake fails, so the
    // server records no HTTP request, and the client reports the same send error as for a refused
    // connection.
    ScriptedHttpServer tls({.tls = true});
    tls.on("/ten", ScriptedResponse::ok(kTenBytes));
    EXPECT_EQ(rejected_with(download(tls.url("/ten"), dir.file("out"))),
              "请求失败: error sending request for url (" + tls.url("/ten") + ")");
    EXPECT_TRUE(tls.wait_for_tls_handshake_failures(1, 10s));
    EXPECT_TRUE(tls.requests().empty());
}

TEST_F(DownloadFile, SendsOnlyTheDefaultAcceptAndAsksForNoCompression) {
    server.on("/ten", ScriptedResponse::ok(kTenBytes));
    ASSERT_TRUE(resolved_null(download(server.url("/ten"), dir.file("out"))));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Accept"), "*/*");
    EXPECT_EQ(requests[0].header("Accept-Encoding"), std::nullopt);
    EXPECT_EQ(requests[0].header("TE"), std::nullopt);
    EXPECT_TRUE(requests[0].body.empty());
}

// Three bodies stop short: a Content-Length of 1 << 40 (1,099,511,627,776) with ten bytes sent, a
// 100,000-byte body cut at 40,000, and the same cut under chunked framing. Each must come back as
// the body-read error, not as a length mismatch, and leave no file.
TEST_F(DownloadFile, TruncatedBodiesAreBodyErrorsWhateverTheyAnnounced) {
    ScriptedResponse terabyte = ScriptedResponse::ok(kTenBytes);
    terabyte.announced_length = std::uint64_t{1} << 40;
    terabyte.drop_after_body_bytes = 10;
    ScriptedResponse dropped = ScriptedResponse::ok(generated(100'000));
    dropped.drop_after_body_bytes = 40'000;
    // Copied from the cut response, so the two differ only in framing.
    ScriptedResponse dropped_chunked = dropped;
    dropped_chunked.framing = BodyFraming::chunked;
    server.on("/terabyte", terabyte);
    server.on("/dropped", dropped);
    server.on("/dropped-chunked", dropped_chunked);
    for (std::string route : {"/terabyte", "/dropped", "/dropped-chunked"}) {
        EXPECT_EQ(
            rejected_with(download(server.url(route), dir.file("out"))),
            "读取响应体失败: request or response body error for url (" + server.url(route) + ")");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

// A body that cannot fit ends the call with the body text and nothing
// else: one announced too long before any of it is received, one that
// streams past the bound once it has.
TEST_F(DownloadFile, ABodyThatCannotFitIsABodyError) {
    // The announced length is 99,999,999,999,999 bytes. Once the call ends, the server must have
    // sent under 64 << 20 = 67,108,864 bytes, so the client stopped long before that size.
    ScriptedResponse announced;
    announced.generated_body_bytes = 99'999'999'999'999;  // announced, and sent for ever
    server.on("/announced", announced);
    ScriptedResponse endless;
    endless.generated_body_bytes = std::uint64_t{1} << 40;
    endless.framing = BodyFraming::until_close;
    server.on("/endless", endless);
    auto body_error = [&](const std::string& path) {
        return "读取响应体失败: request or response body error for url (" + server.url(path) + ")";
    };

    EXPECT_EQ(rejected_with(download(server.url("/announced"), dir.file("out"))),
              body_error("/announced"));
    EXPECT_LT(server.body_bytes_sent(), std::uint64_t{64} << 20);

    // The third argument of download_task bounds the body size. At 1 << 20 = 1,048,576 bytes, the
    // until-close stream of 1 << 40 bytes, which has no announced length, fails while streaming.
    constexpr std::size_t kBound = 1 << 20;
    auto [call, sink] = test::make_test_call(
        "download_file", Json{{"url", server.url("/endless")}, {"path", dir.file("out")}});
    download_task(std::move(call), {}, kBound);
    auto reply = sink->wait(0ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(rejected_with(*reply), body_error("/endless"));
    // The over-long stream leaves no partial file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

// A refused status ends the transfer: the body is not received.
TEST_F(DownloadFile, RefusedResponseBodyIsNotDownloaded) {
    // The 404 carries a body of 1 << 30 bytes. The status error must come back after the server
    // has sent less than 64 MiB of it.
    ScriptedResponse large;
    large.status = 404;
    large.generated_body_bytes = std::uint64_t{1} << 30;
    server.on("/large-404", large);
    EXPECT_EQ(rejected_with(download(server.url("/large-404"), dir.file("out"))),
              "HTTP 状态码错误: 404 Not Found");
    EXPECT_LT(server.body_bytes_sent(), std::uint64_t{64} << 20);
}

TEST_F(DownloadFile, CallsRunAtTheSameTimeEachWithItsOwnConnection) {
    ScriptedResponse both = ScriptedResponse::ok(kTenBytes);
    // Neither is answered before the server has seen both.
    auto answered_after_both = std::make_shared<std::atomic<int>>(0);
    // The counter is shared with the callback by pointer and is atomic, as each request's callback
    // may run on its own server thread. It reaches 2 only when both calls are in flight at once.
    // Run one after the other, the first callback would wait out its ten seconds, and the counter
    // would stay below 2.
    both.before_head = [this, answered_after_both] {
        if (server.wait_for_requests("/both", 2, 10s)) ++*answered_after_both;
    };
    server.on("/both", both);

    // Both calls run on the runtime, not inline. An inline call would block the test thread until
    // the server answered, and the server answers only after the second request has arrived.
    shell::AsyncRuntime runtime;
    auto first = test::make_test_call("download_file",
                                      Json{{"url", server.url("/both")}, {"path", dir.file("a")}});
    auto second = test::make_test_call("download_file",
                                       Json{{"url", server.url("/both")}, {"path", dir.file("b")}});
    runtime.spawn([call = std::move(first.call)]() mutable { download_task(std::move(call)); });
    runtime.spawn([call = std::move(second.call)]() mutable { download_task(std::move(call)); });

    // The 20-second wait is longer than the ten-second wait in before_head, so even a timed-out
    // callback still lets the reply arrive, and the counter check then reports the failure.
    auto a = first.sink->wait(20s);
    auto b = second.sink->wait(20s);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(resolved_null(*a));
    EXPECT_TRUE(resolved_null(*b));
    EXPECT_EQ(answered_after_both->load(), 2);
    // Two connections for two calls: the calls do not share one.
    EXPECT_EQ(server.connections(), 2u);
    EXPECT_EQ(test::read_file(dir.file("a")), kTenBytes);
    EXPECT_EQ(test::read_file(dir.file("b")), kTenBytes);
}

}  // namespace
}  // namespace kt::download
