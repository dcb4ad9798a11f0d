#pragma once

// Answers one call that came as a request to the shell's scheme: send()
// with the reply envelope as JSON text, send_bytes() with the bytes as they
// are.  A sink released without an answer finishes the request as not
// found, so that every request is finished once; the bridge script leaves
// such a call pending, as it does a message that got no answer.
//
// The request belongs to the main thread: a sink released elsewhere hands
// it to the main thread.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/main_loop_executor.h"
#include "shell/platform/page_connection.h"

namespace kt::shell::gtk {

class SchemeReplySink final : public ReplySink {
public:
    // Takes its own reference on `request`.
    SchemeReplySink(WebKitURISchemeRequest* request,
                    std::shared_ptr<MainLoopExecutor::Queue> main_thread);
    ~SchemeReplySink() override;
    SchemeReplySink(const SchemeReplySink&) = delete;
    SchemeReplySink& operator=(const SchemeReplySink&) = delete;

    // Main thread only; answers at most once.
    void send(std::string reply_text) override;
    bool carries_bytes() const override { return true; }
    void send_bytes(std::vector<std::uint8_t> bytes) override;

private:
    GObjectPtr<WebKitURISchemeRequest> request_;
    std::shared_ptr<MainLoopExecutor::Queue> main_thread_;
    std::thread::id main_thread_id_;
};

}  // namespace kt::shell::gtk
