/*
 * Hands a text batch to the page by calling a fixed script function with the batch as its `batch`
 * argument, then reports through `done` whether the page's receiver returned true. Each deliver
 * allocates a Pending that holds the shared Link and the callback. on_answer takes that Pending
 * back when the web view answers. Because the Link is shared, an answer that comes after detach or
 * destruction still finds it, sees its null loop and drops the callback.
 */
#include "shell/gtk/page_event_delivery.h"

#include "shell/platform/web_view_window.h"

namespace kt::shell::gtk {
namespace {

std::string receiver_call() {
    std::string body = "return window.";
    body += kPageEventReceiver;
    body += ".receive(batch) === true;";
    return body;
}

}  // namespace

struct PageEventDelivery::Pending {
    std::shared_ptr<Link> link;
    std::move_only_function<void(bool)> done;
};

PageEventDelivery::PageEventDelivery(EventLoop& loop) : link_(std::make_shared<Link>(&loop)) {}

PageEventDelivery::~PageEventDelivery() {
    detach();
}

void PageEventDelivery::attach(WebKitWebView* view) {
    view_ = retain_object(view);
}

void PageEventDelivery::detach() {
    link_->loop = nullptr;
    view_.reset();
}

void PageEventDelivery::deliver(std::string batch, std::move_only_function<void(bool)> done) {
    // A GVariant text is UTF-8; the shell's JSON always is.
    if (!view_ || link_->loop == nullptr ||
        !g_utf8_validate(batch.data(), static_cast<gssize>(batch.size()), nullptr)) {
        done(false);
        return;
    }
    // Built once and reused for every batch.
    static const std::string body = receiver_call();
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "batch",
                                g_variant_new_take_string(g_strndup(batch.data(), batch.size())));
    // Released only in on_answer, which adopts it from the async call's user data.
    auto* pending = new Pending{link_, std::move(done)};
    webkit_web_view_call_async_javascript_function(
        view_.get(), body.c_str(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments),
        nullptr, nullptr, nullptr, &on_answer, pending);
}

void PageEventDelivery::on_answer(GObject* view, GAsyncResult* result, gpointer data) {
    // Adopted first so the Pending is freed on every path, including the early return when
    // detached.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    ErrorSlot error;
    GObjectPtr<JSCValue> value = adopt_object(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(view), result, error.out()));
    EventLoop* loop = pending->link->loop;
    if (loop == nullptr) return;
    // An error, a null value or any result but a boolean true counts as not taken.
    const bool taken =
        value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
    loop->guard([&] { pending->done(taken); });
}

}  // namespace kt::shell::gtk
