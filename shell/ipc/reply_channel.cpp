#include "shell/ipc/reply_channel.h"

#include <array>

#include "shell/ipc/bridge_script.h"

namespace kt::shell {

namespace {

// "[1,2,3]": what a JSON array of the byte numbers dumps to.
std::string byte_array_json(std::span<const std::uint8_t> bytes) {
    struct Digits {
        char text[4];
        std::uint8_t length;
    };
    static constexpr auto kDigits = [] {
        std::array<Digits, 256> digits{};
        for (unsigned b = 0; b < 256; ++b) {
            Digits& d = digits[b];
            if (b >= 100) d.text[d.length++] = static_cast<char>('0' + b / 100);
            if (b >= 10) d.text[d.length++] = static_cast<char>('0' + b / 10 % 10);
            d.text[d.length++] = static_cast<char>('0' + b % 10);
        }
        return digits;
    }();
    std::string json(bytes.size() * 4 + 2, '\0');
    char* out = json.data();
    *out++ = '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) *out++ = ',';
        const Digits& d = kDigits[bytes[i]];
        for (std::uint8_t k = 0; k < d.length; ++k) *out++ = d.text[k];
    }
    *out++ = ']';
    json.resize(static_cast<std::size_t>(out - json.data()));
    return json;
}

}  // namespace

void ReplyChannel::resolve_bytes(std::span<const std::uint8_t> bytes) {
    if (!state_) return;
    std::shared_ptr<ReplyState> state = std::move(state_);
    state->settle_json(true, byte_array_json(bytes));
}

bool ReplyState::settle(bool success, const Json& value) {
    if (settled()) return false;
    return settle_json(success, value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool ReplyState::settle_json(bool success, std::string_view json) {
    if (settled_.exchange(true, std::memory_order_acq_rel)) return false;
    std::string text = reply_envelope(callbacks_, success, json);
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
