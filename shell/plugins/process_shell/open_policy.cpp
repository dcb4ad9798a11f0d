/*
 * Compiles the shell plugin's "open" setting into an RE2 expression once; a null expression means
 * opening is off. check then refuses every target while the expression is null. Otherwise it
 * refuses texts holding a NUL byte and texts in which a search with the expression finds no match.
 */
#include "shell/plugins/process_shell/open_policy.h"

#include <re2/re2.h>

namespace kt::shell {
namespace {

// A scheme, then at least one character and no white space.
constexpr std::string_view kDefaultExpression = "^(?:https?://|mailto:|tel:)[^\\s]+$";

}  // namespace

// The special members are defaulted here, where RE2 is complete, since the unique_ptr needs its
// full type to be destroyed.
OpenPolicy::OpenPolicy() = default;
OpenPolicy::OpenPolicy(OpenPolicy&&) noexcept = default;
OpenPolicy& OpenPolicy::operator=(OpenPolicy&&) noexcept = default;
OpenPolicy::~OpenPolicy() = default;

std::expected<OpenPolicy, std::string> OpenPolicy::from_setting(const Json& open_setting) {
    OpenPolicy policy;
    std::string expression;
    // Null and false return the default policy, whose expression is null.
    if (open_setting.is_null() || (open_setting.is_boolean() && !open_setting.get<bool>())) {
        return policy;
    }
    if (open_setting.is_boolean()) {
        expression = kDefaultExpression;
    } else if (open_setting.is_string()) {
        // The anchors make the search match the whole text: "tel:.*" becomes "^tel:.*$". Without
        // them, PartialMatch would admit any text that merely contains a match.
        expression = "^" + open_setting.get<std::string>() + "$";
    } else {
        return std::unexpected(
            "the shell plugin's setting `open` must be a boolean or a text, not " +
            open_setting.dump());
    }
    RE2::Options options;
    // A bad expression is reported through error() in the returned message instead of being
    // logged.
    options.set_log_errors(false);
    // The expression is held by pointer so that the policy can be moved.
    auto compiled = std::make_unique<re2::RE2>(expression, options);
    if (!compiled->ok()) {
        return std::unexpected(
            "the shell plugin's setting `open` is not a valid regular "
            "expression: " +
            compiled->error());
    }
    policy.expression_ = std::move(compiled);
    return policy;
}

std::expected<void, std::string> OpenPolicy::check(std::string_view target) const {
    if (!expression_) {
        return std::unexpected(
            std::string("opening paths and URLs is switched off in the shell plugin's settings"));
    }
    // The system sees a text only up to its first NUL byte: checking the
    // whole text would not check what is opened.
    if (target.find('\0') != std::string_view::npos) {
        return std::unexpected(std::string("refused to open a text that holds a NUL byte"));
    }
    // PartialMatch searches anywhere in the text, so the anchors added when compiling decide how
    // much of the text must match.
    if (!RE2::PartialMatch(target, *expression_)) {
        return std::unexpected("refused to open " + std::string(target) +
                               ": it does not match the shell plugin's `open` setting");
    }
    return {};
}

}  // namespace kt::shell
