#include "shell/ipc/reply_channel.h"

#include "shell/ipc/bridge_script.h"

namespace kt::shell {

bool ReplyState::settle(bool success, const Json& value) {
    if (settled_.exchange(true, std::memory_order_acq_rel)) return false;
    std::string text = reply_envelope(callbacks_, success,
                                      value.dump(-1, ' ', false, Json::error_handler_t::replace));
    std::shared_ptr<ReplySink> sink = std::move(sink_);
    if (main_thread_.on_main_thread()) {
        sink->send(std::move(text));
    } else {
        main_thread_.post([sink = std::move(sink), text = std::move(text)]() mutable {
            sink->send(std::move(text));
            sink.reset();  // the sink's last reference, released on the main thread
        });
    }
    return true;
}

}  // namespace kt::shell
