/*
 * Builds command calls for tests whose replies land in a RecordingSink instead of a page.
 * make_test_call ties a ReplyState with callback ids 1 and 2 to a fresh sink and to an executor
 * that runs posted work at once, so a settled reply reaches RecordingSink::send on the settling
 * thread. send parses the bridge's reply text, records it under the mutex and wakes wait(), which
 * blocks until the first reply arrives.
 */
#include "tests/support/recording_reply.h"

namespace kt::test {
namespace {

// One static executor is shared by every test call; it holds no state of its own.
ImmediateMainThread& immediate_main_thread() {
    static ImmediateMainThread executor;
    return executor;
}

}  // namespace

// Example: {"callback":1,"payload":{"a":2}} has "1" between the 12-character head and
// ",\"payload\":", and the payload runs from just after that marker up to, but not including, the
// final brace. A text that does not match gives callback 0 and an empty payload.
ReplyText parse_reply_text(std::string_view text) {
    constexpr std::string_view kHead = R"({"callback":)";
    constexpr std::string_view kPayload = R"(,"payload":)";
    ReplyText reply;
    if (!text.starts_with(kHead) || !text.ends_with('}')) return reply;
    std::size_t payload = text.find(kPayload);
    if (payload == std::string_view::npos) return reply;
    reply.callback = static_cast<std::uint32_t>(
        std::stoul(std::string(text.substr(kHead.size(), payload - kHead.size()))));
    std::size_t start = payload + kPayload.size();
    reply.payload = std::string(text.substr(start, text.size() - 1 - start));
    return reply;
}

void RecordingSink::send(std::string reply_text) {
    ReplyText reply = parse_reply_text(reply_text);
    {
        std::lock_guard lock(mutex_);
        // Callback 1 is the success id given in make_test_call; 2, or the 0 of an unmatched text,
        // is recorded as a failure.
        replies_.push_back({reply.callback == 1, std::move(reply.payload)});
    }
    delivered_.notify_all();
}

std::optional<RecordedReply> RecordingSink::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!delivered_.wait_for(lock, timeout, [&] { return !replies_.empty(); })) return std::nullopt;
    // The reply is copied and left in place, so later calls to wait or replies still see it.
    return replies_.front();
}

std::vector<RecordedReply> RecordingSink::replies() const {
    std::lock_guard lock(mutex_);
    return replies_;
}

TestCall make_test_call(std::string command, shell::CallArguments arguments,
                        std::optional<std::vector<shell::ResolvedGrant>> grants) {
    auto sink = std::make_shared<RecordingSink>();
    auto state = std::make_shared<shell::ReplyState>(command, shell::CallbackIds{1, 2}, sink,
                                                     immediate_main_thread());
    shell::CommandCall call{std::move(command),
                            std::move(arguments),
                            shell::ReplyChannel(std::move(state)),
                            std::move(grants),
                            {}};
    return {std::move(call), std::move(sink)};
}

}  // namespace kt::test
