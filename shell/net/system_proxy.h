#pragma once

// The proxy that the system's settings name for one request URL.  On
// Linux it is GIO's default proxy resolver (posix/system_proxy.cpp): the
// desktop's proxy settings where the desktop has them (GNOME), else,
// through libproxy, the environment variables http_proxy, https_proxy
// (an HTTPS URL falls back to http_proxy) and no_proxy, in lower or upper
// case.  On Windows (windows/system_proxy.cpp) it is the environment
// (proxy_settings.h), else the current user's Internet Settings.
//
// Asked for every request, on the thread that sends it; the answer may
// take as long as the system takes (there is no time limit).

#include <expected>
#include <string>

#include "shell/net/proxy_settings.h"

namespace kt::shell {

// The error is the system's description of why it could not answer.
std::expected<ProxyChoice, std::string> system_proxy_for(const std::string& url);

}  // namespace kt::shell
