#include "shell/gtk/shell_scheme_handler.h"

#include <string>

#include "shell/gtk/glib_ptr.h"
#include "shell/platform/shell_scheme.h"

namespace kt::shell::gtk {
namespace {

constexpr const char* kRegisteredMark = "kestrin-shell-scheme";

void answer_not_found(WebKitURISchemeRequest* request, gpointer) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not served here",
                                webkit_uri_scheme_request_get_uri(request));
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

}  // namespace

void register_shell_scheme(WebKitWebView* view) {
    WebKitWebContext* context = webkit_web_view_get_context(view);
    if (g_object_get_data(G_OBJECT(context), kRegisteredMark) != nullptr) return;
    const std::string scheme(kShellScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &answer_not_found, nullptr,
                                           nullptr);
    g_object_set_data(G_OBJECT(context), kRegisteredMark, GINT_TO_POINTER(1));
}

bool is_shell_scheme_uri(const char* uri) {
    if (uri == nullptr) return false;
    GCharPtr scheme(g_uri_parse_scheme(uri));
    const std::string expected(kShellScheme);
    return scheme && g_ascii_strcasecmp(scheme.get(), expected.c_str()) == 0;
}

}  // namespace kt::shell::gtk
