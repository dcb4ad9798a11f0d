/*
 * Keeps the key and address of the document a web view shows. It hands the bridge's posted
 * messages and scheme calls on to on_message_, with that key as the expected one. A key is drawn
 * when the next document's scripts are built, but it becomes current only when that document
 * commits, which also drops any pieces of long bodies gathered so far.
 */
#include "shell/ipc/page_session.h"

#include "shell/config/url.h"
#include "shell/ipc/page_call.h"
#include "shell/ipc/page_key.h"
#include "shell/ipc/page_message.h"

namespace kt::shell {

std::vector<std::string> PageSession::scripts_for_next_document() {
    next_key_ = fresh_page_key();
    return scripts_(next_key_);
}

void PageSession::document_committed(std::string url) {
    // From here on, calls carrying the outgoing document's key fail expects_message and
    // expects_call.
    current_key_ = next_key_;
    committed_url_ = std::move(url);
    parts_.clear();
}

bool PageSession::expects_message(std::string_view head) const {
    auto key = message_key(head);
    return key && keys_match(current_key_, *key);
}

std::string PageSession::sender_url(std::string reported_url) const {
    // The reported address is used only when it parses and has the committed address's origin; an
    // empty, equal or foreign one yields the committed address.
    if (reported_url.empty() || reported_url == committed_url_) return committed_url_;
    auto reported = Url::parse(reported_url);
    auto committed = Url::parse(committed_url_);
    if (reported && committed && reported->same_origin(*committed)) return reported_url;
    return committed_url_;
}

void PageSession::message_received(std::shared_ptr<WebViewWindow> window, std::string reported_url,
                                   std::string text, std::shared_ptr<ReplySink> reply) {
    on_message_(
        PageMessage{
            .window = std::move(window),
            .page_url = sender_url(std::move(reported_url)),
            .text = std::move(text),
            .expected_key = current_key_,
            .request_body = std::nullopt,
        },
        std::move(reply));
}

bool PageSession::expects_call(std::string_view address) const {
    auto key = call_key(address);
    return key && keys_match(current_key_, *key);
}

void PageSession::call_received(std::shared_ptr<WebViewWindow> window, std::string reported_url,
                                std::string address,
                                std::expected<std::vector<std::uint8_t>, std::string> body,
                                std::shared_ptr<ReplySink> reply) {
    // The key may have changed while the body came; a request that no
    // longer has it is left to the bridge, which drops it.
    auto call = expects_call(address) ? read_call_head(address)
                                      : std::expected<CallHead, std::string>(std::unexpected(""));
    // A call whose key no longer matches, or whose head is malformed, skips the piece handling and
    // reaches on_message_ with its body unjoined.
    if (call) {
        const std::uint32_t callback = call->head.callbacks.success;
        // A piece is stored under the call's success callback number and answered with null at
        // once; on_message_ never sees it.
        if (call->form == CallBodyForm::part) {
            parts_.add(callback, std::move(body), call->total);
            reply->send("null");
            return;
        }
        // The last request's body is joined with the pieces stored before it; a call without
        // pieces drops any left under the same callback number.
        if (call->parts > 0) {
            body = parts_.complete(callback, call->parts, std::move(body));
        } else {
            parts_.forget(callback);
        }
    }
    on_message_(
        PageMessage{
            .window = std::move(window),
            .page_url = sender_url(std::move(reported_url)),
            .text = std::move(address),
            .expected_key = current_key_,
            .request_body = std::move(body),
        },
        std::move(reply));
}

}  // namespace kt::shell
