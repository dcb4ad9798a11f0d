#pragma once

// One call from the page, as commands receive it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/acl/capability_table.h"
#include "shell/ipc/bytes.h"
#include "shell/ipc/reply_channel.h"
#include "shell/support/json.h"

namespace kt::shell {

class WebViewWindow;

// The call's body: JSON (for an ordinary call an object keyed by argument
// name), or raw bytes when the page sent a byte payload.
using CallArguments = std::variant<Json, Bytes>;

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
