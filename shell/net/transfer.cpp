#include "shell/net/transfer.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "shell/net/system_proxy.h"

namespace kt::shell::detail {
namespace {

// libcurl has no setting without a connect time-out (zero means its
// default of 300 seconds), so a century stands for none; where a long has
// 32 bits (Windows), the longest it holds, about 24 days.
constexpr long kNoConnectTimeoutMs = static_cast<long>(std::min<long long>(
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::years(100)).count(),
    std::numeric_limits<long>::max()));
constexpr long kIdleConnectionSeconds = 90;
// Bytes received per read from the connection; large reads keep the cost
// per byte of a big body low.
constexpr long kReceiveBufferBytes = 512 * 1024;
// How long one wait for the sockets lasts before the loop looks again for
// a cancellation; not a time-out, the wait simply starts over.
constexpr int kPollMillis = 1000;

bool has_header(const HttpHeaders& headers, std::string_view name) {
    for (const HttpHeader& h : headers) {
        if (header_name_equals(h.name, name)) return true;
    }
    return false;
}

}  // namespace

Transfer::Transfer(std::shared_ptr<ClientState> client, std::string url)
    : client_(std::move(client)), url_(std::move(url)) {}

Transfer::~Transfer() {
    if (added_) curl_multi_remove_handle(client_->multi.get(), easy_.get());
    easy_.reset();
}

std::expected<std::unique_ptr<Transfer>, HttpError> Transfer::start(
    std::shared_ptr<ClientState> client, const HttpRequest& request, const Url& url) {
    // The system's proxy for this URL; when the system cannot say, the
    // request is not sent at all rather than sent past its proxy.
    auto proxy = system_proxy_for(url.str());
    if (!proxy) return std::unexpected(HttpError{HttpErrorKind::request, url.str()});
    std::unique_ptr<Transfer> transfer(new Transfer(std::move(client), url.str()));
    HttpError refused{HttpErrorKind::builder, url.str()};
    transfer->easy_.reset(curl_easy_init());
    if (!transfer->easy_ || !transfer->configure(request, *proxy)) return std::unexpected(refused);
    if (curl_multi_add_handle(transfer->client_->multi.get(), transfer->easy_.get()) != CURLM_OK) {
        return std::unexpected(refused);
    }
    transfer->added_ = true;
    return transfer;
}

bool Transfer::configure(const HttpRequest& request, const ProxyChoice& proxy) {
    CURL* e = easy_.get();
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
    };

    set(CURLOPT_URL, url_.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    // Redirects are followed by the client, one transfer per hop.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    set(CURLOPT_CONNECTTIMEOUT_MS, kNoConnectTimeoutMs);
    set(CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
    // The body is kept as it arrives: nothing asked for, nothing undone.
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // A transfer pauses between its head and its body; HTTP/1.1 pauses
    // plainly, without the stream windows of HTTP/2 to resume.
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));

    // Only the built-in roots: no certificate file or folder of the system.
    curl_blob roots{const_cast<char*>(client_->root_certificates.data()),
                    client_->root_certificates.size(), CURL_BLOB_NOCOPY};
    set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    set(CURLOPT_CAINFO_BLOB, &roots);
    set(CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
    set(CURLOPT_PROXY_CAINFO_BLOB, &roots);

    // The proxy is always given explicitly (the empty text: none), and so
    // are the hosts reached directly, so libcurl's own reading of the
    // environment never applies.
    set(CURLOPT_PROXY, proxy.proxy.c_str());
    set(CURLOPT_NOPROXY, proxy.no_proxy.c_str());

    bool has_body = request.body.has_value();
    if (has_body) request_body_ = *request.body;
    if (request.method == "GET" && !has_body) {
        set(CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
        has_body = false;
    } else {
        if (request.method == "POST") {
            set(CURLOPT_POST, 1L);
        } else {
            set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        if (has_body || request.method == "POST") {
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_body_.size()));
            set(CURLOPT_POSTFIELDS,
                request_body_.empty() ? "" : reinterpret_cast<const char*>(request_body_.data()));
            has_body = true;
        }
    }

    auto add = [&](const std::string& line) {
        ok = ok && curl::append(request_headers_, line.c_str());
    };
    if (!has_header(request.headers, "Accept")) add("Accept: */*");
    for (const HttpHeader& h : request.headers) {
        // "Name:" would remove the header; "Name;" sends it empty.
        add(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
    }
    // libcurl's own additions for a body: a form content type, and a wait
    // for "100 Continue" before large bodies.
    if (has_body && !has_header(request.headers, "Content-Type")) add("Content-Type:");
    if (!has_header(request.headers, "Expect")) add("Expect:");
    set(CURLOPT_HTTPHEADER, request_headers_.get());
    return ok;
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    std::size_t length = size * count;
    if (!transfer->head_complete_) {
        // A head that never ends fails the request (a short count aborts
        // the transfer) instead of growing for ever.
        if (length > kMaxHeadBytes - transfer->head_bytes_) return 0;
        transfer->head_bytes_ += length;
    }
    transfer->take_header_line(std::string_view(data, length));
    return length;
}

void Transfer::take_header_line(std::string_view raw) {
    if (head_complete_) return;  // trailers after a chunked body
    std::string_view line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) {
        long code = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
        // An interim response: the real head follows.
        if (code >= 100 && code < 200) return;
        status_ = code;
        head_complete_ = true;
        return;
    }
    if (line.starts_with("HTTP/")) {
        response_headers_.clear();  // the status line of a new response
        return;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !response_headers_.empty()) {
        response_headers_.back().value += ' ';
        response_headers_.back().value += trim(line);
        return;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    response_headers_.push_back(
        {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    if (transfer->sink_ == nullptr || !transfer->sink_->wants_more()) {
        // libcurl keeps these bytes and hands them over again on resumption.
        transfer->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    std::size_t length = size * count;
    transfer->sink_->append({reinterpret_cast<const std::uint8_t*>(data), length});
    return length;
}

void Transfer::collect_finished() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(client_->multi.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner == nullptr) continue;
        auto* transfer = static_cast<Transfer*>(owner);
        transfer->finished_ = true;
        transfer->result_ = message->data.result;
    }
}

template <class Reached>
Transfer::Drive Transfer::drive(Reached reached) {
    CURLM* multi = client_->multi.get();
    while (!reached()) {
        if (client_->is_canceled()) return Drive::canceled;
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) return Drive::failed;
        collect_finished();
        if (reached()) break;
        if (client_->is_canceled()) return Drive::canceled;
        if (curl_multi_poll(multi, nullptr, 0, kPollMillis, nullptr) != CURLM_OK) {
            return Drive::failed;
        }
    }
    return Drive::reached;
}

std::expected<HttpResponseHead, HttpError> Transfer::wait_head() {
    Drive outcome = drive([this] { return head_complete_ || finished_; });
    if (outcome == Drive::canceled)
        return std::unexpected(HttpError{HttpErrorKind::canceled, url_});
    if (outcome == Drive::failed || !head_complete_) {
        return std::unexpected(HttpError{HttpErrorKind::request, url_});
    }
    HttpResponseHead head;
    head.status = static_cast<std::uint16_t>(status_);
    head.content_length = announced_content_length(response_headers_);
    head.headers = std::move(response_headers_);
    head.url = url_;
    return head;
}

std::expected<bool, HttpError> Transfer::body_outcome() const {
    if (result_ == CURLE_OK) return true;
    HttpErrorKind kind =
        result_ == CURLE_BAD_CONTENT_ENCODING ? HttpErrorKind::decode : HttpErrorKind::body;
    return std::unexpected(HttpError{kind, url_});
}

std::expected<bool, HttpError> Transfer::read_body(HttpBodySink& sink) {
    if (finished_) return body_outcome();
    sink_ = &sink;
    Drive outcome = Drive::reached;
    if (paused_) {
        paused_ = false;
        // Hands over the bytes held back while paused, before anything new.
        if (curl_easy_pause(easy_.get(), CURLPAUSE_CONT) != CURLE_OK) outcome = Drive::failed;
    }
    if (outcome == Drive::reached) outcome = drive([this] { return finished_ || paused_; });
    sink_ = nullptr;
    if (outcome == Drive::canceled)
        return std::unexpected(HttpError{HttpErrorKind::canceled, url_});
    if (outcome == Drive::failed) return std::unexpected(HttpError{HttpErrorKind::body, url_});
    if (finished_) return body_outcome();
    return false;
}

}  // namespace kt::shell::detail
