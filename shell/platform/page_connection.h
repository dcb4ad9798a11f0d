#pragma once

// What a web view's back end tells the shell about the page it shows, and
// how the shell's answers go back.  The back end carries texts only: the
// shell's bridge (shell/ipc) makes, keeps and checks each document's key,
// reads the messages and writes the replies.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform/web_view_window.h"

namespace kt::shell {

// The name under which the bridge script finds the web view's message
// handler.
inline constexpr std::string_view kPageMessageHandlerName = "kestrin";

// How many characters of a posted text the back end shows the shell before
// it reads the rest (see PageConnection::expects_message).
inline constexpr std::size_t kMessageHeadLength = 48;

// The longest body of a call by request to the shell's scheme: a longer one
// is not read further, and its call is answered with the argument error.
inline constexpr std::size_t kMaxCallBodyBytes = std::size_t{1} << 30;

// Answers one posted message.  Main thread; at most once.  A sink released
// without an answer leaves the page's post answered by the web view's own
// default, which the bridge script ignores.
//
// A sink that carries bytes (a call that came as a request to the shell's
// scheme) also takes a successful answer of bytes as they are; any other is
// given bytes as their JSON text through send().
class ReplySink {
public:
    virtual ~ReplySink() = default;
    virtual void send(std::string reply_text) = 0;

    // Bytes road: calls by request to the shell's scheme.
    // Whether send_bytes() may be used; fixed for the sink's life, so that
    // any thread may ask.
    virtual bool carries_bytes() const { return false; }
    virtual void send_bytes(std::vector<std::uint8_t> bytes) { static_cast<void>(bytes); }
};

// The shell's side of one web view.  Every call comes on the main thread.
class PageConnection {
public:
    virtual ~PageConnection() = default;

    // A new document is about to replace the one in the top frame: the
    // scripts that it gets at document start (top frame only).
    virtual std::vector<std::string> scripts_for_next_document() = 0;
    // That document is now the one showing, at `url`.
    virtual void document_committed(std::string url) = 0;
    // Whether a posted text that begins with `head` (its first
    // kMessageHeadLength characters, or the whole of a shorter text) can be
    // a call of the document showing.  The back end asks before it reads
    // the rest, so that a text without the key (a sub-frame's, however
    // long) is dropped unread.
    virtual bool expects_message(std::string_view head) const = 0;
    // A text that a script of the web view posted.  `reported_url` is the
    // URL that the web view reports now (same-document navigations change
    // it), or empty while a new document is on its way and the reported
    // URL is not yet the sender's.
    virtual void message_received(std::shared_ptr<WebViewWindow> window, std::string reported_url,
                                  std::string text, std::shared_ptr<ReplySink> reply) = 0;

    // Bytes road: calls by request to the shell's scheme.
    // Whether a request to the shell's scheme at `address` (its path) can be
    // a call of the document showing.  The back end asks before it reads the
    // request's body, and answers a request that cannot be with not found.
    virtual bool expects_call(std::string_view address) const = 0;
    // That request, with its body, or why the body could not be read (too
    // long, or the web view failed to give it).  As message_received()
    // otherwise.
    virtual void call_received(std::shared_ptr<WebViewWindow> window, std::string reported_url,
                               std::string address,
                               std::expected<std::vector<std::uint8_t>, std::string> body,
                               std::shared_ptr<ReplySink> reply) = 0;
};

}  // namespace kt::shell
