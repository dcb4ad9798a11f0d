#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/config/app_configuration.h"

namespace kt::shell {

inline constexpr const char* kFixedWebViewRuntimeVariable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// For a fixed web-view run time shipped with the program: points the web
// view at it through the process environment, as the resource folder
// joined with the configured path.  Does nothing for the installer modes,
// or when the resource folder cannot be found.  Returns the folder set.
std::optional<std::string> apply_fixed_webview_runtime(
    const BundleSettings& bundle,
    const std::function<std::optional<std::string>()>& resource_folder);

}  // namespace kt::shell
