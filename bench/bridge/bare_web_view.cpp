/*
 * Wraps a GTK top-level window holding one WebKit web view and routes named script messages from
 * the page to C++ handlers. handle() stores each handler as a Route in routes_ and connects a
 * detailed signal of the view's user content manager, passing that Route as user data. The static
 * on_message and on_message_with_reply callbacks cast the user data back and call its handler.
 * Handlers are added before load(), which starts the load and shows the window; the destructor
 * destroys the window and, with it, the view it contains.
 */
#include "bench/bridge/bare_web_view.h"

namespace kt::bench {

BareWebView::BareWebView(int width, int height)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), view_(WEBKIT_WEB_VIEW(webkit_web_view_new())) {
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_window_set_title(GTK_WINDOW(window_), "bare");
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

BareWebView::~BareWebView() {
    gtk_widget_destroy(window_);
}

void BareWebView::handle(const char* name, bool with_reply, Handler handler) {
    // routes_ is a std::list so this Route's address, handed to GLib as user data, stays valid
    // when later routes are added; a vector could move it.
    Route& route = routes_.emplace_back(Route{this, std::move(handler)});
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
    // The detail after "::" limits the signal to messages posted to this handler name, e.g. "mark"
    // gives script-message-with-reply-received::mark.
    std::string signal = std::string(with_reply ? "script-message-with-reply-received::"
                                                : "script-message-received::") +
                         name;
    if (with_reply) {
        g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message_with_reply), &route);
        // A null world name registers the handler in the page's default script world.
        webkit_user_content_manager_register_script_message_handler_with_reply(manager, name,
                                                                               nullptr);
    } else {
        g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), &route);
        webkit_user_content_manager_register_script_message_handler(manager, name);
    }
}

void BareWebView::load(const std::string& url) {
    webkit_web_view_load_uri(view_, url.c_str());
    gtk_widget_show_all(window_);
}

std::string text_of(JSCValue* value) {
    char* text = jsc_value_to_string(value);
    // A null result from jsc_value_to_string becomes an empty string, and the GLib buffer is freed
    // once it has been copied.
    std::string copy = text != nullptr ? text : "";
    g_free(text);
    return copy;
}

void BareWebView::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                             gpointer route) {
    // Plain messages carry no reply object, so the handler always gets null for reply here.
    static_cast<Route*>(route)->handler(webkit_javascript_result_get_js_value(result), nullptr);
}

gboolean BareWebView::on_message_with_reply(WebKitUserContentManager*, JSCValue* value,
                                            WebKitScriptMessageReply* reply, gpointer route) {
    static_cast<Route*>(route)->handler(value, reply);
    // TRUE marks the message as handled by this callback.
    return TRUE;
}

void reply_with_text(WebKitScriptMessageReply* reply, JSCValue* message, const std::string& text) {
    // The string is made in the incoming message's JavaScript context, the same one whose promise
    // it answers.
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

}  // namespace kt::bench
