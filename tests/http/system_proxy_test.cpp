// The system's proxy for each request: the kinds of proxy URI the system
// names, and, end to end over loopback, the client sending through the
// proxy that GIO's resolver takes from the environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/net/http_client.h"
#include "shell/net/proxy_uri.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scripted_http_server.h"

namespace kt::shell {
namespace {

using test::ScriptedHttpServer;
using test::ScriptedResponse;

TEST(ProxyUri, TheKindsLibcurlSpeaksAndDirect) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"direct://", ""},
        {"http://proxy.example:3128", "http://proxy.example:3128"},
        {"HTTP://proxy.example:3128", "http://proxy.example:3128"},
        {"https://proxy.example:443", "https://proxy.example:443"},
        {"http://user:secret@proxy.example:8080", "http://user:secret@proxy.example:8080"},
        // The proxy resolves the names for SOCKS5, as for the system's clients.
        {"socks5://127.0.0.1:1080", "socks5h://127.0.0.1:1080"},
        {"socks4a://s:1", "socks4a://s:1"},
        {"socks4://s:1", "socks4://s:1"},
        {"ftp://proxy.example:21", std::nullopt},
        {"http://", std::nullopt},
        {"proxy.example:3128", std::nullopt},
    };
    for (const auto& [uri, expected] : cases) EXPECT_EQ(curl_proxy_of(uri), expected) << uri;
}

// The variables that make the resolver take a desktop's settings instead
// of the environment.
void leave_the_desktop() {
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "KDE_FULL_SESSION", "KDE_SESSION_VERSION"}) {
        ::unsetenv(name);
    }
}

std::string check(bool holds, const std::string& what) {
    return holds ? std::string() : what + "\n";
}

// Proxies come from the environment, the upper-case HTTP_PROXY included,
// and NO_PROXY names the hosts reached directly.  GIO keeps its resolver
// for the process's life, so this runs in a process of its own with the
// environment set before the first request.
TEST(SystemProxy, RequestsGoThroughTheEnvironmentsProxyUnlessTheHostIsExempt) {
    test::expect_in_fresh_process([] {
        ScriptedHttpServer proxy;
        proxy.on("/via-proxy", ScriptedResponse::ok("proxied"));
        ScriptedHttpServer origin;
        origin.on("/direct", ScriptedResponse::ok("direct"));
        test::clear_proxy_environment();
        leave_the_desktop();
        ::setenv("HTTP_PROXY", proxy.url("").c_str(), 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);

        auto client = HttpClient::create();
        if (!client) return std::string("no client");
        std::string wrong;
        auto proxied = client->send(HttpRequest::get("http://kestrin.invalid/via-proxy"));
        wrong += check(proxied && proxied->status() == 200, "the proxied request failed");
        wrong += check(proxy.requests().size() == 1, "the proxy did not see one request");
        if (!proxy.requests().empty()) {
            wrong += check(proxy.requests()[0].target == "http://kestrin.invalid/via-proxy",
                           "the proxy saw " + proxy.requests()[0].target);
        }

        auto direct = client->send(HttpRequest::get(origin.url("/direct")));
        wrong += check(direct && direct->status() == 200, "the direct request failed");
        wrong += check(origin.requests().size() == 1, "the origin did not see the request");
        wrong += check(proxy.requests().size() == 1, "the exempt host went through the proxy");
        return wrong;
    });
}

}  // namespace
}  // namespace kt::shell
