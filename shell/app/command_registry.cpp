/*
 * Runs a named command from the registry. dispatch looks the name up and wraps the call in a
 * closure that owns it. That closure runs at once on the main thread or is spawned on the
 * application's run time. names lists the declared commands in the map's sorted order.
 */
#include "shell/app/command_registry.h"

#include "shell/app/app_handle.h"

namespace kt::shell {

bool CommandRegistry::dispatch(std::string_view name, CommandCall call, AppHandle& app) const {
    auto found = commands_.find(name);
    if (found == commands_.end()) return false;
    const Command& command = found->second;
    // The closure holds the command and the app by reference and names the map key, so the
    // registry and the app must outlive any task spawned on the worker pool.
    auto run = [&command, &app, name = std::string_view(found->first),
                call = std::move(call)]() mutable {
        std::span<const ResolvedGrant> grants;
        // A call without resolved grants gives the command an empty span.
        if (call.resolved_grants) grants = *call.resolved_grants;
        CommandContext context{app, name, call.source, grants};
        command.run(context, std::move(call.arguments), std::move(call.reply_channel));
    };
    if (command.runs_on == RunsOn::worker_pool) {
        app.runtime().spawn(std::move(run));
    } else {
        run();
    }
    return true;
}

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> names;
    names.reserve(commands_.size());
    for (const auto& [name, command] : commands_) names.push_back(name);
    return names;
}

}  // namespace kt::shell
