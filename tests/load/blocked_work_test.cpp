// Blocked work through the bridge of a built application: more sends than
// the run time has workers, to a server that never answers, and writes to a
// FIFO that nobody reads.  Cancelling answers at once all the same, the
// writes are refused without waiting, and once the sends are cancelled
// every command answers again.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "shell/app/app_builder.h"
#include "shell/plugins/fs/fs_plugin.h"
#include "shell/plugins/http/http_plugin.h"
#include "src/config/app_context.h"
#include "src/host/command_table.h"
#include "tests/shell/support/fake_platform.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/page_messages.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace kt {
namespace {

using namespace std::chrono_literals;
using shell::testing::FakeBackend;
using shell::testing::RecordingSink;

constexpr int kHungSends = 600;  // more than the run time's 512 workers
constexpr int kWrites = 520;

class BlockedWorkPage {
public:
    BlockedWorkPage(shell::Application& app, FakeBackend& backend)
        : app_(app)
        , backend_(backend)
        , sink_(std::make_shared<RecordingSink>(backend.main,
                                                [](std::uint32_t id) { return id % 2 == 0; })) {}

    // The number of the call, for answer().
    std::uint32_t post(std::string_view command, const Json& payload) {
        std::uint32_t id = ++posted_;
        app_.bridge().on_page_message(
            {backend_.windows.at(0),
             test::kToolPageUrl,
             test::script_message(test::kTestPageKey, command, 2 * id, 2 * id + 1, payload),
             std::string(test::kTestPageKey),
             {}},
            sink_);
        return id;
    }

    // Runs what the workers posted; the answers that have come so far, by
    // call number.
    const std::map<std::uint32_t, RecordingSink::Delivery>& answers() {
        backend_.main.run_posted();
        for (; seen_ < sink_->deliveries.size(); ++seen_) {
            const auto& d = sink_->deliveries[seen_];
            std::uint32_t id = (d.success ? d.callbacks.success : d.callbacks.error) / 2;
            EXPECT_TRUE(answers_.emplace(id, d).second) << "call " << id << " answered twice";
        }
        return answers_;
    }

    // Waits (running what the workers post) until every call in `ids` has
    // its answer; false when `limit` passed first.
    bool wait_for(const std::vector<std::uint32_t>& ids, std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            const auto& known = answers();
            if (std::ranges::all_of(ids, [&](std::uint32_t id) { return known.contains(id); })) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
    }

    const RecordingSink::Delivery& answer(std::uint32_t id) { return answers().at(id); }

private:
    shell::Application& app_;
    FakeBackend& backend_;
    std::shared_ptr<RecordingSink> sink_;
    std::uint32_t posted_ = 0;
    std::size_t seen_ = 0;
    std::map<std::uint32_t, RecordingSink::Delivery> answers_;
};

TEST(BlockedWorkTest, CancellingAnswersAtOnceAndThePageRecovers) {
    test::clear_proxy_environment();
    test::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Accepts nobody: connections wait in its queue, and no answer comes.
    test::LoopbackListener silent = test::listen_on_loopback();
    const std::string silent_url = "http://127.0.0.1:" + std::to_string(silent.port) + "/never";
    test::ScriptedHttpServer server;
    server.on("/ok", test::ScriptedResponse::ok("ok"));

    FakeBackend* backend = nullptr;
    shell::AppBuilder builder;
    builder.plugin(shell::make_fs_plugin())
        .plugin(shell::make_http_plugin())
        .command_handler(&host::command_handler);
    builder.backend(shell::testing::fake_backend_factory(backend));
    auto app = std::move(builder).build(config::build_app_context());
    ASSERT_TRUE(app) << app.error();
    ASSERT_EQ((*app)->run_until_exit(), 0);  // the ready event creates the window
    BlockedWorkPage page(**app, *backend);

    std::vector<std::uint32_t> fetches;
    for (int i = 0; i < kHungSends; ++i)
        fetches.push_back(page.post("plugin:http|fetch", {{"url", silent_url}}));
    ASSERT_TRUE(page.wait_for(fetches, 60s));
    std::vector<Json> rids;
    for (std::uint32_t id : fetches) {
        ASSERT_TRUE(page.answer(id).success) << page.answer(id).json;
        rids.push_back(Json::parse(page.answer(id).json));
    }
    std::vector<std::uint32_t> sends;
    for (const Json& rid : rids)
        sends.push_back(page.post("plugin:http|fetch_send", {{"rid", rid}}));
    std::vector<std::uint32_t> writes;
    for (int i = 0; i < kWrites; ++i) {
        writes.push_back(page.post("plugin:fs|write_text_file", {{"path", fifo}, {"data", "x"}}));
    }
    // Every worker is taken by now, and the rest wait in line.
    for (int i = 0; i < 100 && (*app)->runtime().thread_count() < 512; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ((*app)->runtime().thread_count(), 512u);

    // Cancelling answers at once, whatever waits in line.
    std::vector<std::uint32_t> cancels;
    for (const Json& rid : rids)
        cancels.push_back(page.post("plugin:http|fetch_cancel", {{"rid", rid}}));
    ASSERT_TRUE(page.wait_for(cancels, 5s)) << "fetch_cancel waited behind the hung sends";
    for (std::uint32_t id : cancels) EXPECT_TRUE(page.answer(id).success) << page.answer(id).json;

    // Then every call answers: the sends as cancelled, the writes refused.
    EXPECT_TRUE(page.wait_for(sends, 60s));
    EXPECT_TRUE(page.wait_for(writes, 60s));
    for (std::size_t i = 0; i < sends.size(); ++i) {
        const auto& sent = page.answer(sends[i]);
        EXPECT_FALSE(sent.success);
        EXPECT_TRUE(sent.json == Json("request canceled for url (" + silent_url + ")").dump() ||
                    sent.json == Json("resource id " + rids[i].dump() + " is invalid").dump())
            << sent.json;
    }
    for (std::uint32_t id : writes) {
        EXPECT_EQ(page.answer(id).json,
                  Json("failed to open `" + fifo + "`: not a regular file").dump());
    }
    std::vector<std::uint32_t> after{
        page.post("get_version", Json::object()),
        page.post("plugin:fs|exists", {{"path", fifo}}),
        page.post("plugin:http|fetch", {{"url", server.url("/ok")}}),
    };
    ASSERT_TRUE(page.wait_for(after, 30s));
    EXPECT_EQ(page.answer(after[0]).json, "\"1.0.0\"");
    EXPECT_EQ(page.answer(after[1]).json, "true");
    std::uint32_t send =
        page.post("plugin:http|fetch_send", {{"rid", Json::parse(page.answer(after[2]).json)}});
    ASSERT_TRUE(page.wait_for({send}, 30s));
    EXPECT_TRUE(page.answer(send).success) << page.answer(send).json;

    app->reset();
    ::close(silent.fd);
}

}  // namespace
}  // namespace kt
