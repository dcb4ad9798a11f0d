#pragma once

// Answers one script message that the page posted with a reply promise.
// send() resolves the page's postMessage promise with the reply text; a
// sink released without send() lets WebKit answer with `undefined`, which
// the bridge script ignores.
//
// The reply and the JavaScript context belong to the main thread, so a
// sink that is released elsewhere (a worker that held the last reference)
// hands them to the main thread for release.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <thread>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/main_loop_executor.h"
#include "shell/platform/page_connection.h"

namespace kt::shell::gtk {

using ScriptReplyPtr =
    std::unique_ptr<WebKitScriptMessageReply, ReleaseWith<webkit_script_message_reply_unref>>;

class ScriptReplySink final : public ReplySink {
public:
    // Takes its own references on `reply` and `context`.
    ScriptReplySink(WebKitScriptMessageReply* reply, JSCContext* context,
                    std::shared_ptr<MainLoopExecutor::Queue> main_thread);
    ~ScriptReplySink() override;
    ScriptReplySink(const ScriptReplySink&) = delete;
    ScriptReplySink& operator=(const ScriptReplySink&) = delete;

    // Main thread only; answers at most once.
    void send(std::string reply_text) override;

private:
    ScriptReplyPtr reply_;
    GObjectPtr<JSCContext> context_;
    std::shared_ptr<MainLoopExecutor::Queue> main_thread_;
    std::thread::id main_thread_id_;
};

}  // namespace kt::shell::gtk
