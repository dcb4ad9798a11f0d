/*
 * Tests the Bridge, which turns a page's messages and calls by request into command calls. A call
 * must carry the page's key and a readable head before anything more is read. It is then checked
 * against the grants for its window and origin, and only after that is its body decoded and passed
 * to a plugin or to the command handler. Replies go through a ReplyChannel to a sink and are
 * delivered only when FakeMainThread runs its posted work, so every test runs that work before
 * looking. Further tests cover page JSON with byte arrays, byte answers on both kinds of sink, and
 * the argument reader's error texts.
 */
#include "shell/ipc/bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shell/ipc/arguments.h"
#include "shell/ipc/bridge_script.h"
#include "shell/ipc/page_json.h"
#include "tests/shell/support/fake_platform.h"
#include "tests/shell/support/test_context.h"

namespace kt::shell {

namespace {

using namespace kt::shell::testing;

// The key every test message carries. send also passes it as the page's expected key, so a message
// is read only when its key equals this one exactly.
constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
// An address of the shell's own origin, whose calls the grants admit.
constexpr const char* kLocalPage = "https://kestrin.example/tool/index.html";
// Another origin, which the tests expect to be refused every command.
constexpr const char* kRemotePage = "https://elsewhere.example/tool/index.html";

// Reads the single member data as any JSON, so write_file and read_file can hand a page's value
// back unchanged.
struct DataArgument {
    Json data;
    static constexpr auto fields() { return std::tuple{field("data", &DataArgument::data)}; }
};

// A plugin that answers the commands it knows with their name.
class EchoPlugin final : public Plugin {
public:
    // Mkdir and exists answer with their own name and record how many grants came with the call.
    explicit EchoPlugin(std::string name) : name_(std::move(name)) {
        for (const char* command : {"mkdir", "exists"}) {
            commands_.add<NoArguments>(
                command, RunsOn::main_thread,
                [this](CommandContext& call, NoArguments) -> std::expected<Json, std::string> {
                    // Written on each call, so a test reads the count for the most recent call
                    // only.
                    grants_seen = call.grants.size();
                    return std::string(call.command);
                });
        }
        // Answers with the JSON it was given, as a command that passes a
        // page's values on does.
        commands_.add<DataArgument>(
            "write_file", RunsOn::main_thread,
            [](CommandContext&, DataArgument args) -> std::expected<Json, std::string> {
                // Echoes the decoded data, letting tests see exactly what the bridge's decoding
                // produced.
                return std::move(args.data);
            });
        // The same on the worker pool.
        commands_.add<DataArgument>(
            "read_file", RunsOn::worker_pool,
            [](CommandContext&, DataArgument args) -> std::expected<Json, std::string> {
                // Registered to run on the worker pool, so its arguments are decoded there and not
                // on the main thread.
                return std::move(args.data);
            });
    }
    std::string_view name() const override { return name_; }
    const CommandRegistry& commands() const override { return commands_; }
    std::size_t grants_seen = 0;

private:
    std::string name_;
    CommandRegistry commands_;
};

// The test messages' callback numbers: 7 for success, 8 for an error.
bool is_success(std::uint32_t callback) {
    // Lets RecordingSink tell a success delivery from an error one by callback number, matching
    // the 7 and 8 that message writes.
    return callback == 7;
}

class BridgeTest : public ::testing::Test {
protected:
    AppContext context = make_test_context();
    FakeMainThread main;
    FakeAppHandle app{context, main};
    // Shared with each message so the bridge can reply through it; tests clear and read its
    // deliveries.
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>(main, is_success);
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>("main");
    EchoPlugin fs{"fs"};
    std::vector<std::string> handled;
    bool handler_result = true;
    // Its plugin lookup knows only fs. Other commands go to the handler, which records the name
    // and then either resolves with "handled" or returns false; with false, the tests below expect
    // a not-found answer.
    Bridge bridge{app, *Url::parse(kLocalPage),
                  [this](std::string_view name) -> Plugin* { return name == "fs" ? &fs : nullptr; },
                  [this](CommandCall call, AsyncRuntime&) {
                      handled.push_back(call.command_name);
                      if (!handler_result) return false;
                      call.reply_channel.resolve("handled");
                      return true;
                  }};
    // A bridge whose command handler keeps the byte payload of each call.
    Bytes seen_bytes;
    // std::get throws unless the arguments are Bytes, so this bridge is used only for calls that
    // carry a byte payload.
    Bridge bytes_bridge{app, *Url::parse(kLocalPage), [](std::string_view) { return nullptr; },
                        [this](CommandCall call, AsyncRuntime&) {
                            seen_bytes = std::get<Bytes>(call.arguments);
                            call.reply_channel.resolve(nullptr);
                            return true;
                        }};

    // Writes the members in the order key, cmd, callback, error, then the payload text as given.
    // For example, message("get_version") yields
    // {"key":"<kKey>","cmd":"get_version","callback":7,"error":8,"payload":{}}. The order matters,
    // because messages with members in another order are dropped.
    static std::string message(std::string_view command, std::string_view key = kKey,
                               std::string payload = R"("payload":{})") {
        return R"({"key":")" + std::string(key) + R"(","cmd":")" + std::string(command) +
               R"(","callback":7,"error":8,)" + payload + "}";
    }

    // Sends a message and returns what reached the page, if anything.
    std::optional<RecordingSink::Delivery> send(std::string text, const char* page = kLocalPage,
                                                std::shared_ptr<FakeWindow> from = nullptr) {
        // Cleared first, so only this message's deliveries are counted.
        sink->deliveries.clear();
        // The page message is built from the sending window, the page address, the text, the
        // expected key and no separate body.
        bridge.on_page_message(
            {from ? from : window, page, std::move(text), std::string(kKey), std::nullopt}, sink);
        // Replies are posted to the main thread, and nothing reaches the sink until this runs
        // them.
        main.run_posted();
        if (sink->deliveries.empty()) return std::nullopt;
        // A single message must never produce more than one delivery.
        EXPECT_EQ(sink->deliveries.size(), 1u);
        return sink->deliveries.front();
    }
    // Expects a failure on callback 8 and returns the refusal text decoded from its JSON string.
    // It returns "<no reply>" when the message was dropped, which then fails the caller's
    // comparison.
    std::string rejection(std::string_view command, const char* page = kLocalPage) {
        auto reply = send(message(command), page);
        if (!reply) return "<no reply>";
        EXPECT_FALSE(reply->success) << command;
        EXPECT_EQ(reply->callbacks.error, 8u);
        return Json::parse(reply->json).get<std::string>();
    }
};

TEST_F(BridgeTest, LocalCallsReachTheirPluginOrTheCommandHandler) {
    auto reply = send(message("plugin:fs|mkdir"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->success);
    EXPECT_EQ(reply->callbacks.success, 7u);
    EXPECT_EQ(reply->json, R"("mkdir")");
    // Mkdir is registered to run on the main thread, and the delivery records that it was made
    // there.
    EXPECT_TRUE(reply->on_main_thread);
    // Shows that the resolved grants travelled with the call; the count is whatever the test
    // context grants the main window.
    EXPECT_EQ(fs.grants_seen, 3u);

    reply = send(message("get_version"));
    ASSERT_TRUE(reply && reply->success);
    EXPECT_EQ(handled, std::vector<std::string>{"get_version"});
}

TEST_F(BridgeTest, RefusalTexts) {
    // Three distinct refusals: a command the grants do not allow, an unknown plugin, and a name
    // the plugin does not declare.
    const std::pair<const char*, const char*> cases[] = {
        {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
        {"plugin:tray|new", "plugin tray not found"},
        {"plugin:fs|scope-app-index", "Command scope-app-index not found"},
    };
    for (auto [command, text] : cases) EXPECT_EQ(rejection(command), text) << command;

    handler_result = false;
    // Letter case, a trailing space and extra letters all count, so each of these near-names is
    // not found.
    for (const char* name : {"get_Version", "get_version ", "download_filex"}) {
        EXPECT_EQ(rejection(name), std::string("Command ") + name + " not found");
    }
}

TEST_F(BridgeTest, ARemotePageIsRefusedEverything) {
    for (const char* name :
         {"get_version", "download_file", "plugin:fs|mkdir", "plugin:tray|new"}) {
        EXPECT_EQ(rejection(name, kRemotePage),
                  std::string("Command ") + name + " not allowed by ACL");
    }
    // Every refusal came before the handler, so none of the four calls reached it.
    EXPECT_TRUE(handled.empty());
    // Same scheme and host on another port is another origin.
    EXPECT_EQ(rejection("get_version", "https://kestrin.example:444/tool/index.html"),
              "Command get_version not allowed by ACL");
    // Same origin under another path is local.
    auto reply = send(message("plugin:fs|exists"), "https://kestrin.example/other/page.html");
    // Only the origin is compared, so the path alone does not make a page remote.
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->success);
}

TEST_F(BridgeTest, TheShellsOwnAddressIsItsSchemeNotAHostThatServersAnswer) {
    // Any server of this machine answers under a `.localhost` name.
    for (const char* page :
         {"http://kestrin.localhost/", "http://kestrin.localhost:8080/index.html",
          "https://kestrin.localhost/"}) {
        // An http or https address under a .localhost name is refused, even for commands the main
        // window may call.
        EXPECT_EQ(rejection("plugin:fs|mkdir", page), "Command plugin:fs|mkdir not allowed by ACL")
            << page;
        EXPECT_EQ(rejection("get_version", page), "Command get_version not allowed by ACL") << page;
    }
    // Only the shell's own scheme address counts as local.
    auto reply = send(message("plugin:fs|exists"), "kestrin://localhost/index.html");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->success);
}

TEST_F(BridgeTest, AnotherWindowIsRefusedPluginCommands) {
    auto settings = std::make_shared<FakeWindow>("settings");
    auto reply = send(message("plugin:fs|mkdir"), kLocalPage, settings);
    ASSERT_TRUE(reply);
    // The main window's grants are not lent to another window, even one loading a local page.
    EXPECT_EQ(reply->json, R"("Command plugin:fs|mkdir not allowed by ACL")");
}

TEST_F(BridgeTest, MessagesWithoutThePagesKeyOrMalformedAreDropped) {
    // A wrong, empty or one-digit-short key gets no reply at all, not an error.
    EXPECT_FALSE(send(message("get_version", "ffffffffffffffffffffffffffffffff")));
    EXPECT_FALSE(send(message("get_version", "")));
    EXPECT_FALSE(send(message("get_version", kKey.substr(1))));
    // Dropped without a reply: empty or non-object text, a missing key, a negative callback, a
    // missing payload, members in another order, an unquoted cmd, a callback with a leading zero,
    // and a callback past 32 bits (4294967296 is 2^32).
    for (
        const char* text :
        {"", "null", "[]", R"({"cmd":"get_version"})",
         R"({"key":"0123456789abcdef0123456789abcdef","cmd":"get_version","callback":-1,"error":8,"payload":{}})",
         R"({"key":"0123456789abcdef0123456789abcdef","cmd":"get_version","callback":7,"error":8})",
         // The members in another order than the bridge script's.
         R"({"cmd":"get_version","key":"0123456789abcdef0123456789abcdef","callback":7,"error":8,"payload":{}})",
         R"({"key":"0123456789abcdef0123456789abcdef","cmd":"get_version","error":8,"callback":7,"payload":{}})",
         R"({"key":"0123456789abcdef0123456789abcdef","cmd":get_version,"callback":7,"error":8,"payload":{}})",
         R"({"key":"0123456789abcdef0123456789abcdef","cmd":"get_version","callback":07,"error":8,"payload":{}})",
         R"({"key":"0123456789abcdef0123456789abcdef","cmd":"get_version","callback":4294967296,"error":8,"payload":{}})"}) {
        EXPECT_FALSE(send(text)) << text;
    }
    // None of the dropped messages reached the handler.
    EXPECT_TRUE(handled.empty());
}

// `depth` arrays inside each other.
std::string nested_arrays(std::size_t depth) {
    // For example, depth 3 gives [[[]]].
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(BridgeTest, AKeyedCallWhoseBodyDoesNotDecodeIsAnsweredWithTheArgumentError) {
    const std::pair<std::string, std::string> cases[] = {
        {R"("bytes":"@@")",
         "invalid args `args` for command `write_file`: `bytes` is not base64: "
         "base64 length is not a multiple of 4"},
        {R"("bytes":5)",
         "invalid args `args` for command `write_file`: `bytes` is not a base64 "
         "string"},
        {R"("payload":{"data":})",
         "invalid args `data` for command `write_file`: the value is not "
         "valid JSON: "},
        {R"("payload":{"data":1}extra)",
         "invalid args `data` for command `write_file`: the value "
         "is not valid JSON: "},
        {R"("other":{})",
         "invalid args `args` for command `write_file`: the message has neither "
         "`payload` nor `bytes`"},
    };
    // Compared by prefix, because JSON parse errors add the parser's own detail after the colon.
    for (const auto& [body, error] : cases) {
        auto reply = send(message("plugin:fs|write_file", kKey, body));
        ASSERT_TRUE(reply) << body;
        EXPECT_FALSE(reply->success) << body;
        EXPECT_TRUE(Json::parse(reply->json).get<std::string>().starts_with(error))
            << body << ": " << reply->json;
    }
    // A refused call is refused before its body is read.
    EXPECT_EQ(rejection("plugin:window|set_title", kLocalPage),
              "Command plugin:window|set_title not allowed by ACL");
    // The body @@ is not base64, yet the answer is the grant refusal, which shows the body was
    // never decoded.
    auto refused = send(message("plugin:window|set_title", kKey, R"("bytes":"@@")"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->json, R"("Command plugin:window|set_title not allowed by ACL")");
}

TEST_F(BridgeTest, NestingPastTheBoundIsRefusedWhileTheMessageIsRead) {
    // The payload object is one level; its member may nest one less than
    // the bound and arrives whole.
    const std::string within = nested_arrays(kMaxJsonNesting - 1);
    // The payload object counts as one level, so kMaxJsonNesting - 1 arrays inside it reach
    // exactly the bound and the data arrives whole.
    auto reply =
        send(message("plugin:fs|write_file", kKey, R"("payload":{"data":)" + within + "}"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->success);
    EXPECT_EQ(reply->json, within);

    const std::string too_deep =
        "invalid args `data` for command `write_file`: the value nests "
        "more than 128 arrays and objects inside each other";
    // One level past the bound and 200000 levels get the same argument error, naming data.
    for (std::size_t depth : {kMaxJsonNesting, std::size_t{200'000}}) {
        SCOPED_TRACE(depth);
        reply = send(message("plugin:fs|write_file", kKey,
                             R"("payload":{"data":)" + nested_arrays(depth) + "}"));
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->success);
        EXPECT_EQ(Json::parse(reply->json), too_deep);
    }
    // Deep from the top: no member to name.
    reply = send(message("get_version", kKey, R"("payload":)" + nested_arrays(200'000)));
    ASSERT_TRUE(reply);
    EXPECT_EQ(Json::parse(reply->json),
              "invalid args `args` for command `get_version`: the value nests more than 128 "
              "arrays and objects inside each other");
    // Every over-deep call is refused before the handler sees it.
    EXPECT_TRUE(handled.empty());
}

TEST_F(BridgeTest, LoneSurrogatesAreReadAsReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    const std::pair<const char*, std::string> cases[] = {
        {R"("\ud800")", replacement},
        {R"("a\uDBFFb")", "a" + replacement + "b"},
        {R"("\udc00")", replacement},
        {R"("\ud800\ud800")", replacement + replacement},
        {R"("\udc00\ud800")", replacement + replacement},
        {R"("\ud800\u0041")", replacement + "A"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a pair is one character
        {R"("\\ud800")", "\\ud800"},                // an escaped backslash, then text
        {R"("\\\ud800")", "\\" + replacement},
    };
    // Each literal is sent as data and echoed back. An unpaired half becomes the replacement
    // character, a proper pair stays one character, and an escaped backslash leaves the following
    // text as written.
    for (const auto& [literal, expected] : cases) {
        auto reply = send(message("plugin:fs|write_file", kKey,
                                  std::string(R"("payload":{"data":)") + literal + "}"));
        ASSERT_TRUE(reply) << literal;
        EXPECT_TRUE(reply->success) << literal;
        EXPECT_EQ(Json::parse(reply->json), expected) << literal;
    }
    // The call that used to stay pending, and a command name with one.
    auto reply = send(message("get_version", kKey, R"("payload":{"x":"\ud800"})"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->json, R"("handled")");
    // A surrogate in the command name is replaced in the refusal text too.
    EXPECT_EQ(rejection(R"(plugin:window|\ud800)"),
              "Command plugin:window|" + replacement + " not allowed by ACL");
}

TEST_F(BridgeTest, AMessageWithoutTheKeyIsDroppedBeforeItsBodyIsRead) {
    // 80 MB that would take seconds to parse.
    std::string chunk;
    // 500,000 copies of "0," make 1,000,000 bytes, so 80 chunks below give about 80 MB.
    for (int i = 0; i < 500'000; ++i) chunk += "0,";
    std::string body = R"("payload":[)";
    body.reserve(81'000'000);
    for (int i = 0; i < 80; ++i) body += chunk;
    body += "0]";
    std::string text = message("get_version", "ffffffffffffffffffffffffffffffff", body);
    auto start = std::chrono::steady_clock::now();
    // The key is wrong, so the message is dropped; the timing below shows the body was never
    // parsed.
    EXPECT_FALSE(send(std::move(text)));
    // Reading it would take seconds; dropping it, freeing the text included,
    // takes a fraction of that even under a sanitizer on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(handled.empty());
}

TEST_F(BridgeTest, BytePayloadsArriveAsBytes) {
    bytes_bridge.on_page_message({window, kLocalPage, message("x", kKey, R"("bytes":"AAEC/w==")"),
                                  std::string(kKey), std::nullopt},
                                 sink);
    // The base64 bytes member arrives at the handler as raw bytes, not as a JSON array.
    EXPECT_EQ(seen_bytes, (Bytes{0, 1, 2, 255}));
}

TEST_F(BridgeTest, AWorkerCommandDecodesItsArgumentsOnTheWorker) {
    // Were the body decoded on the main thread, the answer to one that does
    // not decode would reach the page at once, before anything posted ran.
    const std::pair<const char*, std::string> cases[] = {
        {R"("payload":{"data":})",
         R"("invalid args `data` for command `read_file`: the value is not valid JSON: )"},
        {R"("payload":{"data":[1,2,300]})", "[1,2,300]"},
    };
    for (const auto& [body, answer] : cases) {
        SCOPED_TRACE(body);
        sink->deliveries.clear();
        bridge.on_page_message({window, kLocalPage, message("plugin:fs|read_file", kKey, body),
                                std::string(kKey), std::nullopt},
                               sink);
        // Nothing has arrived straight after the call, even for the body that does not decode,
        // because decoding happens on the worker.
        EXPECT_TRUE(sink->deliveries.empty());
        // Polls for up to 30 seconds, running posted main-thread work about every millisecond
        // until the reply lands.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (sink->deliveries.empty() && std::chrono::steady_clock::now() < deadline) {
            main.run_posted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(sink->deliveries.size(), 1u);
        // Decoded on a worker, the reply is still delivered on the main thread.
        EXPECT_TRUE(sink->deliveries[0].on_main_thread);
        EXPECT_TRUE(sink->deliveries[0].json.starts_with(answer)) << sink->deliveries[0].json;
    }
}

TEST(PageJson, ArraysOfByteNumbersReadAsBytesGiveBackTheSameValue) {
    // An array is read as bytes only when it is non-empty and every element is a plain integer
    // from 0 to 255. -0, 1.0, 1e2, 256, null, strings and nested values all keep it an ordinary
    // array.
    const std::pair<const char*, bool> cases[] = {
        // text, whether its outermost value is read as bytes
        {"[0,1,2,255]", true},
        {"[7]", true},
        {"[]", false},
        {"[1,256]", false},
        {"[1,-1]", false},
        {"[-0]", false},
        {"[1.0,2]", false},
        {"[1e2]", false},
        {"[1,\"x\"]", false},
        {"[1,[2,3],4]", false},
        {"[[1,2],[3],[]]", false},
        {"[1,null]", false},
        {"[1,{}]", false},
        {R"({"a":[0,255],"b":[1,"x"],"c":{"d":[[9,8]]}})", false},
        {"5", false},
    };
    for (const auto& [text, as_bytes] : cases) {
        SCOPED_TRACE(text);
        std::string plain_text(text), binary_text(text);
        auto plain = parse_page_json(plain_text);
        auto binary = parse_page_json(binary_text, ByteArrays::as_binary);
        ASSERT_TRUE(plain && binary);
        // Without the byte option, the reader gives the same value as the standard parser.
        EXPECT_EQ(plain->dump(), Json::parse(text).dump());
        EXPECT_EQ(binary->is_binary(), as_bytes);
        // Turns byte values back into number arrays in place, after which both reads dump and
        // compare equal.
        binary_to_arrays(*binary);
        EXPECT_EQ(binary->dump(), plain->dump());
        EXPECT_EQ(*binary, *plain);
    }
    // Inside other values too.
    std::string nested = R"({"a":[[1,2],{"b":[3]}]})";
    auto read = parse_page_json(nested, ByteArrays::as_binary);
    ASSERT_TRUE(read);
    // Inner arrays of numbers become bytes, while the outer array, which holds an array and an
    // object, stays an array.
    EXPECT_TRUE((*read)["a"][0].is_binary());
    EXPECT_TRUE((*read)["a"][1]["b"].is_binary());
    EXPECT_FALSE((*read)["a"].is_binary());
}

TEST(ReplyChannel, SettlesOnceOnTheMainThreadAndReleasedUnsettledSendsNothing) {
    FakeMainThread main;
    auto callback_one = [](std::uint32_t callback) { return callback == 1; };
    auto sink = std::make_shared<RecordingSink>(main, callback_one);
    auto state = std::make_shared<ReplyState>("cmd", CallbackIds{1, 2}, sink, main);
    ReplyChannel channel(state);
    // Resolving from another thread only posts the delivery to the main thread.
    std::thread worker([&] { channel.resolve(Json("from a worker")); });
    worker.join();
    EXPECT_TRUE(sink->deliveries.empty());  // waits for the main thread
    // The state is already settled by resolve, so a second settle is refused and sends nothing.
    EXPECT_FALSE(state->settle(false, "again"));
    main.run_posted();
    ASSERT_EQ(sink->deliveries.size(), 1u);
    EXPECT_TRUE(sink->deliveries[0].success);
    EXPECT_TRUE(sink->deliveries[0].on_main_thread);
    EXPECT_EQ(sink->deliveries[0].json, R"("from a worker")");

    auto other = std::make_shared<RecordingSink>(main, callback_one);
    { ReplyChannel unused(std::make_shared<ReplyState>("cmd", CallbackIds{3, 4}, other, main)); }
    // A channel released without being settled sends nothing, even after the posted work has run.
    main.run_posted();
    EXPECT_TRUE(other->deliveries.empty());
}

// ---- calls by request to the shell's scheme ----------------------------------

// A sink of a call by request: it takes bytes as they are.
class RequestSink final : public ReplySink {
public:
    // Keeps each text answer exactly as sent, so tests can compare the whole {callback, payload}
    // text.
    void send(std::string reply_text) override { texts.push_back(std::move(reply_text)); }
    // Claiming to carry bytes makes byte answers arrive through send_bytes instead of as JSON
    // text.
    bool carries_bytes() const override { return true; }
    void send_bytes(std::vector<std::uint8_t> bytes) override { byte_answers.push_back(bytes); }
    std::vector<std::string> texts;
    std::vector<Bytes> byte_answers;
};

// The address as the bridge script writes it; `command` as given (the
// script percent-encodes it).
std::string call_address(std::string_view command, std::string_view form = "json",
                         std::string_view key = kKey) {
    // For example, call_address("get_version") is /call/<key>/7/8/json/get_version: the key, the
    // success and error callbacks, the form, then the command.
    return "/call/" + std::string(key) + "/7/8/" + std::string(form) + "/" + std::string(command);
}

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

class SchemeCallTest : public BridgeTest {
protected:
    // Stands in for the sink of a call by request; a fresh one serves the whole test.
    std::shared_ptr<RequestSink> request_sink = std::make_shared<RequestSink>();

    // Sends a call by request; the texts that reached the page.
    std::vector<std::string> call(std::string address, std::expected<Bytes, std::string> body,
                                  Bridge* through = nullptr) {
        request_sink->texts.clear();
        request_sink->byte_answers.clear();
        // Unlike send, the body travels beside the address. An unexpected body carries the back
        // end's reading error, which an admitted call reports as its argument error.
        PageMessage message{window, kLocalPage, std::move(address), std::string(kKey),
                            std::move(body)};
        (through != nullptr ? *through : bridge).on_page_message(std::move(message), request_sink);
        // As with messages, answers arrive only once the posted main-thread work runs.
        main.run_posted();
        return request_sink->texts;
    }
};

TEST_F(SchemeCallTest, ACallByRequestIsKeyedDecidedAndAnsweredAsAMessageIs) {
    // The percent-encoded command is decoded before the grants are checked, and the answer text is
    // {callback, payload}.
    EXPECT_EQ(call(call_address("plugin%3Afs%7Cmkdir"), bytes_of("{}")),
              std::vector<std::string>{R"({"callback":7,"payload":"mkdir"})"});
    // A lone surrogate in the body is replaced here as in a message.
    EXPECT_EQ(call(call_address("plugin:fs|write_file"), bytes_of(R"({"data":[1,"\ud800"]})")),
              std::vector<std::string>{R"({"callback":7,"payload":[1,"�"]})"});
    EXPECT_EQ(
        call(call_address("plugin%3Awindow%7Cset_title"), bytes_of("{}")),
        std::vector<std::string>{
            R"({"callback":8,"payload":"Command plugin:window|set_title not allowed by ACL"})"});
    // Refused before the body is looked at; admitted, the body's faults are
    // the argument error.
    EXPECT_EQ(
        call(call_address("plugin:window|set_title"), std::unexpected("too long")),
        std::vector<std::string>{
            R"({"callback":8,"payload":"Command plugin:window|set_title not allowed by ACL"})"});
    EXPECT_EQ(
        call(call_address("plugin:fs|write_file"), std::unexpected("too long")),
        std::vector<std::string>{
            R"({"callback":8,"payload":"invalid args `args` for command `write_file`: too long"})"});
    const std::string deep =
        R"({"data":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
    EXPECT_EQ(
        call(call_address("plugin:fs|write_file"), bytes_of(deep)),
        std::vector<std::string>{
            R"({"callback":8,"payload":"invalid args `data` for command `write_file`: the value nests more than 128 arrays and objects inside each other"})"});
    // A body cut off partway still gets exactly one answer.
    EXPECT_EQ(call(call_address("plugin:fs|write_file"), bytes_of(R"({"data":)")).size(), 1u);
}

TEST_F(SchemeCallTest, ARequestWithoutTheKeyOrAReadableHeadIsDropped) {
    const std::string key(kKey);
    // All dropped without an answer: a wrong key, too few segments, an empty command, a leading
    // zero, a callback past 32 bits, an unknown form, a slash inside the command, a head query on
    // the json form, a bad percent escape in the query or the command, a short key, another first
    // segment, and the key alone.
    for (const std::string& address : {
             call_address("get_version", "json", "ffffffffffffffffffffffffffffffff"),
             "/call/" + key + "/get_version",
             "/call/" + key + "/7/8/json/",
             "/call/" + key + "/07/8/json/get_version",
             "/call/" + key + "/7/4294967296/json/get_version",
             "/call/" + key + "/7/8/text/get_version",
             "/call/" + key + "/7/8/json/get/version",
             "/call/" + key + "/7/8/json/get_version?head=%7B%7D",
             "/call/" + key + "/7/8/mixed/get_version?head=%zz",
             "/call/" + key + "/7/8/json/get%2",
             "/call/" + key.substr(1) + "/7/8/json/get_version",
             "/other/" + key + "/7/8/json/get_version",
             "/call/" + key,
         }) {
        EXPECT_TRUE(call(address, bytes_of("{}")).empty()) << address;
    }
    // None of the dropped requests reached the handler.
    EXPECT_TRUE(handled.empty());
}

TEST_F(SchemeCallTest, TheBytesOfARequestArriveAsTheyAre) {
    Bytes all(256);
    // Fills the bytes from 255 down to 0, so every byte value appears once.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(255 - i);
    // An empty body and a single zero byte also arrive unchanged, each answered with null.
    for (const Bytes& body : {Bytes{}, Bytes{0}, all}) {
        EXPECT_EQ(call(call_address("x", "bytes"), body, &bytes_bridge),
                  std::vector<std::string>{R"({"callback":7,"payload":null})"});
        EXPECT_EQ(seen_bytes, body);
    }
}

// A body of the mixed form: the bytes, the head, the head's length.
Bytes mixed_body(std::string_view head, std::string_view bytes) {
    Bytes body(bytes.begin(), bytes.end());
    body.insert(body.end(), head.begin(), head.end());
    const auto n = static_cast<std::uint32_t>(head.size());
    // Appends the head's length as four bytes, least significant first. For example, a 2-byte head
    // adds 2, 0, 0, 0.
    for (int shift : {0, 8, 16, 24}) body.push_back(static_cast<std::uint8_t>(n >> shift));
    return body;
}

TEST_F(SchemeCallTest, BytesAmongTheArgumentsArriveAtTheirPlaces) {
    const std::string address = call_address("plugin:fs|write_file", "mixed");
    // Each entry of bytes is [count, path...], and the next count bytes of the body fill the null
    // at that path in args. Here, [[3,"data"]] with bytes 1, 2, 255 makes data [1,2,255].
    EXPECT_EQ(call(address, mixed_body(R"({"args":{"data":null},"bytes":[[3,"data"]]})",
                                       std::string("\1\2\xff", 3))),
              std::vector<std::string>{R"({"callback":7,"payload":[1,2,255]})"});
    // Entries take the bytes in order: one byte fills data[0], and the next two fill data[1].x, so
    // 9, 8, 7 become [9] and [8,7].
    EXPECT_EQ(call(address, mixed_body(R"({"args":{"data":[null,{"x":null},[4]]},)"
                                       R"("bytes":[[1,"data",0],[2,"data",1,"x"]]})",
                                       "\x09\x08\x07")),
              std::vector<std::string>{R"({"callback":7,"payload":[[9],{"x":[8,7]},[4]]})"});
    // A zero count fills the place with an empty array.
    EXPECT_EQ(call(address, mixed_body(R"({"args":{"data":null},"bytes":[[0,"data"]]})", "")),
              std::vector<std::string>{R"({"callback":7,"payload":[]})"});
    // A short head in the address, the body the bytes alone; the length
    // beside it is the back end's.
    EXPECT_EQ(call(address + "?length=2&head=%7B%22args%22%3A%7B%22data%22%3Anull%7D%2C%22bytes%22%"
                             "3A%5B%5B2%2C%22data%22%5D%5D%7D",
                   bytes_of("\x05\x06")),
              std::vector<std::string>{R"({"callback":7,"payload":[5,6]})"});

    const std::string malformed =
        "invalid args `args` for command `write_file`: the call's body is malformed: ";
    // Refused bodies: too short to hold a length, a length larger than the bytes before it, a head
    // other than args and bytes, a bytes member that is not a list, an entry whose count exceeds
    // the bytes left or that has no count, a place that is not null, does not exist or is filled
    // twice, and bytes left over.
    const std::pair<Bytes, std::string> refused[] = {
        {Bytes{1, 0}, "no head"},
        {Bytes{'{', 2, 0, 0, 0}, "the head is longer than the body"},
        {Bytes{'{', '}', 200, 0, 0, 0}, "the head is longer than the body"},
        {mixed_body(R"({"args":{}})", ""), "the head is not {args, bytes}"},
        {mixed_body(R"({"args":{},"bytes":5})", ""), "no list of bytes"},
        {mixed_body(R"({"args":{"data":null},"bytes":[[4,"data"]]})", "abc"),
         "an entry of the list of bytes"},
        {mixed_body(R"({"args":{"data":null},"bytes":[["data"]]})", "abc"),
         "an entry of the list of bytes"},
        {mixed_body(R"({"args":{"data":1},"bytes":[[1,"data"]]})", "a"),
         "a place for bytes in the arguments"},
        {mixed_body(R"({"args":{},"bytes":[[1,"data"]]})", "a"),
         "a place for bytes in the arguments"},
        {mixed_body(R"({"args":{"data":[]},"bytes":[[1,"data",0]]})", "a"),
         "a place for bytes in the arguments"},
        {mixed_body(R"({"args":{"data":null},"bytes":[[1,"data"],[1,"data"]]})", "ab"),
         "a place for bytes in the arguments"},
        {mixed_body(R"({"args":{"data":null},"bytes":[[1,"data"]]})", "ab"),
         "bytes past those the head lists"},
    };
    for (const auto& [body, why] : refused) {
        SCOPED_TRACE(why);
        // Every refusal is the malformed-body argument error with its reason appended, encoded as
        // a JSON string payload on callback 8.
        EXPECT_EQ(call(address, body),
                  std::vector<std::string>{R"({"callback":8,"payload":)" +
                                           Json(malformed + why).dump() + "}"});
    }
}

TEST(ByteAnswers, GoAsBytesWhereTheSinkCarriesThemAndAsTheirJsonArrayElsewhere) {
    FakeMainThread main;
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    for (const Bytes& bytes : {Bytes{}, Bytes{7}, Bytes{0, 9, 10, 99, 100, 255}, all}) {
        // Byte_array_text gives the same text as the JSON library's dump of the bytes as an array.
        EXPECT_EQ(byte_array_text(bytes), Json(bytes).dump());

        auto request = std::make_shared<RequestSink>();
        auto message =
            std::make_shared<RecordingSink>(main, [](std::uint32_t n) { return n == 1; });
        // Both channels settle on a worker, and neither sink receives anything until the main
        // thread runs the posted work.
        std::thread worker([&] {
            ReplyChannel(std::make_shared<ReplyState>("cmd", CallbackIds{1, 2}, request, main))
                .settle_with(std::expected<Bytes, std::string>(bytes));
            ReplyChannel(std::make_shared<ReplyState>("cmd", CallbackIds{1, 2}, message, main))
                .settle_with(std::expected<Bytes, std::string>(bytes));
        });
        worker.join();
        EXPECT_TRUE(request->byte_answers.empty());  // waits for the main thread
        main.run_posted();
        // The request sink takes the bytes raw; the recording sink gets their JSON array text
        // instead.
        EXPECT_EQ(request->byte_answers, std::vector<Bytes>{bytes});
        EXPECT_TRUE(request->texts.empty());
        ASSERT_EQ(message->deliveries.size(), 1u);
        EXPECT_TRUE(message->deliveries[0].success);
        EXPECT_EQ(message->deliveries[0].json, Json(bytes).dump());
    }
    // An error is a text on either road.
    auto request = std::make_shared<RequestSink>();
    // An error is sent as a text on callback 2, even on a sink that carries bytes.
    ReplyChannel(std::make_shared<ReplyState>("cmd", CallbackIds{1, 2}, request, main))
        .settle_with(std::expected<Bytes, std::string>(std::unexpected("no such file")));
    main.run_posted();
    EXPECT_EQ(request->texts,
              std::vector<std::string>{R"({"callback":2,"payload":"no such file"})"});
}

// One-field records for read_arguments; each fields() names the key and the member it fills.
struct PathKey {
    std::string path;
    static constexpr auto fields() { return std::tuple{field("path", &PathKey::path)}; }
};
struct UrlKey {
    std::string url;
    static constexpr auto fields() { return std::tuple{field("url", &UrlKey::url)}; }
};
struct NameKey {
    std::string name;
    static constexpr auto fields() { return std::tuple{field("name", &NameKey::name)}; }
};
struct OptionalNameKey {
    // Optional, so a missing key leaves nullopt instead of causing an error.
    std::optional<std::string> name;
    static constexpr auto fields() { return std::tuple{field("name", &OptionalNameKey::name)}; }
};

TEST(ArgumentReader, ErrorsNameTheKeyTheCommandAndTheCause) {
    Json args = {{"url", 5}, {"path", "/tmp/x"}};
    // Chooses the record type through type_identity and reads it as for the command download_file,
    // which every error text then names.
    auto read = [&]<class Record>(std::type_identity<Record>, CallArguments arguments) {
        return read_arguments<Record>(std::move(arguments), "download_file");
    };
    EXPECT_EQ(read(std::type_identity<PathKey>{}, args)->path, "/tmp/x");
    EXPECT_EQ(
        read(std::type_identity<UrlKey>{}, args).error(),
        "invalid args `url` for command `download_file`: expected a string, found the number 5");
    // A missing required key is reported under that key's name.
    EXPECT_EQ(read(std::type_identity<NameKey>{}, args).error(),
              "invalid args `name` for command `download_file`: command download_file missing "
              "required key name");
    EXPECT_EQ(read(std::type_identity<OptionalNameKey>{}, args).value().name, std::nullopt);

    // An array has no keys, so it reads as if the required key were missing.
    EXPECT_EQ(read(std::type_identity<UrlKey>{}, Json::array()).error(),
              "invalid args `url` for command `download_file`: command download_file missing "
              "required key url");

    // Arrays of byte numbers as a page's arguments hold them: bytes where
    // bytes are read, an array everywhere else.
    struct DataKey {
        Bytes data;
        static constexpr auto fields() { return std::tuple{field("data", &DataKey::data)}; }
    };
    // A binary value fills a Bytes field, while a string field reports it as an array.
    EXPECT_EQ(read(std::type_identity<DataKey>{}, Json{{"data", Json::binary({1, 2})}})->data,
              (Bytes{1, 2}));
    EXPECT_EQ(read(std::type_identity<UrlKey>{}, Json{{"url", Json::binary({1, 2})}}).error(),
              "invalid args `url` for command `download_file`: expected a string, found an array");

    // Bytes given in place of arguments fail any keyed record, with an error naming the key.
    EXPECT_EQ(read(std::type_identity<UrlKey>{}, Bytes{1, 2}).error(),
              "invalid args `url` for command `download_file`: command download_file expected a "
              "value for key url but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace kt::shell
