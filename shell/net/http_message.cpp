/*
 * Checks and reads HTTP message parts as ASCII text: header names compared without case, token
 * rules for methods and header names, trimming of optional white space, and the body length a
 * response head announces. Request checks use the token and framing tests. Response heads use the
 * name lookup and the length parse.
 */
#include "shell/net/http_message.h"

#include <charconv>

namespace kt::shell {
namespace {

// Folds only ASCII letters, so unlike std::tolower the result never depends on the locale.
char lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_token_char(char c) noexcept {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

bool is_token(std::string_view text) noexcept {
    if (text.empty()) return false;
    for (char c : text) {
        if (!is_token_char(c)) return false;
    }
    return true;
}

// from_chars takes no sign or space and must use up the whole trimmed text, so "12a" and "-1" give
// none. A value past 64 bits also gives none.
std::optional<std::uint64_t> parse_decimal(std::string_view text) noexcept {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string_view trim(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool header_name_equals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::string_view> HttpResponseHead::header(std::string_view name) const {
    for (const HttpHeader& h : headers) {
        if (header_name_equals(h.name, name)) return h.value;
    }
    return std::nullopt;
}

bool is_valid_method(std::string_view method) noexcept {
    return is_token(method);
}

bool is_framing_header(std::string_view name) noexcept {
    constexpr std::string_view kFraming[] = {"Content-Length", "Transfer-Encoding", "Host",
                                             "Connection"};
    for (std::string_view framing : kFraming) {
        if (header_name_equals(name, framing)) return true;
    }
    return false;
}

bool is_valid_header(const HttpHeader& header) noexcept {
    if (!is_token(header.name) || is_framing_header(header.name)) return false;
    for (char c : header.value) {
        // A CR or LF would end the header line early and begin another. A NUL is refused as well.
        if (c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

// Any Transfer-Encoding header, whatever its value, makes the length unknown. Otherwise every
// comma-separated item across all Content-Length headers must parse and agree. "5, 5" gives 5,
// while "5, 6" or "5," gives none.
std::optional<std::uint64_t> announced_content_length(const HttpHeaders& headers) {
    std::optional<std::uint64_t> length;
    for (const HttpHeader& h : headers) {
        if (header_name_equals(h.name, "Transfer-Encoding")) return std::nullopt;
    }
    for (const HttpHeader& h : headers) {
        if (!header_name_equals(h.name, "Content-Length")) continue;
        std::string_view rest = h.value;
        while (true) {
            std::size_t comma = rest.find(',');
            auto value = parse_decimal(rest.substr(0, comma));
            if (!value || (length && *length != *value)) return std::nullopt;
            length = value;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return length;
}

}  // namespace kt::shell
