#include "shell/ipc/reply_channel.h"

namespace kt::shell {

bool ReplyState::settle(bool success, const Json& value) {
    if (settled_.exchange(true, std::memory_order_acq_rel)) return false;
    // Serialised on the settling thread; only the delivery needs the main thread.
    std::string json = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (main_thread_.on_main_thread()) {
        sink_->deliver(callbacks_, success, std::move(json));
    } else {
        main_thread_.post(
            [sink = sink_, callbacks = callbacks_, success, json = std::move(json)]() mutable {
                sink->deliver(callbacks, success, std::move(json));
            });
    }
    return true;
}

}  // namespace kt::shell
