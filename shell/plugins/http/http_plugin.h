#pragma once

// The HTTP plugin, "http": requests made by the host on the page's behalf,
// to URLs within the command scope of the call's grants.  Commands (see
// shell/COMMANDS.md): fetch, fetch_send, fetch_read_body,
// fetch_cancel.  Every command runs on the application's run time, never on
// the main thread, and answers once.

#include <memory>

#include "shell/app/plugin.h"

namespace kt::shell {

std::unique_ptr<Plugin> make_http_plugin();

}  // namespace kt::shell
