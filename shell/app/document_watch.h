/*
 * Wraps another page connection and forwards every call to it unchanged, adding one effect: each
 * document commit also runs the on_new_document callback. The wrapped connection handles the
 * commit first, and the callback runs after it. Scripts, messages and calls pass straight through
 * in both directions. The wrapper shares ownership of the wrapped connection.
 */
#pragma once

// A web view's page connection that also tells the shell when a new
// document has replaced the one showing, for what belongs to a document
// (its event listeners) to end with it.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/platform/page_connection.h"

namespace kt::shell {

class DocumentWatch final : public PageConnection {
public:
    // Neither argument is checked here. page_ is dereferenced by every method, and on_new_document
    // is invoked on each commit, where an empty std::function would throw std::bad_function_call.
    DocumentWatch(std::shared_ptr<PageConnection> page, std::function<void()> on_new_document)
        : page_(std::move(page)), on_new_document_(std::move(on_new_document)) {}

    std::vector<std::string> scripts_for_next_document() override {
        return page_->scripts_for_next_document();
    }
    // The order is kept so that the wrapped connection has already taken the new URL when the
    // callback ends what belonged to the replaced document.
    void document_committed(std::string url) override {
        page_->document_committed(std::move(url));
        on_new_document_();
    }
    bool expects_message(std::string_view head) const override {
        return page_->expects_message(head);
    }
    void message_received(std::shared_ptr<WebViewWindow> window, std::string reported_url,
                          std::string text, std::shared_ptr<ReplySink> reply) override {
        page_->message_received(std::move(window), std::move(reported_url), std::move(text),
                                std::move(reply));
    }
    bool expects_call(std::string_view address) const override {
        return page_->expects_call(address);
    }
    void call_received(std::shared_ptr<WebViewWindow> window, std::string reported_url,
                       std::string address,
                       std::expected<std::vector<std::uint8_t>, std::string> body,
                       std::shared_ptr<ReplySink> reply) override {
        page_->call_received(std::move(window), std::move(reported_url), std::move(address),
                             std::move(body), std::move(reply));
    }

private:
    std::shared_ptr<PageConnection> page_;
    std::function<void()> on_new_document_;
};

}  // namespace kt::shell
