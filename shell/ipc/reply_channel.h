#pragma once

// The means of answering one page call.  Settled at most once, with a
// success value or an error value (both JSON); the answer reaches the
// page's callback on the main thread.  Bytes may be answered as bytes
// (resolve_bytes), which reach the page as a Uint8Array where the call came
// by the shell's scheme and as an array of numbers otherwise.  A channel released unsettled sends
// nothing.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <type_traits>

#include "shell/ipc/bytes.h"
#include "shell/platform/page_connection.h"
#include "shell/runtime/main_thread.h"
#include "shell/support/json.h"

namespace kt::shell {

// The page's two callback numbers for one call.
struct CallbackIds {
    std::uint32_t success = 0;
    std::uint32_t error = 0;
};

// Shared by the channel and the bridge, which answers calls that nobody
// handled.
class ReplyState {
public:
    ReplyState(std::string command, CallbackIds callbacks, std::shared_ptr<ReplySink> sink,
               MainThreadExecutor& main_thread)
        : command_(std::move(command))
        , callbacks_(callbacks)
        , sink_(std::move(sink))
        , main_thread_(main_thread) {}

    // False when the reply was settled before; nothing is sent then.  The
    // reply's text is made on the settling thread, and the sink moves with
    // it to the main thread in one hop, to be released there.
    bool settle(bool success, const Json& value);
    // A successful answer of bytes: handed on as they are where the sink
    // carries bytes, else written as a JSON array of numbers here.
    bool settle_bytes(Bytes&& bytes);
    bool settled() const noexcept { return settled_.load(std::memory_order_acquire); }
    const std::string& command() const noexcept { return command_; }
    CallbackIds callbacks() const noexcept { return callbacks_; }

private:
    // Sends on the main thread: at once when this is it, else in one hop.
    template <class Send>
    void deliver(Send send);

    std::string command_;
    CallbackIds callbacks_;
    std::shared_ptr<ReplySink> sink_;
    MainThreadExecutor& main_thread_;
    std::atomic<bool> settled_{false};
};

class ReplyChannel {
public:
    ReplyChannel() = default;
    explicit ReplyChannel(std::shared_ptr<ReplyState> state) : state_(std::move(state)) {}
    ReplyChannel(ReplyChannel&&) noexcept = default;
    ReplyChannel& operator=(ReplyChannel&&) noexcept = default;
    ReplyChannel(const ReplyChannel&) = delete;
    ReplyChannel& operator=(const ReplyChannel&) = delete;

    // Settle with success or with an error; the channel is spent afterwards.
    void resolve(const Json& value) { settle(true, value); }
    void reject(const Json& value) { settle(false, value); }
    void resolve_bytes(Bytes&& bytes) {
        if (!state_) return;
        std::shared_ptr<ReplyState> state = std::move(state_);
        state->settle_bytes(std::move(bytes));
    }

    // Resolves with the outcome's value (null for none), or rejects with
    // its error.  The value is anything that converts to JSON.
    template <class T>
    void settle_with(std::expected<T, std::string>&& outcome) {
        if (!outcome) return reject(outcome.error());
        if constexpr (std::is_void_v<T>) {
            resolve(nullptr);
        } else if constexpr (std::is_same_v<T, Bytes>) {
            resolve_bytes(std::move(*outcome));
        } else {
            resolve(Json(std::move(*outcome)));
        }
    }
    template <class T>
    void settle_with(const std::expected<T, std::string>& outcome) {
        settle_with(std::expected<T, std::string>(outcome));
    }

    bool valid() const noexcept { return state_ != nullptr; }
    const std::string& command() const { return state_->command(); }
    CallbackIds callbacks() const { return state_->callbacks(); }

private:
    void settle(bool success, const Json& value) {
        if (!state_) return;
        std::shared_ptr<ReplyState> state = std::move(state_);
        state->settle(success, value);
    }

    std::shared_ptr<ReplyState> state_;
};

}  // namespace kt::shell
