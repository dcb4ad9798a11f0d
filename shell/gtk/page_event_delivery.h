#pragma once

// Hands event batches to the page's event receiver: the batch is the text
// argument of a fixed function that the web view calls in the document
// showing, so no page data ever becomes script text.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/gtk/event_loop.h"
#include "shell/gtk/glib_ptr.h"

namespace kt::shell::gtk {

class PageEventDelivery {
public:
    explicit PageEventDelivery(EventLoop& loop);
    ~PageEventDelivery();
    PageEventDelivery(const PageEventDelivery&) = delete;
    PageEventDelivery& operator=(const PageEventDelivery&) = delete;

    void attach(WebKitWebView* view);
    // Later answers of batches on their way are dropped without a call.
    void detach();

    // `done` runs once on the main thread with whether the receiver took
    // the batch; at once (false) when detached; not at all when detached
    // before the answer came.
    void deliver(std::string batch, std::move_only_function<void(bool)> done);

private:
    struct Link {
        EventLoop* loop;  // null once detached
    };
    struct Pending;
    static void on_answer(GObject* view, GAsyncResult* result, gpointer pending);

    std::shared_ptr<Link> link_;
    GObjectPtr<WebKitWebView> view_;
};

}  // namespace kt::shell::gtk
