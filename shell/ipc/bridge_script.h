#pragma once

// The page side of the command bridge.
//
// The script defines `window.__KESTRIN_IPC__.invoke(command, args, options)`,
// which returns a Promise.  Each call posts one JSON text to the "kestrin"
// script message handler:
//   {"key":"<hex key>","cmd":"<command>","callback":<u32>,"error":<u32>,
//    "payload":<args as JSON>}
// or, for a Uint8Array or ArrayBuffer argument, "bytes":"<base64>" in place
// of "payload".  The handler's reply is the text that reply_envelope()
// makes; the call resolves with its payload when it names the success
// number and rejects with it when it names the error number.

#include <string>
#include <string_view>

#include "shell/ipc/reply_channel.h"
#include "shell/platform/page_connection.h"

namespace kt::shell {

// The script for one page load.  `key` is kept inside the script's closure
// only; page code cannot read it.
std::string bridge_script(std::string_view key);

// {"callback":<callbacks.success or callbacks.error>,"payload":<json>}
std::string reply_envelope(CallbackIds callbacks, bool success, std::string_view json);

}  // namespace kt::shell
