#include <gio/gio.h>

#include <memory>

#include "shell/net/proxy_uri.h"
#include "shell/net/system_proxy.h"

namespace kt::shell {
namespace {

struct StrvFree {
    void operator()(gchar** strv) const { g_strfreev(strv); }
};

}  // namespace

std::expected<ProxyChoice, std::string> system_proxy_for(const std::string& url) {
    // GIO owns the default resolver and keeps it for the process's life.
    GProxyResolver* resolver = g_proxy_resolver_get_default();
    GError* error = nullptr;
    std::unique_ptr<gchar*, StrvFree> proxies(
        g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &error));
    if (!proxies) {
        std::string message =
            error != nullptr ? error->message : "the proxy resolver gave no answer";
        g_clear_error(&error);
        return std::unexpected(std::move(message));
    }
    // In the order of preference; libcurl takes one, the first it speaks.
    for (gchar** proxy = proxies.get(); *proxy != nullptr; ++proxy) {
        if (auto curl_proxy = curl_proxy_of(*proxy)) return ProxyChoice{std::move(*curl_proxy), ""};
    }
    return std::unexpected("the system names no proxy that this client speaks for " + url);
}

}  // namespace kt::shell
