#pragma once

// A proxy as the system names it, a URI such as "http://host:port",
// "socks5://host:port" or "direct://", in the form that libcurl takes.

#include <optional>
#include <string>
#include <string_view>

namespace kt::shell {

// The empty text for "direct://" (no proxy); none for a kind of proxy that
// libcurl does not speak.  A SOCKS5 proxy is given the host names to
// resolve, as the system's own clients do.
std::optional<std::string> curl_proxy_of(std::string_view uri);

}  // namespace kt::shell
