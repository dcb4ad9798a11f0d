#pragma once

// A web view set up from a window configuration.

#include <webkit2/webkit2.h>

#include "shell/config/window_configuration.h"
#include "shell/gtk/glib_ptr.h"

namespace kt::shell::gtk {

// The web view is owned by the returned reference (its floating reference
// is sunk).  The back/forward page cache is off: a page restored from it
// would keep a key that is no longer the expected one.  Developer extras
// (the inspector) are on only with `developer_tools`.
GObjectPtr<WebKitWebView> create_web_view(const WindowConfiguration& config, bool developer_tools);

}  // namespace kt::shell::gtk
