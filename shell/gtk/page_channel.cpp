#include "shell/gtk/page_channel.h"

#include <array>
#include <cstdint>

#include "shell/gtk/script_reply_sink.h"
#include "shell/ipc/bridge_script.h"
#include "shell/support/system_random.h"

namespace kt::shell::gtk {
namespace {

constexpr std::size_t kKeyBytes = 16;

std::string fresh_key() {
    std::array<std::uint8_t, kKeyBytes> bytes{};
    fill_system_random(bytes);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string key;
    key.reserve(2 * kKeyBytes);
    for (std::uint8_t byte : bytes) {
        key += kDigits[byte >> 4];
        key += kDigits[byte & 0x0f];
    }
    return key;
}

inline void unref_uri(GUri* uri) noexcept {
    g_uri_unref(uri);
}
using GUriPtr = std::unique_ptr<GUri, ReleaseWith<unref_uri>>;

// Scheme, host and port equal (the web view writes both URLs in the same
// normal form, so plain comparison suffices).
bool same_origin(const char* a, const std::string& b) {
    GUriPtr first(g_uri_parse(a, G_URI_FLAGS_NONE, nullptr));
    GUriPtr second(g_uri_parse(b.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!first || !second) return false;
    auto text = [](const char* value) { return std::string_view(value ? value : ""); };
    return text(g_uri_get_scheme(first.get())) == text(g_uri_get_scheme(second.get())) &&
           text(g_uri_get_host(first.get())) == text(g_uri_get_host(second.get())) &&
           g_uri_get_port(first.get()) == g_uri_get_port(second.get());
}

}  // namespace

PageChannel::PageChannel(EventLoop& loop, std::shared_ptr<MainLoopExecutor::Queue> main_thread,
                         PageScriptSource page_scripts, PageMessageHandler on_message)
    : loop_(loop)
    , main_thread_(std::move(main_thread))
    , page_scripts_(std::move(page_scripts))
    , on_message_(std::move(on_message)) {}

PageChannel::~PageChannel() {
    detach();
}

std::expected<void, std::string> PageChannel::attach(WebKitWebView* view,
                                                     std::weak_ptr<WebViewWindow> owner) {
    owner_ = std::move(owner);
    view_ = retain_object(view);
    manager_ = retain_object(webkit_web_view_get_user_content_manager(view));

    // Connected before registering, so that no message can come first.
    std::string detailed = "script-message-with-reply-received::";
    detailed += kBridgeHandlerName;
    message_connection_ = connect_signal(manager_.get(), detailed.c_str(), &on_message, this);
    std::string name(kBridgeHandlerName);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            manager_.get(), name.c_str(), nullptr)) {
        detach();
        return std::unexpected("cannot register the page message handler `" + name + "`");
    }
    handler_registered_ = true;
    policy_connection_ = connect_signal(view, "decide-policy", &on_decide_policy, this);
    load_connection_ = connect_signal(view, "load-changed", &on_load_changed, this);

    // A document committed without a main-resource response (about:blank)
    // gets these.
    install_fresh_scripts();
    current_key_ = installed_key_;
    return {};
}

void PageChannel::detach() {
    policy_connection_.disconnect();
    load_connection_.disconnect();
    message_connection_.disconnect();
    if (handler_registered_) {
        std::string name(kBridgeHandlerName);
        webkit_user_content_manager_unregister_script_message_handler(manager_.get(), name.c_str());
        handler_registered_ = false;
    }
    manager_.reset();
    view_.reset();
}

void PageChannel::install_fresh_scripts() {
    std::string key = fresh_key();
    std::vector<std::string> scripts = page_scripts_(key);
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
    installed_key_ = std::move(key);
}

std::string PageChannel::sender_url() const {
    const char* reported = webkit_web_view_get_uri(view_.get());
    // Same-document navigations (history.pushState, fragments) change the
    // reported URL within the committed origin.
    if (provisional_ || reported == nullptr || committed_url_ == reported) return committed_url_;
    return same_origin(reported, committed_url_) ? std::string(reported) : committed_url_;
}

gboolean PageChannel::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    auto& channel = *static_cast<PageChannel*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
        webkit_response_policy_decision_is_main_frame_main_resource(
            WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        channel.loop_.guard([&] { channel.install_fresh_scripts(); });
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
            channel.current_key_ = channel.installed_key_;
            const char* uri = webkit_web_view_get_uri(view);
            channel.committed_url_ = uri != nullptr ? uri : "";
            break;
        }
        case WEBKIT_LOAD_FINISHED:  // also after a failed provisional load
            channel.provisional_ = false;
            break;
        case WEBKIT_LOAD_REDIRECTED:
            break;
    }
}

gboolean PageChannel::on_message(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<PageChannel*>(self)->deliver(value, reply);
    // Handled here in every case; a reply left unanswered becomes the
    // web view's automatic `undefined`.
    return TRUE;
}

void PageChannel::deliver(JSCValue* value, WebKitScriptMessageReply* reply) {
    if (!jsc_value_is_string(value)) return;
    std::shared_ptr<WebViewWindow> window = owner_.lock();
    if (!window) return;
    loop_.guard([&] {
        // As bytes: the text may hold NUL characters.
        GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        PageMessage message{
            .window = std::move(window),
            .page_url = sender_url(),
            .text = std::string(data != nullptr ? data : "", size),
            .expected_key = current_key_,
        };
        auto sink =
            std::make_shared<ScriptReplySink>(reply, jsc_value_get_context(value), main_thread_);
        on_message_(std::move(message), std::move(sink));
    });
}

}  // namespace kt::shell::gtk
