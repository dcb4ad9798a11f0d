// The page bridge through the GTK back end: a real web view loads pages
// from a loopback server, and the bridge script talks to the host.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <thread>

#include "shell/ipc/bridge_script.h"
#include "shell/ipc/page_call.h"
#include "shell/support/json.h"
#include "src/config/main_window.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/loopback_http_server.h"

namespace kt::test {
namespace {

using shell::CallbackIds;
using shell::PageMessage;
using shell::ReplySink;

// Reads both callback numbers from a parsed call; at throws if either member is missing.
shell::CallbackIds callbacks_of(const Json& message) {
    return {message.at("callback").get<std::uint32_t>(), message.at("error").get<std::uint32_t>()};
}

// Settles the page's call: success fulfils its promise with value, otherwise the promise is
// rejected with value. The value travels as JSON text.
void reply(ReplySink& sink, const Json& message, bool success, const Json& value) {
    sink.send(shell::reply_envelope(callbacks_of(message), success, value.dump()));
}

// Standard padded base64. For example, bytes 01 02 03 give "AQID", and "hi" (0x68 0x69) gives
// "aGk=".
std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    // i + 2 < size lets only whole triples through; one or two leftover bytes are handled below.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) text += kAlphabet[(v >> shift) & 63];
    }
    // One leftover byte gives two characters and "=="; two give three characters and "=". Empty
    // input gives an empty string.
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// Every test page starts with this.
constexpr std::string_view kPageHead =
    "<!doctype html><meta charset=utf-8><title>bridge</title><script>\n"
    "const ipc = window.__KESTRIN_IPC__;\n"
    "const outcome = p => p.then(v => ({fulfilled: v === undefined ? null : v}),\n"
    "                            e => ({rejected: e === undefined ? null : e}));\n";

// Wraps a test script in kPageHead and closes the script element.
std::string page(std::string_view script) {
    return std::string(kPageHead) + std::string(script) + "\n</script>";
}

// A message as JSON; a call by request to the shell's scheme in the same
// members, with "road": "request" and its body as "payload" (JSON) or as
// "bytes" (base64).
Json parsed_call(const PageMessage& message) {
    // Posted text is parsed without throwing. Invalid text yields a discarded value, which the
    // handlers' is_object checks reject.
    if (!message.request_body) return Json::parse(message.text, nullptr, false);
    auto key = shell::call_key(message.text);
    auto call = shell::read_call_head(message.text);
    // Returns null Json when the key, the call head or the body cannot be had.
    if (!key || !call || !*message.request_body) return Json();
    const auto& body = **message.request_body;
    const std::string text(body.begin(), body.end());
    Json parsed = {{"road", "request"},
                   {"key", std::string(*key)},
                   {"cmd", call->head.command},
                   {"callback", call->head.callbacks.success},
                   {"error", call->head.callbacks.error}};
    // The bytes form is base64-encoded so the tests can compare it as text.
    if (call->form == shell::CallBodyForm::bytes) {
        parsed["bytes"] = base64(text);
    } else {
        parsed["payload"] = Json::parse(text, nullptr, false);
    }
    return parsed;
}

// Each test serves pages from server_ and runs the main window on one of them. The handler sees
// every message, both raw and parsed.
class PageBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ensure_display()) GTEST_SKIP() << "neither Xvfb nor an X display";
        session_ = std::make_unique<BackendSession>();
    }

    // Runs the main window on `path` until a handler closes it.
    void run(std::string_view path,
             std::function<void(PageMessage&, Json&, std::shared_ptr<ReplySink>)> handler) {
        // run_window returns the loop's exit code. The handlers close the window once the page is
        // done, and a code other than 0 means the page never got there.
        int code = session_->run_window(config::main_window_configuration(), server_.url(path),
                                        [&](PageMessage message, std::shared_ptr<ReplySink> sink) {
                                            Json parsed = parsed_call(message);
                                            handler(message, parsed, std::move(sink));
                                        });
        EXPECT_EQ(code, 0) << "the page did not finish (exit code " << code << ")";
    }

    // Declared before session_, so it is destroyed after the session.
    LoopbackHttpServer server_;
    std::unique_ptr<BackendSession> session_;
};

// Checks the call format, the distinct callback numbers, how replies settle promises, and that the
// page cannot replace or alter the ipc object.
TEST_F(PageBridgeTest, InvokePostsKeyedMessagesAndSettlesWithTheReply) {
    // The page tries to overwrite __KESTRIN_IPC__, then makes three calls: an echo of an object,
    // fail with no arguments, and an echo with an extra third argument.
    server_.serve_html("/index.html", page(R"JS(
const descriptor = Object.getOwnPropertyDescriptor(window, '__KESTRIN_IPC__');
try { window.__KESTRIN_IPC__ = null; } catch (e) {}
Promise.all([
  outcome(ipc.invoke('plugin:test|echo', {word: 'hello', n: 3})),
  outcome(ipc.invoke('plugin:test|fail')),
  outcome(ipc.invoke('plugin:test|echo', 'plain text', {ignored: true})),
]).then(results => ipc.invoke('report', {
  results,
  writable: descriptor.writable,
  configurable: descriptor.configurable,
  frozen: Object.isFrozen(ipc),
  unchanged: window.__KESTRIN_IPC__ === ipc,
}));
)JS"));

    std::vector<Json> calls;
    std::vector<PageMessage> messages;
    Json report;
    run("/index.html", [&](PageMessage& message, Json& parsed, std::shared_ptr<ReplySink> sink) {
        ASSERT_TRUE(parsed.is_object()) << message.text;
        std::string command = parsed.value("cmd", "");
        // report is not answered; closing the window ends run.
        if (command == "report") {
            report = parsed["payload"];
            message.window->close();
            return;
        }
        calls.push_back(parsed);
        messages.push_back(message);
        if (command == "plugin:test|fail") {
            reply(*sink, parsed, false, "refused");
        } else {
            reply(*sink, parsed, true, parsed["payload"]);
        }
    });

    ASSERT_EQ(calls.size(), 3u);
    std::set<std::uint32_t> numbers;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i].dump());
        EXPECT_EQ(messages[i].page_url, server_.url("/index.html"));
        // The key is 32 lowercase hex digits, and each call must carry exactly the expected key.
        EXPECT_TRUE(std::regex_match(messages[i].expected_key, std::regex("[0-9a-f]{32}")));
        EXPECT_EQ(calls[i]["key"], messages[i].expected_key);
        std::set<std::string> members;
        for (const auto& [name, value] : calls[i].items()) members.insert(name);
        // Exactly these five members arrive, so the extra third argument to invoke was not sent.
        EXPECT_EQ(members, (std::set<std::string>{"callback", "cmd", "error", "key", "payload"}));
        numbers.insert(calls[i]["callback"].get<std::uint32_t>());
        numbers.insert(calls[i]["error"].get<std::uint32_t>());
    }
    // Three calls with two numbers each must give six distinct numbers.
    EXPECT_EQ(numbers.size(), 6u) << "callback numbers are reused";
    // fail was invoked with no arguments.
    EXPECT_EQ(calls[1]["payload"], Json::object()) << "args default to {}";

    EXPECT_EQ(report["results"], Json::parse(R"([
        {"fulfilled": {"word": "hello", "n": 3}},
        {"rejected": "refused"},
        {"fulfilled": "plain text"}])"));
    // The descriptor and the equality check show the assignment in the page neither succeeded nor
    // could succeed.
    EXPECT_EQ(report["writable"], false);
    EXPECT_EQ(report["configurable"], false);
    EXPECT_EQ(report["frozen"], true);
    EXPECT_EQ(report["unchanged"], true);
}

// The page replaces many globals and prototype methods with spies that record every string
// argument, then makes one JSON call and one bytes call. Both calls must still arrive with the
// right key and settle, and no recorded string may contain the key.
TEST_F(PageBridgeTest, PageCodeThatReplacesGlobalsNeitherSeesTheKeyNorBreaksCalls) {
    server_.serve_html("/index.html", page(R"JS(
const seen = [];
const record = args => {
  for (const a of args) for (const b of Array.isArray(a) ? a : [a]) if (typeof b === 'string') seen.push(b);
};
const then = Promise.prototype.then, stringify = JSON.stringify, apply = Reflect.apply;
const handler = window.webkit.messageHandlers.kestrin;
const proto = Object.getPrototypeOf(handler);
const spy = (object, name, result) => {
  const original = object[name];
  object[name] = function (...args) { record(args); return result ? result(args) : apply(original, this, args); };
};
spy(JSON, 'stringify', () => '{"key":"forged"}');
spy(JSON, 'parse', () => ({callback: 0, payload: 'forged'}));
spy(proto, 'postMessage', () => new Promise(() => {}));
handler.postMessage = proto.postMessage;
spy(window, 'btoa', () => 'Zm9yZ2Vk');
spy(window, 'fetch', () => new Promise(() => {}));
spy(Response.prototype, 'arrayBuffer', () => Promise.resolve(new ArrayBuffer(1)));
spy(Response.prototype, 'text', () => Promise.resolve('{"callback":0,"payload":"forged"}'));
spy(Headers.prototype, 'get', () => 'application/json');
spy(window, 'encodeURIComponent', () => 'forged');
spy(window, 'String', () => 'forged');
spy(Reflect, 'apply');
spy(Promise.prototype, 'then');
const calls = [ipc.invoke('echo', {x: 1}), ipc.invoke('echo', new Uint8Array([1, 2, 3]))];
apply(then, Promise.all(calls.map(p => apply(then, p, [v => v, e => 'rejected: ' + e]))), [
  results => ipc.invoke('report', {results, seen: apply(stringify, JSON, [seen])}),
]);
)JS"));

    std::string key;
    std::vector<Json> calls;
    Json report;
    run("/index.html", [&](PageMessage& message, Json& parsed, std::shared_ptr<ReplySink> sink) {
        ASSERT_TRUE(parsed.is_object()) << message.text;
        // Even with JSON, postMessage and fetch replaced, every call carries the real key.
        EXPECT_EQ(parsed["key"], message.expected_key) << message.text;
        key = message.expected_key;
        if (parsed["cmd"] == "report") {
            report = parsed["payload"];
            message.window->close();
            return;
        }
        calls.push_back(parsed);
        // Byte calls are echoed as their base64 text, hence "AQID" as the second result.
        reply(*sink, parsed, true, parsed.contains("bytes") ? parsed["bytes"] : parsed["payload"]);
    });

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["cmd"], "echo");
    EXPECT_EQ(calls[1]["cmd"], "echo");
    // The byte payload still took the request road to the shell's scheme, despite the page's fetch
    // being replaced.
    EXPECT_EQ(calls[1]["road"], "request");
    EXPECT_EQ(calls[1]["bytes"], "AQID");
    EXPECT_EQ(report["results"], Json::parse(R"([{"x": 1}, "AQID"])"));
    ASSERT_FALSE(key.empty());
    // Checked against the key the shell expected, which was seen on every call.
    EXPECT_EQ(report["seen"].get<std::string>().find(key), std::string::npos)
        << "a replaced global received the key";
}

// Every typed-array or buffer payload arrives as a request body, including an offset view, an
// empty array and a 70000-byte array.
TEST_F(PageBridgeTest, BytePayloadsAreSentAsTheBodyOfARequestToTheShellsScheme) {
    server_.serve_html("/index.html", page(R"JS(
const large = new Uint8Array(70000).map((_, i) => (i * 7) & 255);
Promise.all([
  ipc.invoke('mixed', new Uint8Array([0, 1, 2, 253, 254, 255])),
  ipc.invoke('buffer', new TextEncoder().encode('hi').buffer),
  ipc.invoke('view', new Uint8Array([0, 1, 2, 3, 4]).subarray(2, 4)),
  ipc.invoke('empty', new Uint8Array(0)),
  ipc.invoke('large', large),
]).then(() => ipc.invoke('done'));
)JS"));

    // The same formula as the page uses: byte i is (i * 7) & 255, so byte 37 is 259 & 255 = 3.
    std::string large(70000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7) & 255);
    // view is bytes 2 and 3 of its source, which encode as "AgM=". empty still arrives by request,
    // with "" as its bytes.
    const std::map<std::string, std::string> expected{
        {"mixed", "AAEC/f7/"}, {"buffer", "aGk="},       {"view", "AgM="},
        {"empty", ""},         {"large", base64(large)},
    };
    std::map<std::string, std::string> received;
    run("/index.html", [&](PageMessage& message, Json& parsed, std::shared_ptr<ReplySink> sink) {
        ASSERT_TRUE(parsed.is_object()) << message.text;
        std::string command = parsed["cmd"];
        if (command == "done") return message.window->close();
        // A byte payload never arrives as JSON payload.
        EXPECT_FALSE(parsed.contains("payload")) << command;
        EXPECT_EQ(parsed["road"], "request") << command;
        received[command] = parsed.value("bytes", "<none>");
        reply(*sink, parsed, true, nullptr);
    });
    EXPECT_EQ(received, expected);
}

// dropped loses its sink without a reply, foreign gets a reply naming ids no call holds, and twice
// gets two replies. The page waits 300 ms after probe before reporting, so late settles would have
// time to appear.
TEST_F(PageBridgeTest, RepliesThatNameNoPendingCallbackAreIgnored) {
    server_.serve_html("/index.html", page(R"JS(
const settled = {};
const watch = (name, p) => p.then(v => { settled[name] = {fulfilled: v}; },
                                   e => { settled[name] = {rejected: e}; });
watch('dropped', ipc.invoke('dropped'));
watch('foreign', ipc.invoke('foreign'));
watch('twice', ipc.invoke('twice'));
ipc.invoke('probe').then(() => new Promise(r => setTimeout(r, 300)))
   .then(() => ipc.invoke('report', settled));
)JS"));

    Json report;
    std::vector<std::thread> workers;
    run("/index.html", [&](PageMessage& message, Json& parsed, std::shared_ptr<ReplySink> sink) {
        ASSERT_TRUE(parsed.is_object()) << message.text;
        std::string command = parsed["cmd"];
        if (command == "dropped") {
            // The last reference goes on another thread.
            workers.emplace_back([sink = std::move(sink)]() mutable { sink.reset(); });
        } else if (command == "foreign") {
            sink->send(shell::reply_envelope(CallbackIds{4'000'000'000u, 4'000'000'001u}, true,
                                             "\"wrong call\""));
        } else if (command == "twice") {
            reply(*sink, parsed, true, "first");
            reply(*sink, parsed, false, "second");
        } else if (command == "probe") {
            reply(*sink, parsed, true, nullptr);
        } else if (command == "report") {
            report = parsed["payload"];
            message.window->close();
        }
    });
    // The workers are joined only after the loop ends.
    for (auto& worker : workers) worker.join();

    // Only twice settled, and with its first reply: dropped and foreign stay pending, and the
    // foreign reply settled nothing.
    EXPECT_EQ(report, Json::parse(R"({"twice": {"fulfilled": "first"}})"));
}

TEST_F(PageBridgeTest, EachDocumentGetsItsOwnKeyAndKeepsItAcrossFragmentNavigation) {
    // index.html loads twice, with n 0 and then n 1 after the reload, and then goes to
    // second.html. That page calls again after changing only its hash.
    server_.serve_html("/index.html", page(R"JS(
const n = Number(sessionStorage.getItem('n') || 0);
sessionStorage.setItem('n', n + 1);
ipc.invoke('hello', {page: 'index', n}).then(() => {
  if (n === 0) location.reload(); else location.href = '/second.html';
});
)JS"));
    server_.serve_html("/second.html", page(R"JS(
ipc.invoke('hello', {page: 'second'})
   .then(() => { location.hash = 'part'; return ipc.invoke('hello', {page: 'second#part'}); })
   .then(() => ipc.invoke('done'));
)JS"));

    struct Hello {
        Json payload;
        std::string sent_key;
        std::string expected_key;
        std::string page_url;
    };
    std::vector<Hello> hellos;
    run("/index.html", [&](PageMessage& message, Json& parsed, std::shared_ptr<ReplySink> sink) {
        ASSERT_TRUE(parsed.is_object()) << message.text;
        if (parsed["cmd"] == "done") return message.window->close();
        hellos.push_back(
            {parsed["payload"], parsed["key"], message.expected_key, message.page_url});
        reply(*sink, parsed, true, nullptr);
    });

    // Four hellos: index with n 0, index with n 1, second, and second#part.
    ASSERT_EQ(hellos.size(), 4u);
    EXPECT_EQ(hellos[0].payload, Json::parse(R"({"page": "index", "n": 0})"));
    EXPECT_EQ(hellos[1].payload, Json::parse(R"({"page": "index", "n": 1})"));
    EXPECT_EQ(hellos[2].payload["page"], "second");
    EXPECT_EQ(hellos[3].payload["page"], "second#part");
    for (const Hello& hello : hellos) {
        SCOPED_TRACE(hello.payload.dump());
        EXPECT_EQ(hello.sent_key, hello.expected_key);
    }
    EXPECT_NE(hellos[0].sent_key, hellos[1].sent_key) << "a reload keeps the key";
    EXPECT_NE(hellos[1].sent_key, hellos[2].sent_key) << "a navigation keeps the key";
    EXPECT_NE(hellos[0].sent_key, hellos[2].sent_key);
    // A fragment change keeps the document, so its key stays the same.
    EXPECT_EQ(hellos[2].sent_key, hellos[3].sent_key) << "a fragment navigation changed the key";
    EXPECT_EQ(hellos[0].page_url, server_.url("/index.html"));
    EXPECT_EQ(hellos[2].page_url, server_.url("/second.html"));
    // page_url follows the fragment change.
    EXPECT_EQ(hellos[3].page_url, server_.url("/second.html#part"));
}

TEST_F(PageBridgeTest, TheShellsOwnAddressServesNothingAndShowsNoErrorPage) {
    // The page fetches the shell's own address and then navigates to it. The report is sent from a
    // timer, 1500 ms later, by whatever page is then showing under this script.
    server_.serve_html("/index.html", page(R"JS(
if (sessionStorage.getItem('left')) {
  ipc.invoke('came-back');
} else {
  outcome(fetch('kestrin://localhost/index.html')).then(fetched => {
    sessionStorage.setItem('left', '1');
    setTimeout(() => ipc.invoke('report', {fetched: 'fulfilled' in fetched, url: location.href}),
               1500);
    location.href = 'kestrin://localhost/index.html';
  });
}
)JS"));

    Json report;
    std::vector<std::string> page_urls;
    run("/index.html", [&](PageMessage& message, Json& parsed, std::shared_ptr<ReplySink> sink) {
        ASSERT_TRUE(parsed.is_object()) << message.text;
        // Every message's page URL is recorded; all must be the loopback index.
        page_urls.push_back(message.page_url);
        if (parsed["cmd"] == "came-back") return message.window->close();
        report = parsed["payload"];
        // The report is answered before the window closes.
        reply(*sink, parsed, true, nullptr);
        message.window->close();
    });

    EXPECT_EQ(report["fetched"], false) << "the shell's address answered a request";
    // The failed navigation left the page showing: no error page took its
    // place under the shell's address.
    EXPECT_EQ(report["url"], server_.url("/index.html"));
    for (const std::string& url : page_urls) EXPECT_EQ(url, server_.url("/index.html"));
}

// A port that accepts connections (the kernel completes them) but never
// answers: a navigation to it stays provisional.
class SilentPort {
public:
    // The address is zero-initialised, so the port is 0 and the kernel picks a free one;
    // getsockname reads it back. The constructor throws if any step fails.
    SilentPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // With listen and no accept, connections complete in the backlog but get no reply.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on a loopback port");
        }
        port_ = ntohs(address.sin_port);
    }
    // Closing the descriptor stops the listening.
    ~SilentPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// During a navigation that never commits, calls from the page still showing must carry that page's
// URL.
TEST_F(PageBridgeTest, CallsDuringAProvisionalLoadCarryTheCommittedPageUrl) {
    SilentPort silent;
    server_.serve_html("/index.html", page("const target = 'http://127.0.0.1:" +
                                           std::to_string(silent.port()) + "/elsewhere';" + R"JS(
ipc.invoke('before').then(() => {
  location.href = target;
  setTimeout(() => ipc.invoke('during'), 500);
});
)JS"));

    std::map<std::string, std::string> page_urls;
    run("/index.html", [&](PageMessage& message, Json& parsed, std::shared_ptr<ReplySink> sink) {
        ASSERT_TRUE(parsed.is_object()) << message.text;
        EXPECT_EQ(parsed["key"], message.expected_key);
        // Maps each command to the page URL its message carried.
        page_urls[parsed["cmd"]] = message.page_url;
        reply(*sink, parsed, true, nullptr);
        if (parsed["cmd"] == "during") message.window->close();
    });

    EXPECT_EQ(page_urls["before"], server_.url("/index.html"));
    EXPECT_EQ(page_urls["during"], server_.url("/index.html"))
        << "the page that is still showing was taken for the one being loaded";
}

// Checks that a sub-frame gets no bridge and that nothing it posts reaches the shell.
TEST_F(PageBridgeTest, SubFramesGetNeitherTheScriptNorTheKeyAndTheirTextsAreDroppedUnread) {
    server_.serve_html("/index.html", page(R"JS(
window.addEventListener('message', event => {
  if (event.data && event.data.frame) {
    ipc.invoke('top', event.data).then(() => ipc.invoke('done'));
  }
});
document.addEventListener('DOMContentLoaded', () => {
  const frame = document.createElement('iframe');
  frame.src = '/frame.html';
  document.body.appendChild(frame);
});
)JS"));
    // The frame navigates once, so a sub-frame load follows the top one.
    // Its texts reach the web view's handler, which passes none of them on
    // and answers none: one in the bridge script's form with a made-up key,
    // and a long one without any.
    server_.serve_html("/frame.html", "<script>location.replace('/frame2.html')</script>");
    // frame2 posts two texts straight to the message handler, waiting up to 2 s for each, and
    // tells the parent whether __KESTRIN_IPC__ exists there and how each post settled.
    server_.serve_html("/frame2.html", R"(<script>
const handler = window.webkit.messageHandlers.kestrin;
const forged = '{"key":"' + '0'.repeat(32) + '","cmd":"get_version","callback":1,"error":2,"payload":{}}';
const large = '{"frame":' + '['.repeat(1000000);
const settled = p => Promise.race([p.then(v => v === undefined ? 'undefined' : v),
                                   new Promise(r => setTimeout(() => r('pending'), 2000))]);
Promise.all([settled(handler.postMessage(forged)), settled(handler.postMessage(large))])
  .then(answers => parent.postMessage({frame: true, ipc: typeof window.__KESTRIN_IPC__, answers},
                                      '*'));
</script>)");

    std::vector<PageMessage> reached;
    Json frame_report;
    std::vector<std::string> expected_keys;
    std::vector<std::string> sent_keys;
    run("/index.html", [&](PageMessage& message, Json& parsed, std::shared_ptr<ReplySink> sink) {
        reached.push_back(message);
        // Only the first 100 characters are printed, keeping failure output short.
        ASSERT_TRUE(parsed.is_object()) << message.text.substr(0, 100);
        expected_keys.push_back(message.expected_key);
        sent_keys.push_back(parsed.value("key", ""));
        if (parsed["cmd"] == "done") return message.window->close();
        frame_report = parsed["payload"];
        reply(*sink, parsed, true, nullptr);
    });

    // frame2 was loaded exactly once, so the sub-frame load did happen.
    EXPECT_EQ(server_.requests("/frame2.html"), 1);
    // Only top and done arrived, both from the top page.
    ASSERT_EQ(reached.size(), 2u) << "a sub-frame's text reached the shell";
    EXPECT_EQ(frame_report["ipc"], "undefined");
    // Both posts settled with undefined well before the 2 s fallback, with no reply value.
    EXPECT_EQ(frame_report["answers"], Json::parse(R"(["undefined", "undefined"])"));
    // Every top-page message carried the key expected at that moment, so the sub-frame's load left
    // the key unchanged.
    EXPECT_EQ(sent_keys, expected_keys) << "the sub-frame's load changed the key";
}

}  // namespace
}  // namespace kt::test
