#pragma once

// The download_file command: fetch a URL with a new HTTP client and write
// the whole body to a file.

#include "shell/ipc/command_call.h"

namespace kt::download {

// Runs every step on the calling thread (a worker of the asynchronous run
// time; the file write blocks it) and settles the call's reply channel
// once: null when the file is written, else the text of the step that
// failed.  Arguments: `url` and `path`, both texts.
void download_task(shell::CommandCall call);

}  // namespace kt::download
