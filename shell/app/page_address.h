#pragma once

#include <expected>
#include <string>

#include "shell/config/app_configuration.h"

namespace kt::shell {

// Where the application's own pages come from: the page location, or in a
// development build the development location.
std::expected<Url, std::string> app_page_base(const BuildSettings& build, bool development_build);

// The URL a window's web view is pointed at: an app path resolved against
// the page base, or the window's own full URL.
std::expected<Url, std::string> window_page_url(const WindowConfiguration& window,
                                                const BuildSettings& build, bool development_build);

}  // namespace kt::shell
