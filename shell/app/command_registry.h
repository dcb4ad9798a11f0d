#pragma once

// A plugin's commands, each declared once: its name, the record that its
// arguments are read into (shell/ipc/arguments.h), where it runs, and its
// handler.
//
//   registry.add<RidArguments>("close", RunsOn::main_thread,
//       [](CommandContext& call, RidArguments args) -> std::expected<void, std::string> {...});
//
// A handler returns its answer, as a value that converts to JSON or as
// nothing (null), or its error text.  A handler whose answer comes later (a
// dialog's, or work that moves between threads) takes the call's
// ReplyChannel as a third parameter and settles it itself.
//
// The arguments are read where the command runs, so that a command on the
// worker pool never decodes its arguments on the main thread.

#include <expected>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/ipc/arguments.h"
#include "shell/ipc/command_call.h"

namespace kt::shell {

class AppHandle;

enum class RunsOn {
    main_thread,  // at once, on the main thread that received the call
    worker_pool,  // on the application's asynchronous run time
};

// What a running command knows of its call besides its arguments.
struct CommandContext {
    AppHandle& app;
    std::string_view command;  // the name within its plugin
    const CallSource& source;
    std::span<const ResolvedGrant> grants;
};

class CommandRegistry {
public:
    // Declares a command; a later declaration of the same name replaces it.
    template <class Args, class Handler>
    CommandRegistry& add(std::string name, RunsOn runs_on, Handler handler);

    // Takes the call when a command of that name is declared, and runs it
    // on its thread; false, with the call released unanswered, otherwise.
    bool dispatch(std::string_view command, CommandCall call, AppHandle& app) const;

    bool contains(std::string_view command) const { return commands_.contains(command); }
    std::vector<std::string> names() const;

private:
    using Runner = std::function<void(CommandContext&, CallArguments&&, ReplyChannel&&)>;
    struct Command {
        RunsOn runs_on;
        Runner run;
    };

    std::map<std::string, Command, std::less<>> commands_;
};

template <class Args, class Handler>
CommandRegistry& CommandRegistry::add(std::string name, RunsOn runs_on, Handler handler) {
    constexpr bool kAnswersLater =
        std::is_invocable_v<const Handler&, CommandContext&, Args&&, ReplyChannel&&>;
    static_assert(kAnswersLater || std::is_invocable_v<const Handler&, CommandContext&, Args&&>,
                  "a command handler takes (CommandContext&, Args[, ReplyChannel])");
    Runner run = [handler = std::move(handler)](CommandContext& context, CallArguments&& arguments,
                                                ReplyChannel&& reply) {
        auto args = read_arguments<Args>(std::move(arguments), context.command);
        if (!args) return reply.reject(args.error());
        if constexpr (kAnswersLater) {
            handler(context, std::move(*args), std::move(reply));
        } else {
            reply.settle_with(handler(context, std::move(*args)));
        }
    };
    commands_.insert_or_assign(std::move(name), Command{runs_on, std::move(run)});
    return *this;
}

}  // namespace kt::shell
