#include "shell/gtk/page_channel.h"

#include <libsoup/soup.h>

#include <charconv>
#include <string_view>

#include "shell/gtk/request_body.h"
#include "shell/gtk/scheme_reply_sink.h"
#include "shell/gtk/script_reply_sink.h"
#include "shell/gtk/shell_scheme_handler.h"

namespace kt::shell::gtk {
PageChannel::PageChannel(EventLoop& loop, std::shared_ptr<MainLoopExecutor::Queue> main_thread,
                         std::shared_ptr<PageConnection> page)
    : loop_(loop), main_thread_(std::move(main_thread)), page_(std::move(page)) {}

PageChannel::~PageChannel() {
    detach();
}

std::expected<void, std::string> PageChannel::attach(WebKitWebView* view,
                                                     std::weak_ptr<WebViewWindow> owner) {
    owner_ = std::move(owner);
    view_ = retain_object(view);
    register_shell_scheme(view);
    set_scheme_call_receiver(view, this);
    manager_ = retain_object(webkit_web_view_get_user_content_manager(view));

    // Connected before registering, so that no message can come first.
    std::string detailed = "script-message-with-reply-received::";
    detailed += kPageMessageHandlerName;
    message_connection_ = connect_signal(manager_.get(), detailed.c_str(), &on_message, this);
    std::string name(kPageMessageHandlerName);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            manager_.get(), name.c_str(), nullptr)) {
        detach();
        return std::unexpected("cannot register the page message handler `" + name + "`");
    }
    handler_registered_ = true;
    policy_connection_ = connect_signal(view, "decide-policy", &on_decide_policy, this);
    load_connection_ = connect_signal(view, "load-changed", &on_load_changed, this);
    failure_connection_ = connect_signal(view, "load-failed", &on_load_failed, this);

    // A document committed without a main-resource response (about:blank)
    // gets these.
    install_next_document_scripts();
    const char* uri = webkit_web_view_get_uri(view);
    page_->document_committed(uri != nullptr ? uri : "");
    return {};
}

void PageChannel::detach() {
    policy_connection_.disconnect();
    load_connection_.disconnect();
    failure_connection_.disconnect();
    message_connection_.disconnect();
    if (handler_registered_) {
        std::string name(kPageMessageHandlerName);
        webkit_user_content_manager_unregister_script_message_handler(manager_.get(), name.c_str());
        handler_registered_ = false;
    }
    manager_.reset();
    if (view_) set_scheme_call_receiver(view_.get(), nullptr);
    view_.reset();
}

void PageChannel::install_next_document_scripts() {
    std::vector<std::string> scripts = page_->scripts_for_next_document();
    // Sent to the web process ahead of the policy answer that lets the
    // document commit, so the document is created with these scripts.
    webkit_user_content_manager_remove_all_scripts(manager_.get());
    for (const std::string& source : scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager_.get(), script);
        webkit_user_script_unref(script);
    }
}

std::string PageChannel::reported_url() const {
    // During a provisional load the web view already reports the URL being
    // loaded, which is not the sender's.
    const char* reported = webkit_web_view_get_uri(view_.get());
    if (provisional_ || reported == nullptr) return {};
    return reported;
}

gboolean PageChannel::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    auto& channel = *static_cast<PageChannel*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
        webkit_response_policy_decision_is_main_frame_main_resource(
            WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        channel.loop_.guard([&] { channel.install_next_document_scripts(); });
    }
    return FALSE;  // the web view's own decision (show or download) stands
}

void PageChannel::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto& channel = *static_cast<PageChannel*>(self);
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            channel.provisional_ = true;
            break;
        case WEBKIT_LOAD_COMMITTED: {
            channel.provisional_ = false;
            const char* uri = webkit_web_view_get_uri(view);
            channel.page_->document_committed(uri != nullptr ? uri : "");
            break;
        }
        case WEBKIT_LOAD_FINISHED:  // also after a failed provisional load
            channel.provisional_ = false;
            break;
        case WEBKIT_LOAD_REDIRECTED:
            break;
    }
}

gboolean PageChannel::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*,
                                     gpointer) {
    // WebKit's own error page would be a document at the failing address:
    // under the shell's scheme, a local page.  None is shown there.
    return is_shell_scheme_uri(failing_uri) ? TRUE : FALSE;
}

gboolean PageChannel::on_message(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<PageChannel*>(self)->deliver(value, reply);
    // Handled here in every case; a reply left unanswered becomes the
    // web view's automatic `undefined`.
    return TRUE;
}

namespace {

// The first kMessageHeadLength characters of a string value, without
// converting the rest.
std::string text_head(JSCValue* text) {
    static constexpr const char* kSliceKey = "kestrin-message-head";
    JSCContext* context = jsc_value_get_context(text);
    auto* slice = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(context), kSliceKey));
    if (slice == nullptr) {
        const std::string source = "(function (text) { return text.slice(0, " +
                                   std::to_string(kMessageHeadLength) + "); })";
        slice = jsc_context_evaluate(context, source.c_str(), -1);
        g_object_set_data_full(G_OBJECT(context), kSliceKey, slice, g_object_unref);
    }
    GObjectPtr<JSCValue> head =
        adopt_object(jsc_value_function_call(slice, JSC_TYPE_VALUE, text, G_TYPE_NONE));
    if (!head || !jsc_value_is_string(head.get())) return {};
    GCharPtr chars(jsc_value_to_string(head.get()));
    return chars ? std::string(chars.get()) : std::string();
}

// The call's address: the request's path and query, as encoded.
std::string call_address(WebKitURISchemeRequest* request) {
    GUri* uri =
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) return "";
    std::string address = g_uri_get_path(uri);
    if (const char* query = g_uri_get_query(uri)) {
        address += '?';
        address += query;
    }
    g_uri_unref(uri);
    return address;
}

// The length of the request's body as the request announces it: the web
// view gives no Content-Length for a body it hands over as a stream, so the
// bridge script names the length of a byte body at the start of the
// address's query (`?length=<n>`).  Only the buffer's first size rests on
// it.
std::size_t announced_length(WebKitURISchemeRequest* request, std::string_view address) {
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
            return static_cast<std::size_t>(soup_message_headers_get_content_length(headers));
        }
    }
    constexpr std::string_view kLength = "?length=";
    const std::size_t at = address.find(kLength);
    if (at == std::string_view::npos) return 0;
    std::size_t length = 0;
    const std::string_view digits = address.substr(at + kLength.size());
    std::from_chars(digits.data(), digits.data() + digits.size(), length);
    return length;
}

}  // namespace

void PageChannel::deliver(JSCValue* value, WebKitScriptMessageReply* reply) {
    if (!jsc_value_is_string(value)) return;
    std::shared_ptr<WebViewWindow> window = owner_.lock();
    if (!window) return;
    loop_.guard([&] {
        if (!page_->expects_message(text_head(value))) return;
        // As bytes: the text may hold NUL characters.
        GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        auto sink =
            std::make_shared<ScriptReplySink>(reply, jsc_value_get_context(value), main_thread_);
        page_->message_received(std::move(window), reported_url(),
                                std::string(data != nullptr ? data : "", size), std::move(sink));
    });
}

void PageChannel::receive_call(WebKitURISchemeRequest* request) {
    std::shared_ptr<WebViewWindow> window = owner_.lock();
    std::string address = call_address(request);
    bool expected = false;
    loop_.guard([&] { expected = window && page_->expects_call(address); });
    if (!expected) return answer_not_found(request);

    const std::size_t announced = announced_length(request, address);
    auto sink = std::make_shared<SchemeReplySink>(request, main_thread_);
    // What the call is checked against is taken now, as the request comes.
    read_request_body(adopt_object(webkit_uri_scheme_request_get_http_body(request)), announced,
                      kMaxCallBodyBytes,
                      [loop = &loop_, page = page_, owner = owner_, url = reported_url(),
                       address = std::move(address), sink = std::move(sink)](
                          std::expected<std::vector<std::uint8_t>, std::string> body) mutable {
                          std::shared_ptr<WebViewWindow> window = owner.lock();
                          // Gone: the sink finishes the request as not found.
                          if (!window) return;
                          loop->guard([&] {
                              page->call_received(std::move(window), std::move(url),
                                                  std::move(address), std::move(body),
                                                  std::move(sink));
                          });
                      });
}

}  // namespace kt::shell::gtk
