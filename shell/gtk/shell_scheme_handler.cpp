/*
 * Routes every request for the shell's scheme. answer() looks up the receiver that
 * set_scheme_call_receiver() stored on the request's web view, and hands it the request only when
 * is_call() accepts it; anything else is finished as not found. register_shell_scheme() installs
 * answer() on a web context once, recorded by a mark on that context.
 */
#include "shell/gtk/shell_scheme_handler.h"

#include <cstring>
#include <string>

#include "shell/gtk/glib_ptr.h"
#include "shell/ipc/page_call.h"
#include "shell/platform/shell_scheme.h"

namespace kt::shell::gtk {
namespace {

// Keys of the GObject data set on the context and on the view; the context's mark only needs to be
// non-null.
constexpr const char* kRegisteredMark = "kestrin-shell-scheme";
constexpr const char* kReceiverKey = "kestrin-scheme-call-receiver";

// A POST to the shell's host under the calls' path.
bool is_call(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (method == nullptr || std::strcmp(method, "POST") != 0 || path == nullptr ||
        !std::string_view(path).starts_with(kCallAddressStart)) {
        return false;
    }
    // The host and port need the full URI. G_URI_FLAGS_ENCODED parses it without decoding percent
    // escapes, and a URI that fails to parse is not a call.
    GUri* uri =
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) return false;
    const char* host = g_uri_get_host(uri);
    const std::string expected(kShellHost);
    // The host is compared without case, and no explicit port may be given: g_uri_get_port() gives
    // -1 when the URI names none, so the shell's host with any port is refused.
    const bool ours = host != nullptr && g_ascii_strcasecmp(host, expected.c_str()) == 0 &&
                      g_uri_get_port(uri) == -1;
    g_uri_unref(uri);
    return ours;
}

void answer(WebKitURISchemeRequest* request, gpointer) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto* receiver =
        view == nullptr
            ? nullptr
            : static_cast<SchemeCallReceiver*>(g_object_get_data(G_OBJECT(view), kReceiverKey));
    // A view with no receiver, or a request that is not a call, is finished here so that no
    // request is left open; the receiver finishes the calls it takes.
    if (receiver != nullptr && is_call(request)) return receiver->receive_call(request);
    answer_not_found(request);
}

}  // namespace

void answer_not_found(WebKitURISchemeRequest* request) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not served here",
                                webkit_uri_scheme_request_get_uri(request));
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void register_shell_scheme(WebKitWebView* view) {
    WebKitWebContext* context = webkit_web_view_get_context(view);
    // Views that share a context share the registration, and this mark keeps a second view from
    // registering the scheme again on the same context.
    if (g_object_get_data(G_OBJECT(context), kRegisteredMark) != nullptr) return;
    const std::string scheme(kShellScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &answer, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    g_object_set_data(G_OBJECT(context), kRegisteredMark, GINT_TO_POINTER(1));
}

void set_scheme_call_receiver(WebKitWebView* view, SchemeCallReceiver* receiver) {
    // A null receiver removes the key, after which answer() finishes the view's calls as not
    // found.
    g_object_set_data(G_OBJECT(view), kReceiverKey, receiver);
}

bool is_shell_scheme_uri(const char* uri) {
    if (uri == nullptr) return false;
    // g_uri_parse_scheme() gives null for a string with no valid scheme, and that is not ours.
    GCharPtr scheme(g_uri_parse_scheme(uri));
    const std::string expected(kShellScheme);
    return scheme && g_ascii_strcasecmp(scheme.get(), expected.c_str()) == 0;
}

}  // namespace kt::shell::gtk
