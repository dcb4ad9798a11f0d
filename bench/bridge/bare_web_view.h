#pragma once

// The yardstick for the bridge benchmarks: a GTK window with a WebKit web
// view and script message handlers, with nothing of the shell in between.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <list>
#include <string>

namespace kt::bench {

class BareWebView {
public:
    // `reply` is null for a handler registered without reply.
    using Handler = std::function<void(JSCValue* message, WebKitScriptMessageReply* reply)>;

    BareWebView(int width, int height);
    ~BareWebView();
    BareWebView(const BareWebView&) = delete;
    BareWebView& operator=(const BareWebView&) = delete;

    // Before load().
    void handle(const char* name, bool with_reply, Handler handler);
    void load(const std::string& url);

    WebKitWebView* view() const noexcept { return view_; }

private:
    struct Route {
        BareWebView* owner;
        Handler handler;
    };
    static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                           gpointer route);
    static gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer route);

    GtkWidget* window_;
    WebKitWebView* view_;
    std::list<Route> routes_;
};

std::string text_of(JSCValue* value);

// Answers the reply promise of `message` with a string.
void reply_with_text(WebKitScriptMessageReply* reply, JSCValue* message, const std::string& text);

}  // namespace kt::bench
