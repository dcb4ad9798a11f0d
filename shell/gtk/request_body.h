#pragma once

// Reads the body of a request to the shell's scheme to its end without
// blocking the main thread: the stream is read asynchronously, straight
// into the buffer that becomes the call's bytes.

#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.h"

namespace kt::shell::gtk {

using RequestBodyDone = std::function<void(std::expected<std::vector<std::uint8_t>, std::string>)>;

// Calls `done` once, on the main thread, with the body's bytes (none for a
// null stream), or why they could not be read: the body holds more than
// `limit` bytes, or the stream failed.  `size_hint` (the length the
// request announces, or 0 for none) sizes the buffer up front; a body of
// another length is read all the same.
void read_request_body(GObjectPtr<GInputStream> stream, std::size_t size_hint, std::size_t limit,
                       RequestBodyDone done);

}  // namespace kt::shell::gtk
