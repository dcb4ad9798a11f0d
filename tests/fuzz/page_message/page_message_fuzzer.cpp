// Page messages as the bridge receives them: any text the page posts.
// Checks, besides what the sanitizers catch:
//  - decode_base64 accepts exactly what the reference decoder accepts, with
//    the same bytes;
//  - a message that decodes, written out again in the bridge script's own
//    form, decodes to the same message.

#include <string>
#include <variant>

#include "shell/ipc/page_message.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/page_message/reference_base64.h"

namespace {

using kt::Json;
using kt::fuzz::check;
using kt::shell::Bytes;
using kt::shell::DecodedMessage;

void check_base64(std::string_view text) {
    auto decoded = kt::shell::decode_base64(text);
    auto expected = kt::fuzz::reference_decode_base64(text);
    check(decoded.has_value() == expected.has_value(), "base64: accepted differently");
    if (decoded) check(*decoded == *expected, "base64: decoded to different bytes");
}

std::string write_message(const DecodedMessage& message) {
    Json json = {{"key", message.key},
                 {"cmd", message.command},
                 {"callback", message.callbacks.success},
                 {"error", message.callbacks.error}};
    if (const auto* bytes = std::get_if<Bytes>(&message.arguments)) {
        json["bytes"] = kt::fuzz::reference_encode_base64(*bytes);
    } else {
        json["payload"] = std::get<Json>(message.arguments);
    }
    return json.dump();
}

void check_message(std::string_view text) {
    auto decoded = kt::shell::decode_page_message(text);
    if (!decoded) {
        check(!decoded.error().empty(), "message: an error without a description");
        return;
    }
    auto again = kt::shell::decode_page_message(write_message(*decoded));
    check(again.has_value(), "message: written out again, it no longer decodes");
    check(again->key == decoded->key, "message: key changed");
    check(again->command == decoded->command, "message: command changed");
    check(again->callbacks.success == decoded->callbacks.success &&
              again->callbacks.error == decoded->callbacks.error,
          "message: callback numbers changed");
    check(again->arguments == decoded->arguments, "message: arguments changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kt::fuzz::as_text(data, size);
    check_message(text);
    check_base64(text);
    return 0;
}
