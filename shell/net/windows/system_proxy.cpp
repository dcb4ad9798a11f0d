// The environment's proxy variables first; without them the current user's
// Internet Settings: ProxyEnable, ProxyServer ("host:port" for every
// scheme, or "http=host:port;https=host:port;socks=host:port") and
// ProxyOverride (hosts reached directly, ";" between them).

#include <windows.h>

#include <vector>

#include "shell/net/system_proxy.h"
#include "shell/support/windows/wide_text.h"

namespace kt::shell {
namespace {

// Read under HKEY_CURRENT_USER, so these are the current user's settings.
constexpr const wchar_t* kInternetSettings =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// None when the value is missing or is not a DWORD.
std::optional<DWORD> read_number(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_DWORD, nullptr,
                       &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

std::string read_text(const wchar_t* name) {
    // A first call without a buffer asks only for the size in bytes.
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr, nullptr,
                       &size) != ERROR_SUCCESS ||
        size == 0) {
        return std::string();
    }
    // Bytes to wchar_t elements plus one: 20 bytes give 11 elements, and the zero-filled extra
    // element ends the text even past the reported bytes.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
    if (::RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr,
                       buffer.data(), &size) != ERROR_SUCCESS) {
        return std::string();
    }
    return utf8_from_wide(buffer.data());
}

// Trims spaces only, not tabs, and drops empty parts: "a; ;b;" gives "a" and "b". The parts are
// views into `text`.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        std::size_t end = text.find(separator);
        std::string_view part = text.substr(0, end);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

std::string with_scheme(std::string_view scheme, std::string_view server) {
    if (server.find("://") != std::string_view::npos) return std::string(server);
    return std::string(scheme) + "://" + std::string(server);
}

// The proxy of ProxyServer for a request of `scheme`.
std::string server_for(std::string_view server, std::string_view scheme) {
    if (server.find('=') == std::string_view::npos) return with_scheme("http", server);
    std::string socks;
    for (std::string_view entry : split(server, ';')) {
        std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view kind = entry.substr(0, equals);
        std::string_view address = entry.substr(equals + 1);
        if (kind == scheme) return with_scheme("http", address);
        // A later socks entry replaces an earlier one.
        if (kind == "socks") socks = with_scheme("socks4", address);
    }
    // Empty (a direct connection) when neither the scheme nor socks is listed.
    return socks;
}

// ProxyOverride in libcurl's form: "*.example.com" becomes ".example.com";
// "<local>" (names without a dot) and other wildcards have no such form and
// are left out.
std::string no_proxy_of(std::string_view overrides) {
    std::string hosts;
    for (std::string_view entry : split(overrides, ';')) {
        // "*.example.com" becomes ".example.com"; a bare "*" still holds a '*' and is left out
        // below.
        if (entry.starts_with("*.")) entry.remove_prefix(1);
        if (entry == "<local>" || entry.find('*') != std::string_view::npos) continue;
        // libcurl's NOPROXY takes the hosts separated by commas.
        if (!hosts.empty()) hosts += ',';
        hosts += entry;
    }
    return hosts;
}

}  // namespace

std::expected<ProxyChoice, std::string> system_proxy_for(const std::string& url) {
    // The text before the first ':', e.g. "https"; without a ':' the whole URL.
    std::string_view scheme = std::string_view(url).substr(0, url.find(':'));
    ProxyChoice choice = choose_proxy(scheme);
    // A proxy from the environment wins, returned with the environment's NO_PROXY.
    if (!choice.proxy.empty()) return choice;
    // A missing or zero ProxyEnable keeps the environment's answer: no proxy, with its NO_PROXY.
    if (read_number(L"ProxyEnable").value_or(0) == 0) return choice;
    choice.proxy = server_for(read_text(L"ProxyServer"), scheme);
    // Replaces the environment's NO_PROXY whenever the registry's proxy is used.
    choice.no_proxy = no_proxy_of(read_text(L"ProxyOverride"));
    return choice;
}

}  // namespace kt::shell
