#include "shell/gtk/scheme_reply_sink.h"

#include <libsoup/soup.h>

#include "shell/gtk/shell_scheme_handler.h"

namespace kt::shell::gtk {
namespace {

// The bytes given up to GLib without a copy: the GBytes owns them.
template <class Container>
GBytesPtr bytes_of(Container&& content) {
    auto* owned = new Container(std::move(content));
    return GBytesPtr(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer data) { delete static_cast<Container*>(data); },
        owned));
}

void finish_with(WebKitURISchemeRequest* request, GBytesPtr body, const char* content_type) {
    const auto size = static_cast<gint64>(g_bytes_get_size(body.get()));
    GObjectPtr<GInputStream> stream =
        adopt_object(g_memory_input_stream_new_from_bytes(body.get()));
    GObjectPtr<WebKitURISchemeResponse> response =
        adopt_object(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type);
    // The page's origin is another than the scheme's; the call's key, not
    // the origin, is what admits it.  The headers given here replace the
    // response's own, the content type among them.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_set_content_type(headers, content_type, nullptr);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

SchemeReplySink::SchemeReplySink(WebKitURISchemeRequest* request,
                                 std::shared_ptr<MainLoopExecutor::Queue> main_thread)
    : request_(retain_object(request))
    , main_thread_(std::move(main_thread))
    , main_thread_id_(std::this_thread::get_id()) {}

SchemeReplySink::~SchemeReplySink() {
    if (!request_) return;
    if (std::this_thread::get_id() == main_thread_id_) {
        answer_not_found(request_.get());
        return;
    }
    WebKitURISchemeRequest* request = request_.release();
    bool posted = main_thread_->push([request] {
        answer_not_found(request);
        g_object_unref(request);
    });
    // Not posted: the back end has ended, and leaking is the only safe
    // choice on this thread.
    static_cast<void>(posted);
}

void SchemeReplySink::send(std::string reply_text) {
    if (!request_) return;
    finish_with(request_.get(), bytes_of(std::move(reply_text)), "application/json");
    request_.reset();
}

void SchemeReplySink::send_bytes(std::vector<std::uint8_t> bytes) {
    if (!request_) return;
    finish_with(request_.get(), bytes_of(std::move(bytes)), "application/octet-stream");
    request_.reset();
}

}  // namespace kt::shell::gtk
