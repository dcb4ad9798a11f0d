/*
 * Turns a proxy URI as the system names it into libcurl's proxy text. It splits the URI at the
 * first "://", matches the scheme case-insensitively against a fixed table, and rebuilds the text
 * with libcurl's scheme name and the rest unchanged.
 */
#include "shell/net/proxy_uri.h"

#include <array>

namespace kt::shell {
namespace {

struct ProxyKind {
    std::string_view scheme;       // as the system names it
    std::string_view curl_scheme;  // as libcurl takes it
};

// socks5 becomes socks5h, so libcurl passes host names to the proxy to resolve.
constexpr std::array<ProxyKind, 5> kProxyKinds{{
    {"http", "http"},
    {"https", "https"},
    {"socks4", "socks4"},
    {"socks4a", "socks4a"},
    {"socks5", "socks5h"},
}};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // ASCII only: 'A' (65) + 32 gives 'a' (97); every other byte is compared as it is.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> curl_proxy_of(std::string_view uri) {
    std::size_t separator = uri.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    std::string_view scheme = uri.substr(0, separator);
    std::string_view rest = uri.substr(separator + 3);
    if (equals_ignoring_case(scheme, "direct")) return std::string();
    if (rest.empty()) return std::nullopt;
    for (const ProxyKind& kind : kProxyKinds) {
        if (equals_ignoring_case(scheme, kind.scheme)) {
            return std::string(kind.curl_scheme) + "://" + std::string(rest);
        }
    }
    return std::nullopt;
}

}  // namespace kt::shell
