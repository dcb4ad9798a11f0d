#pragma once

// Decoding one message that the bridge script posted.  The script writes
// every message in one form, members in this order:
//   {"key":"<32 hex digits>","cmd":<command as a JSON string>,
//    "callback":<u32>,"error":<u32>,"payload":<JSON arguments>}
// or with "bytes":"<base64>" in place of "payload" for a byte payload.
//
// The message is read in three steps, each only when the one before
// passed: the key, from the fixed head alone, so that a text without the
// key (a sub-frame's, an earlier document's) costs nothing however long it
// is; the head, which names the command and the callback numbers that an
// answer needs; and the body, which is parsed only once the call has been
// admitted, and whose faults are answered with the argument error.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc/command_call.h"
#include "shell/ipc/reply_channel.h"

namespace kt::shell {

// The key at the start of the message; none when the text does not begin
// with `{"key":"`, 32 lower-case hex digits and `","cmd":`.
std::optional<std::string_view> message_key(std::string_view text);

struct MessageHead {
    std::string command;
    CallbackIds callbacks;
    std::size_t body_offset = 0;  // where `"payload":` or `"bytes":` begins
};

// The command and the callback numbers, after the key.
std::expected<MessageHead, std::string> read_message_head(std::string_view text);

// The call's arguments from the body that begins at `body_offset`.  The
// text is consumed (its JSON is rewritten in place).  The error is the
// shell's argument error for `command`.
std::expected<DecodedArguments, std::string> read_message_body(std::string&& text,
                                                               std::size_t body_offset,
                                                               std::string_view command);

// Strict base64 (standard alphabet, padded); none for malformed text.
std::expected<Bytes, std::string> decode_base64(std::string_view text);

}  // namespace kt::shell
