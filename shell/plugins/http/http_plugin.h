#pragma once

// The HTTP plugin, "http": requests made by the host on the page's behalf,
// to URLs within the command scope of the call's grants.  Commands (see
// shell/COMMANDS.md): fetch, fetch_send, fetch_read_body,
// fetch_cancel.  Every command answers once.  The three that may wait on
// the network run on the application's run time; fetch_cancel, which never
// waits, runs on the main thread.

#include <memory>

#include "shell/app/plugin.h"

namespace kt::shell {

std::unique_ptr<Plugin> make_http_plugin();

}  // namespace kt::shell
