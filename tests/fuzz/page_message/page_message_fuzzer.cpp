// Page messages as the bridge receives them: any text the page posts.
// Checks, besides what the sanitizers catch:
//  - decode_base64 accepts exactly what the reference decoder accepts, with
//    the same bytes;
//  - a message that decodes, written out again in the bridge script's own
//    form, decodes to the same message (nesting is bounded, so writing out
//    and comparing the value cannot exhaust the stack);
//  - a body that does not decode is refused with the argument error.

#include <optional>
#include <string>
#include <variant>

#include "shell/ipc/arguments.h"
#include "shell/ipc/page_message.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/page_message/reference_base64.h"
#include "tests/support/page_messages.h"

namespace {

using kt::Json;
using kt::fuzz::check;
using kt::shell::Bytes;

void check_base64(std::string_view text) {
    auto decoded = kt::shell::decode_base64(text);
    auto expected = kt::fuzz::reference_decode_base64(text);
    check(decoded.has_value() == expected.has_value(), "base64: accepted differently");
    if (decoded) check(*decoded == *expected, "base64: decoded to different bytes");
}

struct Decoded {
    std::string key;
    kt::shell::MessageHead head;
    kt::shell::DecodedArguments arguments;
};

// The three steps of the bridge: key, head, body.  None where a step
// refused the text.
std::optional<Decoded> decode(std::string_view text) {
    auto key = kt::shell::message_key(text);
    if (!key) return std::nullopt;
    auto head = kt::shell::read_message_head(text);
    if (!head) {
        check(!head.error().empty(), "head: an error without a description");
        return std::nullopt;
    }
    Decoded decoded{std::string(*key), *head, {}};
    auto body = kt::shell::read_message_body(std::string(text), head->body_offset, head->command);
    if (!body) {
        check(body.error().starts_with("invalid args `"), "body: not the argument error");
        return std::nullopt;
    }
    decoded.arguments = std::move(*body);
    // Arrays of byte numbers are read as bytes; as JSON again, they are
    // the arrays they were.
    if (auto* json = std::get_if<Json>(&decoded.arguments)) kt::shell::binary_to_arrays(*json);
    return decoded;
}

std::string write_message(const Decoded& message) {
    std::string body;
    if (const auto* bytes = std::get_if<Bytes>(&message.arguments)) {
        body = "\"bytes\":\"" + kt::fuzz::reference_encode_base64(*bytes) + "\"";
    } else {
        body = "\"payload\":" + std::get<Json>(message.arguments).dump();
    }
    return kt::test::script_message_with_body(message.key, message.head.command,
                                              message.head.callbacks.success,
                                              message.head.callbacks.error, body);
}

void check_message(std::string_view text) {
    auto decoded = decode(text);
    if (!decoded) return;
    auto again = decode(write_message(*decoded));
    check(again.has_value(), "message: written out again, it no longer decodes");
    check(again->key == decoded->key, "message: key changed");
    check(again->head.command == decoded->head.command, "message: command changed");
    check(again->head.callbacks.success == decoded->head.callbacks.success &&
              again->head.callbacks.error == decoded->head.callbacks.error,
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
