#pragma once

// The shell's own URI scheme (shell/platform/shell_scheme.h) in WebKit.
// Registering it is what makes `kestrin://` an address that only this
// program answers: WebKit hands every request for it to the handler here,
// never to the network.  The shell serves no content there: a request is
// answered with a not-found error, except a POST of a call by the bridge
// script (shell/ipc/page_call.h), which goes to the web view's receiver.
//
// The scheme is registered as secure, so that a page served over HTTPS may
// call it, and as CORS-enabled, so that a page of another origin may read
// the answer; the call's key, not the origin, admits a call.

#include <webkit2/webkit2.h>

namespace kt::shell::gtk {

// Takes the calls that the web view's pages make by request to the scheme.
class SchemeCallReceiver {
public:
    virtual ~SchemeCallReceiver() = default;
    // Main thread; the receiver finishes the request.
    virtual void receive_call(WebKitURISchemeRequest* request) = 0;
};

// Registers the scheme with the web view's context, once per context.
void register_shell_scheme(WebKitWebView* view);

// Where the calls of `view` go, or nowhere (null).  The receiver outlives
// its registration.
void set_scheme_call_receiver(WebKitWebView* view, SchemeCallReceiver* receiver);

// Whether `uri` is under the shell's scheme.
bool is_shell_scheme_uri(const char* uri);

// Finishes `request` as not found.
void answer_not_found(WebKitURISchemeRequest* request);

}  // namespace kt::shell::gtk
