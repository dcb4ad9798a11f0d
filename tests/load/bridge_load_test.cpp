// Many calls at once through the bridge of a built application while
// downloads run against a slow server and one that drops the connection:
// every call is answered exactly once, the main thread is never held up,
// only the named files change, and no thread or descriptor is left behind.

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>

#include "shell/app/app_builder.h"
#include "shell/net/system_proxy.h"
#include "shell/plugins/fs/fs_plugin.h"
#include "shell/runtime/async_runtime.h"
#include "src/config/app_context.h"
#include "src/host/command_table.h"
#include "tests/shell/support/fake_platform.h"
#include "tests/support/page_messages.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace kt {
namespace {

using namespace std::chrono_literals;
using shell::testing::FakeBackend;
using shell::testing::RecordingSink;

std::size_t entries_in(const char* folder) {
    std::size_t count = 0;
    if (DIR* dir = ::opendir(folder)) {
        while (::readdir(dir) != nullptr) ++count;
        ::closedir(dir);
    }
    return count;
}
std::size_t open_descriptors() {
    return entries_in("/proc/self/fd");
}
std::size_t threads() {
    return entries_in("/proc/self/task");
}

// For the failure message: the names of the process's threads.
std::string thread_names() {
    std::string names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        names += test::read_file((task.path() / "comm").string()).value_or("?\n");
    }
    return names;
}

// What a call should come back with.
struct Expected {
    bool success;
    std::string payload;  // JSON text; empty: any success
};

struct Call {
    std::string message;
    Expected expected;
};

class BridgeLoadTest : public testing::Test {
protected:
    void SetUp() override {
        test::clear_proxy_environment();
        // Some sanitizer run times start a thread of their own along with
        // the first thread that the process creates: let that happen first.
        std::thread([] {}).join();
        // GIO's proxy resolver starts its threads and opens its connections
        // at the first lookup and keeps them for the process's life.
        (void)shell::system_proxy_for("http://127.0.0.1/");
        baseline_fds_ = open_descriptors();
        baseline_threads_ = threads();
    }

    std::size_t baseline_fds_ = 0;
    std::size_t baseline_threads_ = 0;
};

std::string message(std::string_view command, const Json& payload, std::uint32_t id) {
    return test::script_message(test::kTestPageKey, command, 2 * id, 2 * id + 1, payload);
}

TEST_F(BridgeLoadTest, EveryCallIsAnsweredOnceWhileDownloadsRun) {
    test::TempDir dir;
    std::optional<test::ScriptedHttpServer> server(std::in_place);
    server->on("/ok", test::ScriptedResponse::ok("0123456789"));
    test::ScriptedResponse slow;
    slow.generated_body_bytes = 256 * 1024;
    slow.delay_before_body = 5000ms;
    server->on("/slow", slow);
    test::ScriptedResponse dropping;
    dropping.generated_body_bytes = 100'000;
    dropping.drop_after_body_bytes = 5'000;
    server->on("/drop", dropping);

    // The program's own application, on a back end without a display.
    FakeBackend* backend = nullptr;
    shell::AppBuilder builder;
    builder.plugin(shell::make_fs_plugin()).command_handler(&host::command_handler);
    builder.backend(shell::testing::fake_backend_factory(backend));
    auto app = std::move(builder).build(config::build_app_context());
    ASSERT_TRUE(app) << app.error();
    ASSERT_EQ((*app)->run_until_exit(), 0);  // the ready event creates the window
    std::shared_ptr<shell::WebViewWindow> window = backend->windows.at(0);

    // Files that a failing download must leave as they are.
    std::vector<std::string> kept;
    for (int i = 0; i < 20; ++i) {
        kept.push_back(dir.file("drop-" + std::to_string(i) + ".bin"));
        test::write_file(kept.back(), "keep me " + std::to_string(i));
    }

    std::vector<Call> calls;
    std::uint32_t next = 1;
    auto add = [&](std::string_view command, Json payload, Expected expected, int times) {
        for (int i = 0; i < times; ++i) {
            Json p = payload;
            if (p.contains("path") && p["path"].get<std::string>().ends_with("-")) {
                p["path"] = p["path"].get<std::string>() + std::to_string(i) + ".bin";
            }
            calls.push_back({message(command, p, next++), expected});
        }
    };
    const std::string not_allowed = "\"Command plugin:window|set_title not allowed by ACL\"";
    add("get_version", Json::object(), {true, "\"1.0.0\""}, 100);
    add("download_file", {{"url", server->url("/ok")}, {"path", dir.file("ok-")}}, {true, "null"},
        60);
    add("download_file", {{"url", server->url("/slow")}, {"path", dir.file("slow-")}},
        {true, "null"}, 20);
    add("download_file", {{"url", server->url("/drop")}, {"path", dir.file("drop-")}},
        {false, "\"读取响应体失败: request or response body error for url (" +
                    server->url("/drop") + ")\""},
        20);
    add("download_file", {{"url", server->url("/missing")}, {"path", dir.file("missing-")}},
        {false, "\"HTTP 状态码错误: 404 Not Found\""}, 20);
    add("download_file", {{"path", dir.file("never-")}},
        {false,
         "\"invalid args `url` for command `download_file`: command download_file missing required "
         "key url\""},
        10);
    add("plugin:window|set_title", {{"title", "x"}}, {false, not_allowed}, 60);
    add("no_such_command", Json::object(), {false, "\"Command no_such_command not found\""}, 40);
    add("plugin:tray|new", Json::object(), {false, "\"plugin tray not found\""}, 30);
    add("plugin:fs|exists", {{"path", dir.path().string()}}, {true, "true"}, 40);
    std::shuffle(calls.begin(), calls.end(), std::mt19937(20261216));

    // Each call's success callback is even, its error callback odd.
    auto sink = std::make_shared<RecordingSink>(
        backend->main, [](std::uint32_t callback) { return callback % 2 == 0; });
    auto longest = 0ns;
    for (const Call& call : calls) {
        auto start = std::chrono::steady_clock::now();
        (*app)->bridge().on_page_message({window, test::kToolPageUrl, call.message,
                                          std::string(test::kTestPageKey), std::nullopt},
                                         sink);
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        backend->main.run_posted();
    }
    // Nothing that a call does may hold up the main thread: one that waited
    // for a slow download would take over five seconds (the margin is for a
    // busy machine's scheduling, under ThreadSanitizer too).
    EXPECT_LT(longest, 2500ms);

    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (sink->deliveries.size() < calls.size() && std::chrono::steady_clock::now() < deadline) {
        backend->main.run_posted();
        std::this_thread::sleep_for(5ms);
    }
    (*app)->runtime().wait_idle();
    backend->main.run_posted();

    // Exactly one answer for each call, the one it should get.
    std::map<std::uint32_t, std::vector<const RecordingSink::Delivery*>> by_call;
    for (const auto& d : sink->deliveries) {
        EXPECT_TRUE(d.on_main_thread);
        by_call[(d.success ? d.callbacks.success : d.callbacks.error) / 2].push_back(&d);
    }
    ASSERT_EQ(sink->deliveries.size(), calls.size());
    for (std::uint32_t id = 1; id < next; ++id) {
        const Call& call = *std::find_if(calls.begin(), calls.end(), [&](const Call& c) {
            return Json::parse(c.message)["callback"] == 2 * id;
        });
        ASSERT_EQ(by_call[id].size(), 1u) << call.message;
        const auto& d = *by_call[id][0];
        EXPECT_EQ(d.success, call.expected.success) << call.message << " -> " << d.json;
        if (!call.expected.payload.empty()) {
            EXPECT_EQ(d.json, call.expected.payload) << call.message;
        }
    }

    // Only the named files changed.
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        present.insert(entry.path().filename().string());
    }
    std::set<std::string> expected;
    for (int i = 0; i < 60; ++i) expected.insert("ok-" + std::to_string(i) + ".bin");
    for (int i = 0; i < 20; ++i) expected.insert("slow-" + std::to_string(i) + ".bin");
    for (int i = 0; i < 20; ++i) expected.insert("drop-" + std::to_string(i) + ".bin");
    EXPECT_EQ(present, expected);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(test::read_file(dir.file("ok-" + std::to_string(i) + ".bin")), "0123456789");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(test::read_file(kept[i]), "keep me " + std::to_string(i));
        EXPECT_EQ(std::filesystem::file_size(dir.file("slow-" + std::to_string(i) + ".bin")),
                  256u * 1024);
    }

    // Nothing left behind: once the application and the server are gone,
    // the process has the threads it had before, as the application's run
    // time joins its workers when it ends.
    app->reset();
    server.reset();
    EXPECT_LE(threads(), baseline_threads_) << thread_names();
    // At most as many: the proxy resolver may close some that its first
    // lookup opened (a helper's pipes) after the baseline was taken.
    EXPECT_LE(open_descriptors(), baseline_fds_);
}

}  // namespace
}  // namespace kt
