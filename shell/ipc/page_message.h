#pragma once

// Decoding one message that the bridge script posted:
//   {"key": "<hex>", "cmd": "<command>", "callback": <u32>, "error": <u32>,
//    "payload": <JSON arguments>}
// or with "bytes": "<base64>" in place of "payload" for a byte payload.

#include <expected>
#include <string>
#include <string_view>

#include "shell/ipc/command_call.h"
#include "shell/ipc/reply_channel.h"

namespace kt::shell {

struct DecodedMessage {
    std::string key;
    std::string command;
    CallbackIds callbacks;
    CallArguments arguments;
};

std::expected<DecodedMessage, std::string> decode_page_message(std::string_view text);

// Strict base64 (standard alphabet, padded); none for malformed text.
std::expected<Bytes, std::string> decode_base64(std::string_view text);

}  // namespace kt::shell
