#pragma once

// The page side of the command bridge.
//
// The script defines `window.__KESTRIN_IPC__.invoke(command, args, options)`,
// which returns a Promise.  Each call posts one JSON text to the "kestrin"
// script message handler:
//   {"key":"<hex key>","cmd":"<command>","callback":<u32>,"error":<u32>,
//    "payload":<args as JSON>}
// The handler's reply is the text that reply_envelope() makes; the call
// resolves with its payload when it names the success number and rejects
// with it when it names the error number.
//
// A call with a Uint8Array or ArrayBuffer argument, and a call of a command
// that answers bytes (kByteAnswerCommands), goes instead as a request to
// the shell's scheme (shell/ipc/page_call.h): the bytes travel as its body
// and as the response's, which is the bytes themselves
// ("application/octet-stream", resolving the call with a Uint8Array) or a
// reply envelope ("application/json").

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/ipc/reply_channel.h"
#include "shell/platform/page_connection.h"

namespace kt::shell {

// The script for one page load.  `key` is kept inside the script's closure
// only; page code cannot read it.
std::string bridge_script(std::string_view key);

// The commands whose answer is bytes, which the script calls through the
// shell's scheme.
inline constexpr std::array<std::string_view, 3> kByteAnswerCommands{
    "plugin:fs|read_file", "plugin:http|fetch_read_body", "plugin:image|rgba"};

// {"callback":<callbacks.success or callbacks.error>,"payload":<json>}
std::string reply_envelope(CallbackIds callbacks, bool success, std::string_view json);

// The bytes as a JSON array of numbers, as Json(bytes).dump() writes it,
// without a JSON value per byte.
std::string byte_array_text(std::span<const std::uint8_t> bytes);

}  // namespace kt::shell
