/*
 * Points the web view at a fixed run time shipped with the program by setting an environment
 * variable to the resource folder joined with the configured path.
 */
#include "shell/app/webview_runtime.h"

#include "shell/support/environment.h"
#include "shell/support/utf8_path.h"

namespace kt::shell {

std::optional<std::string> apply_fixed_webview_runtime(
    const BundleSettings& bundle,
    const std::function<std::optional<std::string>()>& resource_folder) {
    const auto* fixed = std::get_if<FixedWebViewRuntime>(&bundle.webview_install_mode);
    if (fixed == nullptr) return std::nullopt;
    // The resource folder is only looked up in the fixed mode, after the mode check.
    std::optional<std::string> folder = resource_folder();
    if (!folder) return std::nullopt;
    std::string path = utf8_of(path_from_utf8(*folder) / path_from_utf8(fixed->path));
    set_environment_variable(kFixedWebViewRuntimeVariable, path);
    return path;
}

}  // namespace kt::shell
