#pragma once

// One call from the page, as commands receive it.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/acl/capability_table.h"
#include "shell/ipc/bytes.h"
#include "shell/ipc/reply_channel.h"
#include "shell/support/json.h"

namespace kt::shell {

class WebViewWindow;

// The call's body, decoded: JSON (for an ordinary call an object keyed by
// argument name), or raw bytes when the page sent a byte payload.
using DecodedArguments = std::variant<Json, Bytes>;

// The call's body as the page sent it, decoded where the command runs, so
// that a command on the worker pool never decodes a page's text on the
// main thread.  The error is the shell's argument error for `command` (the
// name as the command's handler knows it).
struct UndecodedArguments {
    std::function<std::expected<DecodedArguments, std::string>(std::string_view command)> decode;
};

// What a command receives; read_arguments (shell/ipc/arguments.h) decodes
// undecoded arguments before it reads them.
using CallArguments = std::variant<Json, Bytes, UndecodedArguments>;

// Where the call came from (the shell's own part of the record).
struct CallSource {
    std::string window_label;
    std::string webview_label;
    std::weak_ptr<WebViewWindow> window;
};

struct CommandCall {
    std::string command_name;
    CallArguments arguments;
    ReplyChannel reply_channel;
    std::optional<std::vector<ResolvedGrant>> resolved_grants;
    CallSource source;
};

}  // namespace kt::shell
