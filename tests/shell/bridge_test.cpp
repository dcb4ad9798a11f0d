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
    explicit EchoPlugin(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }
    bool handle(std::string_view command, CommandCall call) override {
        if (command.starts_with("scope-")) return false;  // not a command of ours
        grants_seen = call.resolved_grants ? call.resolved_grants->size() : 0;
        call.reply_channel.resolve(std::string(command));
        return true;
    }
    std::size_t grants_seen = 0;

private:
    std::string name_;
};

class BridgeTest : public ::testing::Test {
protected:
    AppContext context = make_test_context();
    FakeMainThread main;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>(main);
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>("main");
    EchoPlugin fs{"fs"};
    std::vector<std::string> handled;
    bool handler_result = true;
    Bridge bridge{context.capability_table, *Url::parse(kLocalPage), main,
                  [this](std::string_view name) -> Plugin* { return name == "fs" ? &fs : nullptr; },
                  [this](CommandCall call) {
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
        context.capability_table, *Url::parse(kLocalPage), main,
        [](std::string_view) { return nullptr; },
        [&](CommandCall call) {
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
    auto sink = std::make_shared<RecordingSink>(main);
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

    auto other = std::make_shared<RecordingSink>(main);
    { ReplyChannel unused(std::make_shared<ReplyState>("cmd", CallbackIds{3, 4}, other, main)); }
    main.run_posted();
    EXPECT_TRUE(other->deliveries.empty());
}

TEST(ArgumentReader, ErrorsNameTheKeyTheCommandAndTheCause) {
    Json args = {{"url", 5}, {"path", "/tmp/x"}};
    CallArguments json_args = args;
    ArgumentReader reader(json_args, "download_file");
    EXPECT_EQ(reader.required<std::string>("path"), "/tmp/x");
    EXPECT_EQ(
        reader.required<std::string>("url").error(),
        "invalid args `url` for command `download_file`: expected a string, found the number 5");
    EXPECT_EQ(reader.required<std::string>("name").error(),
              "invalid args `name` for command `download_file`: command download_file missing "
              "required key name");
    EXPECT_EQ(reader.optional<std::string>("name").value(), std::nullopt);

    CallArguments not_object = Json::array();
    EXPECT_EQ(ArgumentReader(not_object, "download_file").required<std::string>("url").error(),
              "invalid args `url` for command `download_file`: command download_file missing "
              "required key url");

    CallArguments bytes = Bytes{1, 2};
    EXPECT_EQ(ArgumentReader(bytes, "download_file").required<std::string>("url").error(),
              "invalid args `url` for command `download_file`: command download_file expected a "
              "value for key url but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace kt::shell
