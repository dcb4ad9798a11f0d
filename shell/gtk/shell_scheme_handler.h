#pragma once

// The shell's own URI scheme (shell/platform/shell_scheme.h) in WebKit.
// Registering it is what makes `kestrin://` an address that only this
// program answers: WebKit hands every request for it to the handler here,
// never to the network.  The shell serves no content there: each request
// is answered with a not-found error.

#include <webkit2/webkit2.h>

namespace kt::shell::gtk {

// Registers the scheme with the web view's context, once per context.
void register_shell_scheme(WebKitWebView* view);

// Whether `uri` is under the shell's scheme.
bool is_shell_scheme_uri(const char* uri);

}  // namespace kt::shell::gtk
