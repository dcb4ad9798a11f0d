/*
 * Settles one page call's reply. The atomic flag lets only the first settle through, the reply's
 * text is built on the calling thread, and deliver takes it with the sink to the main thread,
 * sending at once when already there.
 */
#include "shell/ipc/reply_channel.h"

#include "shell/ipc/bridge_script.h"

namespace kt::shell {

template <class Send>
void ReplyState::deliver(Send send) {
    std::shared_ptr<ReplySink> sink = std::move(sink_);
    if (main_thread_.on_main_thread()) {
        send(*sink);
    } else {
        main_thread_.post([sink = std::move(sink), send = std::move(send)]() mutable {
            send(*sink);
            sink.reset();  // the sink's last reference, released on the main thread
        });
    }
}

bool ReplyState::settle(bool success, const Json& value) {
    // exchange returns the flag's old value, so among racing settles exactly one sees false and
    // goes on.
    if (settled_.exchange(true, std::memory_order_acq_rel)) return false;
    std::string text = reply_envelope(callbacks_, success,
                                      value.dump(-1, ' ', false, Json::error_handler_t::replace));
    deliver([text = std::move(text)](ReplySink& sink) mutable { sink.send(std::move(text)); });
    return true;
}

bool ReplyState::settle_bytes(Bytes&& bytes) {
    if (settled_.exchange(true, std::memory_order_acq_rel)) return false;
    if (sink_->carries_bytes()) {
        deliver([bytes = std::move(bytes)](ReplySink& sink) mutable {
            sink.send_bytes(std::move(bytes));
        });
        return true;
    }
    std::string text = reply_envelope(callbacks_, true, byte_array_text(bytes));
    // Swapping with an empty vector frees the caller's buffer now, once its text is made, instead
    // of when the caller's vector is destroyed.
    Bytes().swap(bytes);
    deliver([text = std::move(text)](ReplySink& sink) mutable { sink.send(std::move(text)); });
    return true;
}

}  // namespace kt::shell
