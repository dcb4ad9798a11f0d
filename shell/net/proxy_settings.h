#pragma once

// The proxy for a request, from the environment variables that name one:
// HTTP_PROXY or HTTPS_PROXY for the URL's scheme, else ALL_PROXY, each in
// lower or upper case (the lower-case name wins when both are set), and
// NO_PROXY for the hosts that are reached directly.  Windows reads these
// before the user's Internet Settings (windows/system_proxy.cpp); on Linux
// GIO's proxy resolver reads the environment itself (system_proxy.h).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kt::shell {

struct ProxyChoice {
    std::string proxy;     // empty: connect directly
    std::string no_proxy;  // hosts (domains, addresses, CIDR ranges, "*") reached directly

    friend bool operator==(const ProxyChoice&, const ProxyChoice&) = default;
};

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
std::optional<std::string> process_environment(std::string_view name);

// `scheme` is "http" or "https".  Empty values count as unset.  The
// upper-case HTTP_PROXY is not taken while REQUEST_METHOD is set: a CGI
// program receives a request's "Proxy" header as HTTP_PROXY, so there it is
// not the user's setting.
ProxyChoice choose_proxy(std::string_view scheme,
                         const EnvironmentLookup& environment = process_environment);

}  // namespace kt::shell
