#include "tests/support/recording_reply.h"

namespace kt::test {
namespace {

ImmediateMainThread& immediate_main_thread() {
    static ImmediateMainThread executor;
    return executor;
}

}  // namespace

void RecordingSink::deliver(shell::CallbackIds, bool success, std::string json) {
    {
        std::lock_guard lock(mutex_);
        replies_.push_back({success, std::move(json)});
    }
    delivered_.notify_all();
}

std::optional<RecordedReply> RecordingSink::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!delivered_.wait_for(lock, timeout, [&] { return !replies_.empty(); })) return std::nullopt;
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
