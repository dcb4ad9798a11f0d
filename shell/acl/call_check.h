#pragma once

// Checking a page's call against the capability table, before anything
// runs: the call is refused, goes to a plugin with the grants that admit
// it, or goes to the application's own command handler.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/acl/capability_table.h"

namespace kt::shell {

// The shell's internal command that delivers data sent over page channels;
// it needs no grant.
inline constexpr std::string_view kChannelPluginName = "__channel__";
inline constexpr std::string_view kChannelDeliveryCommand = "plugin:__channel__|deliver";

// The refusal texts the page receives.
std::string not_allowed_text(std::string_view full_name);
std::string plugin_not_found_text(std::string_view plugin);
std::string command_not_found_text(std::string_view command);

struct PluginCommandName {
    std::string_view plugin;
    std::string_view command;
};
// "plugin:<plugin>|<command>": the plugin up to the first "|", the command
// up to the next "|" or the end (empty without a "|").  None for a name
// without the "plugin:" prefix.
std::optional<PluginCommandName> split_plugin_command(std::string_view name);

struct Refused {
    std::string message;
};
struct ToPlugin {
    std::string plugin;
    std::string command;
    std::vector<ResolvedGrant> grants;
};
struct ToCommandHandler {
    std::optional<std::vector<ResolvedGrant>> grants;  // when own commands are checked
};
using CallDecision = std::variant<Refused, ToPlugin, ToCommandHandler>;

// `window_label` is read while the table's lock is held.
CallDecision check_call(const CapabilityTable& table, std::string_view name,
                        const std::function<std::string()>& window_label,
                        std::string_view webview_label, const CallerContext& caller);

}  // namespace kt::shell
