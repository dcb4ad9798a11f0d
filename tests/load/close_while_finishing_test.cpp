// Closing the window while requests finish: the program's own start-up, a
// page with hundreds of sends and downloads in flight, and a server that
// answers all of them at the moment the window closes.  The application
// ends while its workers take those answers; the process must still end
// with exit code 0, every time.
//
// Each run is a process of its own.  KESTRIN_CLOSE_RUNS sets how many
// (default 5).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <regex>

#include "shell/ipc/page_session.h"
#include "src/host/startup.h"
#include "tests/shell/support/fake_platform.h"
#include "tests/support/page_messages.h"
#include "tests/support/scripted_http_server.h"

namespace kt {
namespace {

using namespace std::chrono_literals;
using shell::testing::FakeBackend;
using shell::testing::RecordingSink;

constexpr int kFinishingSends = 400;
constexpr int kDownloads = 100;

// Holds every request until it is opened, then lets them all go at once.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool wait_for_arrivals(int count, std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return arrived_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

// The page of the main window, as the web view would run it: it loads
// with the bridge script's key and posts its calls through the window's
// page connection.
class ClosingPage {
public:
    explicit ClosingPage(FakeBackend& backend)
        : backend_(backend)
        , window_(backend.windows.at(0))
        , sink_(std::make_shared<RecordingSink>(backend.main,
                                                [](std::uint32_t id) { return id % 2 == 0; })) {
        auto scripts = window_->spec.page->scripts_for_next_document();
        std::smatch key;
        if (scripts.empty() ||
            !std::regex_search(scripts[0], key, std::regex("var key = \"(\\w+)\""))) {
            std::_Exit(3);
        }
        key_ = key[1];
        window_->spec.page->document_committed(test::kToolPageUrl);
    }

    void post(std::string_view command, const Json& payload) {
        ++posted_;
        window_->spec.page->message_received(
            window_, test::kToolPageUrl,
            test::script_message(key_, command, 2 * posted_, 2 * posted_ + 1, payload), sink_);
    }

    // The answers so far, after running what the workers posted.
    const std::vector<RecordingSink::Delivery>& answers() {
        backend_.main.run_posted();
        return sink_->deliveries;
    }

private:
    FakeBackend& backend_;
    std::shared_ptr<shell::testing::FakeWindow> window_;
    std::shared_ptr<RecordingSink> sink_;
    std::string key_;
    std::uint32_t posted_ = 0;
};

// The page's life, in the program's own process, until the window closes.
void page_session(FakeBackend& backend, test::ScriptedHttpServer& server, Gate& gate) {
    ClosingPage page(backend);
    for (int i = 0; i < kFinishingSends; ++i)
        page.post("plugin:http|fetch", {{"url", server.url("/send")}});
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (page.answers().size() < kFinishingSends) {
        if (std::chrono::steady_clock::now() > deadline) std::_Exit(4);
        std::this_thread::sleep_for(1ms);
    }
    std::vector<Json> rids;
    for (const auto& answer : page.answers()) {
        if (!answer.success) std::_Exit(5);
        rids.push_back(Json::parse(answer.json));
    }
    for (const Json& rid : rids) page.post("plugin:http|fetch_send", {{"rid", rid}});
    for (int i = 0; i < kDownloads; ++i) {
        page.post("download_file", {{"url", server.url("/download")}, {"path", "/dev/null"}});
    }
    if (!gate.wait_for_arrivals(kFinishingSends + kDownloads, 120s)) std::_Exit(6);
    // The server answers everything, and the window closes at that moment.
    gate.open();
}

[[noreturn]] void close_while_finishing() {
    test::clear_proxy_environment();
    int code = 0;
    {
        Gate gate;
        test::ScriptedHttpServer server;
        test::ScriptedResponse send = test::ScriptedResponse::ok("sent");
        send.before_head = [&gate] { gate.pass(); };
        server.on("/send", send);
        test::ScriptedResponse download;
        download.generated_body_bytes = 64 * 1024;
        download.before_head = [&gate] { gate.pass(); };
        server.on("/download", download);

        host::StartupSeams seams;
        seams.backend = [&] {
            auto backend = std::make_unique<FakeBackend>();
            backend->session = [&](FakeBackend& self) { page_session(self, server, gate); };
            return std::expected<std::unique_ptr<shell::Backend>, std::string>(std::move(backend));
        };
        code = host::run_until_exit(std::move(seams));
    }  // the test's own server stops, its threads joined, before the process ends
    std::exit(code);
}

int runs() {
    const char* value = std::getenv("KESTRIN_CLOSE_RUNS");
    int runs = value != nullptr ? std::atoi(value) : 5;
    return runs > 0 ? runs : 5;
}

TEST(CloseWhileFinishing, TheProcessEndsWithZeroEveryTime) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const int count = runs();
    for (int run = 0; run < count; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1) + " of " + std::to_string(count));
        EXPECT_EXIT(close_while_finishing(), testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace kt
