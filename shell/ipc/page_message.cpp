#include "shell/ipc/page_message.h"

#include <array>
#include <limits>

namespace kt::shell {
namespace {

constexpr std::array<std::int8_t, 256> make_base64_table() {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}
constexpr auto kBase64 = make_base64_table();

std::expected<std::uint32_t, std::string> callback_number(const Json& message,
                                                          std::string_view key) {
    auto it = message.find(key);
    if (it == message.end() || !it->is_number_unsigned() ||
        it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected("`" + std::string(key) + "` must be an unsigned 32-bit number");
    }
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

std::expected<std::string, std::string> text_member(const Json& message, std::string_view key) {
    auto it = message.find(key);
    if (it == message.end() || !it->is_string()) {
        return std::unexpected("`" + std::string(key) + "` must be a string");
    }
    return it->get<std::string>();
}

}  // namespace

std::expected<Bytes, std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::unexpected(std::string("base64 length is not a multiple of 4"));
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            char c = text[i + static_cast<std::size_t>(j)];
            if (c == '=' && last && j >= 2) {
                ++padding;
                values[j] = 0;
                continue;
            }
            if (padding != 0) return std::unexpected(std::string("base64 padding in the middle"));
            values[j] = kBase64[static_cast<unsigned char>(c)];
            if (values[j] < 0) return std::unexpected(std::string("invalid base64 character"));
        }
        std::uint32_t group = (static_cast<std::uint32_t>(values[0]) << 18) |
                              (static_cast<std::uint32_t>(values[1]) << 12) |
                              (static_cast<std::uint32_t>(values[2]) << 6) |
                              static_cast<std::uint32_t>(values[3]);
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

std::expected<DecodedMessage, std::string> decode_page_message(std::string_view text) {
    Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded()) return std::unexpected(std::string("message is not JSON"));
    if (!message.is_object()) return std::unexpected(std::string("message is not an object"));

    DecodedMessage decoded;
    auto key = text_member(message, "key");
    auto command = text_member(message, "cmd");
    auto success = callback_number(message, "callback");
    auto error = callback_number(message, "error");
    if (!key) return std::unexpected(key.error());
    if (!command) return std::unexpected(command.error());
    if (!success) return std::unexpected(success.error());
    if (!error) return std::unexpected(error.error());
    decoded.key = std::move(*key);
    decoded.command = std::move(*command);
    decoded.callbacks = {*success, *error};

    auto payload = message.find("payload");
    auto bytes = message.find("bytes");
    if ((payload == message.end()) == (bytes == message.end())) {
        return std::unexpected(std::string("message needs exactly one of `payload` and `bytes`"));
    }
    if (payload != message.end()) {
        decoded.arguments = std::move(*payload);
    } else {
        if (!bytes->is_string()) return std::unexpected(std::string("`bytes` must be a string"));
        auto raw = decode_base64(bytes->get_ref<const std::string&>());
        if (!raw) return std::unexpected(raw.error());
        decoded.arguments = std::move(*raw);
    }
    return decoded;
}

}  // namespace kt::shell
