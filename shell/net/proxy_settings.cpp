/*
 * Picks a request's proxy from environment variables read through a replaceable lookup.
 * choose_proxy tries the variables for the URL's scheme, then ALL_PROXY, then reads NO_PROXY on
 * its own; first_set applies the lower-before-upper precedence and treats empty values as unset.
 */
#include "shell/net/proxy_settings.h"

#include <cstdlib>
#include <initializer_list>

namespace kt::shell {
namespace {

std::optional<std::string> first_set(const EnvironmentLookup& environment,
                                     std::initializer_list<std::string_view> names) {
    // The order of `names` is the precedence: the first name with a non-empty value wins.
    for (std::string_view name : names) {
        auto value = environment(name);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

ProxyChoice choose_proxy(std::string_view scheme, const EnvironmentLookup& environment) {
    ProxyChoice choice;
    std::optional<std::string> proxy;
    if (scheme == "https") {
        proxy = first_set(environment, {"https_proxy", "HTTPS_PROXY"});
    } else if (scheme == "http") {
        // Only presence counts here: REQUEST_METHOD set to the empty text still marks a CGI
        // program.
        bool cgi = environment("REQUEST_METHOD").has_value();
        proxy = cgi ? first_set(environment, {"http_proxy"})
                    : first_set(environment, {"http_proxy", "HTTP_PROXY"});
    }
    // A scheme other than "http" or "https" comes straight here.
    if (!proxy) proxy = first_set(environment, {"all_proxy", "ALL_PROXY"});
    if (proxy) choice.proxy = std::move(*proxy);
    // Read whatever the outcome, so a direct connection still carries NO_PROXY.
    choice.no_proxy = first_set(environment, {"no_proxy", "NO_PROXY"}).value_or("");
    return choice;
}

}  // namespace kt::shell
