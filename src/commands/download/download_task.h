#pragma once

// The download_file command: fetch a URL with a new HTTP client and write
// the whole body to a file.

#include <cstddef>
#include <stop_token>

#include "shell/ipc/command_call.h"
#include "src/commands/download/body_buffer.h"

namespace kt::download {

// Runs every step on the calling thread (a worker of the asynchronous run
// time; the file write blocks it) and settles the call's reply channel
// once: null when the file is written, else the text of the step that
// failed.  Arguments: `url` and `path`, both texts.  A stop requested on
// `stop` (the run time is ending) cancels the request, whose step then
// fails as cancelled.  A body longer than `max_body_bytes` (announced so,
// or received so) does not fit, and fails with the body text.
void download_task(shell::CommandCall call, std::stop_token stop = {},
                   std::size_t max_body_bytes = BodyBuffer::kMaxBodyBytes);

}  // namespace kt::download
