#pragma once

// The bridge's side of one web view: the key of the document now showing,
// and for the next document a fresh key inside its scripts.
//
// The back end asks for the next document's scripts when that document's
// main resource has arrived, the last moment before it is committed; the
// key becomes the expected one when the document is committed.  Until then
// the document still showing keeps its own key.  Each document thus gets a
// key that neither earlier documents nor sub-frames (which get no script)
// hold.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc/call_parts.h"
#include "shell/platform/page_connection.h"

namespace kt::shell {

// A message that a page script posted, with what the bridge checks it
// against.
struct PageMessage {
    std::shared_ptr<WebViewWindow> window;
    // The URL of the document showing, as the web view reports it.
    std::string page_url;
    // The message text as the page sent it.
    std::string text;
    // The key of the document showing.
    std::string expected_key;
    // Set for a call by request to the shell's scheme: the request's body,
    // or why it could not be read.  `text` is then the request's address.
    std::optional<std::expected<std::vector<std::uint8_t>, std::string>> request_body;
};

// Receives each message with the sink that carries its answer.
using PageMessageHandler = std::function<void(PageMessage, std::shared_ptr<ReplySink>)>;

// The scripts that a document gets, given its key.
using PageScriptSource = std::function<std::vector<std::string>(std::string_view key)>;

class PageSession final : public PageConnection {
public:
    PageSession(PageScriptSource scripts, PageMessageHandler on_message)
        : scripts_(std::move(scripts)), on_message_(std::move(on_message)) {}

    std::vector<std::string> scripts_for_next_document() override;
    void document_committed(std::string url) override;
    bool expects_message(std::string_view head) const override;
    void message_received(std::shared_ptr<WebViewWindow> window, std::string reported_url,
                          std::string text, std::shared_ptr<ReplySink> reply) override;
    bool expects_call(std::string_view address) const override;
    void call_received(std::shared_ptr<WebViewWindow> window, std::string reported_url,
                       std::string address,
                       std::expected<std::vector<std::uint8_t>, std::string> body,
                       std::shared_ptr<ReplySink> reply) override;

private:
    // The committed document's URL, or the reported one where a
    // same-document navigation (history.pushState, a fragment) moved it
    // within the committed origin.
    std::string sender_url(std::string reported_url) const;

    PageScriptSource scripts_;
    PageMessageHandler on_message_;
    CallParts parts_;          // of the document showing
    std::string next_key_;     // in the scripts that the next document gets
    std::string current_key_;  // of the document showing
    std::string committed_url_;
};

}  // namespace kt::shell
