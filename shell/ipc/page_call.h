#pragma once

// Decoding one call that the bridge script made as a request to the shell's
// own scheme, the road for calls that carry bytes either way.  The request
// is a POST to
//   kestrin://localhost/call/<key>/<callback>/<error>/<form>/<command>
// with the command percent-encoded, and its body is, by `form`:
//   json   the arguments as JSON text (UTF-8), as a message's "payload";
//   bytes  the byte payload itself, as it is;
//   mixed  arguments that hold bytes among their values: the bytes of each
//          entry below in turn; a head of n bytes of JSON text (UTF-8)
//          {"args": <the arguments, null where bytes go>,
//           "bytes": [[<length>, <key or index>...], ...]};
//          then n as four bytes, little-endian.  Each entry's bytes are
//          put at its path in "args" as the binary value that arrays of
//          byte numbers are read as (shell/ipc/page_json.h).  The bytes
//          come first so that the first entry's stay where they are.  A
//          short head may come instead in the address's query, as
//          `head=<the head, percent-encoded>`: the body is then the bytes
//          alone, which the page sends without copying them.
//   part   a piece of a long body (of any form above), sent ahead of the
//          call's own request, which brings the last piece and names how
//          many came before it (`parts=<n>` in its query); the first piece
//          names the whole body's length (`total=<n>`).  See
//          shell/ipc/call_parts.h.
// The query may also hold `length=<the body's length>`, a hint for the
// back end, which reads the body.
// The key is read from the address alone, before the body is read; the
// rest of the address is the call's head, as a message's.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc/bytes.h"
#include "shell/ipc/command_call.h"
#include "shell/ipc/page_message.h"

namespace kt::shell {

inline constexpr std::string_view kCallAddressStart = "/call/";

// The key at the start of the address; none when it does not begin with
// kCallAddressStart, 32 lower-case hex digits and `/`.
std::optional<std::string_view> call_key(std::string_view address);

enum class CallBodyForm { json, bytes, mixed, part };

struct CallHead {
    MessageHead head;  // its body_offset is unused
    CallBodyForm form = CallBodyForm::json;
    // The mixed form's head when the address carries it; the body is then
    // the bytes alone.
    std::optional<std::string> mixed_head;
    std::size_t parts = 0;  // pieces sent ahead of this request
    std::size_t total = 0;  // a piece's: the whole body's length
};

// The callback numbers, the body's form and the command, after the key.
std::expected<CallHead, std::string> read_call_head(std::string_view address);

// The call's arguments from its body.  The error is the shell's argument
// error for `command`.
std::expected<DecodedArguments, std::string> read_call_body(Bytes&& body, const CallHead& call,
                                                            std::string_view command);

}  // namespace kt::shell
