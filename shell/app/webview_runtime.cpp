#include "shell/app/webview_runtime.h"

#include <cstdlib>
#include <filesystem>

namespace kt::shell {

std::optional<std::string> apply_fixed_webview_runtime(
    const BundleSettings& bundle,
    const std::function<std::optional<std::string>()>& resource_folder) {
    const auto* fixed = std::get_if<FixedWebViewRuntime>(&bundle.webview_install_mode);
    if (fixed == nullptr) return std::nullopt;
    std::optional<std::string> folder = resource_folder();
    if (!folder) return std::nullopt;
    std::string path = (std::filesystem::path(*folder) / fixed->path).string();
    ::setenv(kFixedWebViewRuntimeVariable, path.c_str(), 1);
    return path;
}

std::optional<std::string> executable_folder() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return exe.parent_path().string();
}

}  // namespace kt::shell
