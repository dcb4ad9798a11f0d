#include "shell/ipc/bridge.h"

#include <gtest/gtest.h>

#include "shell/ipc/arguments.h"
#include "tests/shell/support/fake_platform.h"
#include "tests/shell/support/test_context.h"

namespace kt::shell {
namespace {

using namespace kt::shell::testing;

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kLocalPage = "https://kestrin.example/tool/index.html";
constexpr const char* kRemotePage = "https://elsewhere.example/tool/index.html";

// A plugin that answers the commands it knows with their name.
class EchoPlugin final : public Plugin {
public:
    explicit EchoPlugin(std::string name) : name_(std::move(name)) {
        for (const char* command : {"mkdir", "exists"}) {
            commands_.add<NoArguments>(
                command, RunsOn::main_thread,
                [this](CommandContext& call, NoArguments) -> std::expected<Json, std::string> {
                    grants_seen = call.grants.size();
                    return std::string(call.command);
                });
        }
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
    return callback == 7;
}

class BridgeTest : public ::testing::Test {
protected:
    AppContext context = make_test_context();
    FakeMainThread main;
    FakeAppHandle app{context, main};
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>(main, is_success);
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>("main");
    EchoPlugin fs{"fs"};
    std::vector<std::string> handled;
    bool handler_result = true;
    Bridge bridge{app, *Url::parse(kLocalPage),
                  [this](std::string_view name) -> Plugin* { return name == "fs" ? &fs : nullptr; },
                  [this](CommandCall call, AsyncRuntime&) {
                      handled.push_back(call.command_name);
                      if (!handler_result) return false;
                      call.reply_channel.resolve("handled");
                      return true;
                  }};

    static std::string message(std::string_view command, std::string_view key = kKey,
                               std::string payload = R"("payload":{})") {
        return R"({"key":")" + std::string(key) + R"(","cmd":")" + std::string(command) +
               R"(","callback":7,"error":8,)" + payload + "}";
    }

    // Sends a message and returns what reached the page, if anything.
    std::optional<RecordingSink::Delivery> send(std::string text, const char* page = kLocalPage,
                                                std::shared_ptr<FakeWindow> from = nullptr) {
        sink->deliveries.clear();
        bridge.on_page_message({from ? from : window, page, std::move(text), std::string(kKey)},
                               sink);
        main.run_posted();
        if (sink->deliveries.empty()) return std::nullopt;
        EXPECT_EQ(sink->deliveries.size(), 1u);
        return sink->deliveries.front();
    }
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
    EXPECT_TRUE(reply->on_main_thread);
    EXPECT_EQ(fs.grants_seen, 3u);

    reply = send(message("get_version"));
    ASSERT_TRUE(reply && reply->success);
    EXPECT_EQ(handled, std::vector<std::string>{"get_version"});
}

TEST_F(BridgeTest, RefusalTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
        {"plugin:tray|new", "plugin tray not found"},
        {"plugin:fs|scope-app-index", "Command scope-app-index not found"},
    };
    for (auto [command, text] : cases) EXPECT_EQ(rejection(command), text) << command;

    handler_result = false;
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
    EXPECT_TRUE(handled.empty());
    // Same scheme and host on another port is another origin.
    EXPECT_EQ(rejection("get_version", "https://kestrin.example:444/tool/index.html"),
              "Command get_version not allowed by ACL");
    // Same origin under another path is local.
    auto reply = send(message("plugin:fs|exists"), "https://kestrin.example/other/page.html");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->success);
}

TEST_F(BridgeTest, AnotherWindowIsRefusedPluginCommands) {
    auto settings = std::make_shared<FakeWindow>("settings");
    auto reply = send(message("plugin:fs|mkdir"), kLocalPage, settings);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->json, R"("Command plugin:fs|mkdir not allowed by ACL")");
}

TEST_F(BridgeTest, MessagesWithoutThePagesKeyOrMalformedAreDropped) {
    EXPECT_FALSE(send(message("get_version", "ffffffffffffffffffffffffffffffff")));
    EXPECT_FALSE(send(message("get_version", "")));
    EXPECT_FALSE(send(message("get_version", kKey.substr(1))));
    for (
        const char* text :
        {"", "null", "[]", R"({"cmd":"get_version"})",
         R"({"key":"0123456789abcdef0123456789abcdef","cmd":"get_version","callback":-1,"error":8,"payload":{}})",
         R"({"key":"0123456789abcdef0123456789abcdef","cmd":"get_version","callback":7,"error":8})",
         R"({"key":"0123456789abcdef0123456789abcdef","cmd":"get_version","callback":7,"error":8,"bytes":"@@"})"}) {
        EXPECT_FALSE(send(text)) << text;
    }
    EXPECT_TRUE(handled.empty());
}

TEST_F(BridgeTest, BytePayloadsArriveAsBytes) {
    Bytes seen;
    Bridge bytes_bridge(
        app, *Url::parse(kLocalPage), [](std::string_view) { return nullptr; },
        [&](CommandCall call, AsyncRuntime&) {
            seen = std::get<Bytes>(call.arguments);
            call.reply_channel.resolve(nullptr);
            return true;
        });
    bytes_bridge.on_page_message(
        {window, kLocalPage, message("x", kKey, R"("bytes":"AAEC/w==")"), std::string(kKey)}, sink);
    EXPECT_EQ(seen, (Bytes{0, 1, 2, 255}));
}

TEST(ReplyChannel, SettlesOnceOnTheMainThreadAndReleasedUnsettledSendsNothing) {
    FakeMainThread main;
    auto callback_one = [](std::uint32_t callback) { return callback == 1; };
    auto sink = std::make_shared<RecordingSink>(main, callback_one);
    auto state = std::make_shared<ReplyState>("cmd", CallbackIds{1, 2}, sink, main);
    ReplyChannel channel(state);
    std::thread worker([&] { channel.resolve(Json("from a worker")); });
    worker.join();
    EXPECT_TRUE(sink->deliveries.empty());  // waits for the main thread
    EXPECT_FALSE(state->settle(false, "again"));
    main.run_posted();
    ASSERT_EQ(sink->deliveries.size(), 1u);
    EXPECT_TRUE(sink->deliveries[0].success);
    EXPECT_TRUE(sink->deliveries[0].on_main_thread);
    EXPECT_EQ(sink->deliveries[0].json, R"("from a worker")");

    auto other = std::make_shared<RecordingSink>(main, callback_one);
    { ReplyChannel unused(std::make_shared<ReplyState>("cmd", CallbackIds{3, 4}, other, main)); }
    main.run_posted();
    EXPECT_TRUE(other->deliveries.empty());
}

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
    std::optional<std::string> name;
    static constexpr auto fields() { return std::tuple{field("name", &OptionalNameKey::name)}; }
};

TEST(ArgumentReader, ErrorsNameTheKeyTheCommandAndTheCause) {
    Json args = {{"url", 5}, {"path", "/tmp/x"}};
    auto read = [&]<class Record>(std::type_identity<Record>, CallArguments arguments) {
        return read_arguments<Record>(std::move(arguments), "download_file");
    };
    EXPECT_EQ(read(std::type_identity<PathKey>{}, args)->path, "/tmp/x");
    EXPECT_EQ(
        read(std::type_identity<UrlKey>{}, args).error(),
        "invalid args `url` for command `download_file`: expected a string, found the number 5");
    EXPECT_EQ(read(std::type_identity<NameKey>{}, args).error(),
              "invalid args `name` for command `download_file`: command download_file missing "
              "required key name");
    EXPECT_EQ(read(std::type_identity<OptionalNameKey>{}, args).value().name, std::nullopt);

    EXPECT_EQ(read(std::type_identity<UrlKey>{}, Json::array()).error(),
              "invalid args `url` for command `download_file`: command download_file missing "
              "required key url");

    EXPECT_EQ(read(std::type_identity<UrlKey>{}, Bytes{1, 2}).error(),
              "invalid args `url` for command `download_file`: command download_file expected a "
              "value for key url but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace kt::shell
