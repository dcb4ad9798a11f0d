#pragma once

// The Linux back end: GTK 3 windows with WebKitGTK web views.

#include <expected>
#include <memory>
#include <string>

#include "shell/platform/backend.h"

namespace kt::shell {

// Initialises GTK on the calling thread, which becomes the main thread.
// Fails when no display can be opened.
std::expected<std::unique_ptr<Backend>, std::string> create_gtk_backend();

}  // namespace kt::shell
