#pragma once

// The web view's end of the page bridge: it installs the scripts that the
// shell gives each new document, tells the shell when a document commits,
// and carries posted texts to the shell and its reply texts back.
//
// Scripts.  The web view's user scripts are replaced when the main frame's
// main resource has arrived (the response policy decision), which is the
// last moment before that document is committed and sub-frame responses
// never reach it.  The navigation-action decision would be earlier but
// cannot tell the main frame from a sub-frame and also fires for
// same-document (fragment) navigations, which keep their document and so
// must keep its scripts.  User scripts go to the top frame only.
//
// The shell's own scheme is registered with the view's context here, and a
// failed load under it shows no error page.  Calls that the page makes by
// request to it come here too: their key is checked from the address, and
// only then is the body read, off the main thread's work, and handed on.
//
// With each message goes the URL that the web view reports, except during
// a provisional load, when it already reports the URL being loaded, which
// the old document must not be taken for.

#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <string>

#include "shell/gtk/event_loop.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/main_loop_executor.h"
#include "shell/gtk/shell_scheme_handler.h"
#include "shell/platform/backend.h"

namespace kt::shell::gtk {

class PageChannel final : public SchemeCallReceiver {
public:
    PageChannel(EventLoop& loop, std::shared_ptr<MainLoopExecutor::Queue> main_thread,
                std::shared_ptr<PageConnection> page);
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;
    ~PageChannel() override;

    // Registers the message handler on `view` and installs the first
    // scripts.  `owner` is the window given with each message.
    std::expected<void, std::string> attach(WebKitWebView* view,
                                            std::weak_ptr<WebViewWindow> owner);
    // Stops receiving messages and releases the web view's objects.
    void detach();

    void receive_call(WebKitURISchemeRequest* request) override;

private:
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri,
                                   GError* error, gpointer self);
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);

    void install_next_document_scripts();
    void deliver(JSCValue* value, WebKitScriptMessageReply* reply);
    std::string reported_url() const;

    EventLoop& loop_;
    std::shared_ptr<MainLoopExecutor::Queue> main_thread_;
    std::shared_ptr<PageConnection> page_;
    std::weak_ptr<WebViewWindow> owner_;

    // The references come before the connections: a connection is broken
    // while its object still lives.
    GObjectPtr<WebKitWebView> view_;
    GObjectPtr<WebKitUserContentManager> manager_;
    SignalConnection policy_connection_;
    SignalConnection load_connection_;
    SignalConnection failure_connection_;
    SignalConnection message_connection_;
    bool handler_registered_ = false;

    bool provisional_ = false;  // a main-frame load is on its way
};

}  // namespace kt::shell::gtk
