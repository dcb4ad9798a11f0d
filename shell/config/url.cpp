/*
 * Parses and resolves URLs with curl's URL API and keeps the parts the shell compares: the full
 * text, the scheme, the path, a lower-cased host and a port. parse and join each build a fresh
 * curl handle and feed it text. join first gives it the base's own text, then the reference, which
 * curl resolves against that base. Both read the result out through from_handle. Every failure
 * comes back as curl's description of its error code.
 */
#include "shell/config/url.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>

namespace kt::shell {
namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};

// Any scheme is accepted, so that the page address may name one that curl
// does not speak; the scheme must be given, the text is absolute.
constexpr unsigned int kParseFlags = CURLU_NON_SUPPORT_SCHEME;

// Copies the part curl hands out into a std::string and frees curl's buffer through the owning
// pointer. A part curl cannot give comes back as its error code.
std::expected<std::string, CURLUcode> get_part(CURLU* h, CURLUPart part, unsigned int flags) {
    char* raw = nullptr;
    CURLUcode rc = curl_url_get(h, part, &raw, flags);
    if (rc != CURLUE_OK) return std::unexpected(rc);
    std::unique_ptr<char, CurlStringDeleter> owned(raw);
    return std::string(raw);
}

std::string describe(CURLUcode rc) {
    return curl_url_strerror(rc);
}

// The parser reads C strings: a NUL would silently cut the text short, so
// a text that holds one is refused before it gets there.
bool holds_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

}  // namespace

// The full text and the scheme are required. A missing path leaves an empty string, and a missing
// host or port leaves that member as the default Url set it.
std::expected<Url, std::string> Url::from_handle(void* handle) {
    auto* h = static_cast<CURLU*>(handle);
    Url url;
    auto text = get_part(h, CURLUPART_URL, 0);
    auto scheme = get_part(h, CURLUPART_SCHEME, 0);
    auto path = get_part(h, CURLUPART_PATH, 0);
    if (!text) return std::unexpected(describe(text.error()));
    if (!scheme) return std::unexpected(describe(scheme.error()));
    url.text_ = std::move(*text);
    url.scheme_ = std::move(*scheme);
    url.path_ = path ? std::move(*path) : std::string();
    if (auto host = get_part(h, CURLUPART_HOST, 0)) {
        url.host_ = std::move(*host);
        for (char& c : url.host_) {
            // Lower-casing is ASCII only, so same_origin treats "Example.COM" and "example.com" as
            // the same host.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (auto port = get_part(h, CURLUPART_PORT, CURLU_DEFAULT_PORT)) {
        unsigned value = 0;
        // A port text that from_chars cannot read leaves value at 0.
        std::from_chars(port->data(), port->data() + port->size(), value);
        url.port_ = static_cast<std::uint16_t>(value);
    }
    return url;
}

std::expected<Url, std::string> Url::parse(std::string_view text) {
    if (holds_nul(text)) return std::unexpected(describe(CURLUE_MALFORMED_INPUT));
    UrlHandle h(curl_url());
    std::string owned(text);
    CURLUcode rc = curl_url_set(h.get(), CURLUPART_URL, owned.c_str(), kParseFlags);
    if (rc != CURLUE_OK) return std::unexpected(describe(rc));
    return from_handle(h.get());
}

std::expected<Url, std::string> Url::join(std::string_view reference) const {
    if (holds_nul(reference)) return std::unexpected(describe(CURLUE_MALFORMED_INPUT));
    UrlHandle h(curl_url());
    CURLUcode rc = curl_url_set(h.get(), CURLUPART_URL, text_.c_str(), kParseFlags);
    if (rc == CURLUE_OK) {
        std::string owned(reference);
        rc = curl_url_set(h.get(), CURLUPART_URL, owned.c_str(), kParseFlags);
    }
    if (rc != CURLUE_OK) return std::unexpected(describe(rc));
    return from_handle(h.get());
}

// Scheme, host and port must all match; the path and the rest of the text play no part.
bool Url::same_origin(const Url& other) const noexcept {
    return scheme_ == other.scheme_ && host_ == other.host_ && port_ == other.port_;
}

}  // namespace kt::shell
