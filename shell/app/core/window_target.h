#pragma once

// The window that a window or web-view command answers for: the one that
// its `label` argument names, or else the calling window.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "shell/app/command_registry.h"
#include "shell/platform/web_view_window.h"

namespace kt::shell {

// The argument record of a command that answers for one window.
struct TargetArguments {
    std::optional<std::string> label;
    static constexpr auto fields() { return std::tuple{field("label", &TargetArguments::label)}; }
};

// By window label; "there is no window labelled `<label>`" when no open
// window has it.
std::expected<std::shared_ptr<WebViewWindow>, std::string> target_window(
    CommandContext& call, const std::optional<std::string>& label);

// The same by web-view label; "there is no web view labelled `<label>`".
std::expected<std::shared_ptr<WebViewWindow>, std::string> target_webview(
    CommandContext& call, const std::optional<std::string>& label);

}  // namespace kt::shell
