/*
 * Decides where a page's call goes: check_call resolves the call's grants and reads the
 * own-command flag under the table lock, then routes by name. A plugin name goes to ToPlugin with
 * its grants, or is refused without any, except the channel delivery command, which passes with
 * none. Any other name is refused without grants when the table checks own commands. When it does
 * not, the call reaches the command handler only from a local caller.
 */
#include "shell/acl/call_check.h"

namespace kt::shell {

std::string not_allowed_text(std::string_view full_name) {
    return "Command " + std::string(full_name) + " not allowed by ACL";
}

std::string plugin_not_found_text(std::string_view plugin) {
    return "plugin " + std::string(plugin) + " not found";
}

std::string command_not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

std::optional<PluginCommandName> split_plugin_command(std::string_view name) {
    constexpr std::string_view kPrefix = "plugin:";
    if (!name.starts_with(kPrefix)) return std::nullopt;
    std::string_view rest = name.substr(kPrefix.size());
    std::size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return PluginCommandName{rest, {}};
    std::string_view command = rest.substr(bar + 1);
    // For example "plugin:fs|mkdir|x" gives plugin "fs" and command "mkdir", while "plugin:fs"
    // gives plugin "fs" and an empty command.
    return PluginCommandName{rest.substr(0, bar), command.substr(0, command.find('|'))};
}

CallDecision check_call(const CapabilityTable& table, std::string_view name,
                        const std::function<std::string()>& window_label,
                        std::string_view webview_label, const CallerContext& caller) {
    std::optional<std::vector<ResolvedGrant>> grants;
    bool own_checked = false;
    {
        // The lock covers only the resolve and the flag, so both come from one state of the table;
        // window_label() runs while it is held.
        auto locked = table.lock();
        grants = locked.resolve(name, window_label(), webview_label, caller);
        own_checked = locked.own_commands_checked();
    }

    if (auto plugin = split_plugin_command(name)) {
        if (!grants && name != kChannelDeliveryCommand) return Refused{not_allowed_text(name)};
        return ToPlugin{std::string(plugin->plugin), std::string(plugin->command),
                        grants ? std::move(*grants) : std::vector<ResolvedGrant>{}};
    }
    if (own_checked) {
        if (!grants) return Refused{not_allowed_text(name)};
        return ToCommandHandler{std::move(grants)};
    }
    if (!caller.is_local()) return Refused{not_allowed_text(name)};
    return ToCommandHandler{};
}

}  // namespace kt::shell
