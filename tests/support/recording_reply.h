#pragma once

// Calls made by a test as the bridge would make them, with a reply channel
// whose answer the test can wait for and read.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc/command_call.h"
#include "shell/ipc/reply_channel.h"
#include "shell/runtime/main_thread.h"

namespace kt::test {

// A main thread that is every thread: replies are delivered where they are
// settled, and posted work runs at once.
class ImmediateMainThread final : public shell::MainThreadExecutor {
public:
    bool on_main_thread() const override { return true; }
    void post(std::move_only_function<void()> task) override { task(); }
};

// A reply text as the bridge sends it to the page:
//   {"callback":<number>,"payload":<JSON>}
struct ReplyText {
    std::uint32_t callback = 0;
    std::string payload;  // the JSON text, as sent
};
ReplyText parse_reply_text(std::string_view text);

struct RecordedReply {
    bool success = false;
    std::string json;  // the settled value, serialised

    Json value() const { return Json::parse(json); }
};

// Records the replies of calls made by make_test_call, whose success
// callback is 1.
class RecordingSink final : public shell::ReplySink {
public:
    void send(std::string reply_text) override;

    // The first reply, or none if nothing came within `timeout`.
    std::optional<RecordedReply> wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Every reply delivered so far (a channel settles once: at most one).
    std::vector<RecordedReply> replies() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable delivered_;
    std::vector<RecordedReply> replies_;
};

struct TestCall {
    shell::CommandCall call;
    std::shared_ptr<RecordingSink> sink;
};

// A call of `command` with `arguments` (and the grants that admitted it)
// whose channel delivers to a fresh RecordingSink.
TestCall make_test_call(std::string command, shell::CallArguments arguments,
                        std::optional<std::vector<shell::ResolvedGrant>> grants = std::nullopt);

}  // namespace kt::test
