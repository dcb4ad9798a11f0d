// The "event" command group: the page's listeners, and events that the
// page emits.

#include "shell/app/app_handle.h"
#include "shell/app/core/core_plugins_internal.h"
#include "shell/app/core/events/event_hub.h"
#include "shell/app/core/events/event_page_script.h"

namespace kt::shell {
namespace {

// Handler numbers are JavaScript numbers that hold an integer exactly.
constexpr std::uint64_t kLargestHandlerNumber = (std::uint64_t{1} << 53) - 1;

// Arguments of `listen`: the event name, checked by the EventName reader, the target, and the
// number of the page's handler.
struct ListenArguments {
    EventName event;
    EventTarget target;
    // Zero never names a handler, because the listen command refuses it.
    std::uint64_t handler = 0;
    static constexpr auto fields() {
        return std::tuple{field("event", &ListenArguments::event),
                          defaulted("target", &ListenArguments::target),
                          field("handler", &ListenArguments::handler)};
    }
};

// Arguments of `unlisten`. The page sends the listener id under the key "eventId".
struct UnlistenArguments {
    EventName event;
    std::uint64_t event_id = 0;
    static constexpr auto fields() {
        return std::tuple{field("event", &UnlistenArguments::event),
                          field("eventId", &UnlistenArguments::event_id)};
    }
};

// Arguments of `emit`. The payload is any JSON value and is passed to the hub unchanged.
struct EmitArguments {
    EventName event;
    Json payload;
    static constexpr auto fields() {
        return std::tuple{field("event", &EmitArguments::event),
                          defaulted("payload", &EmitArguments::payload)};
    }
};

// Unlike `emit`, this command declares its target with field, and the command itself refuses a
// target with no label.
struct EmitToArguments {
    EventTarget target;
    EventName event;
    Json payload;
    static constexpr auto fields() {
        return std::tuple{field("target", &EmitToArguments::target),
                          field("event", &EmitToArguments::event),
                          defaulted("payload", &EmitToArguments::payload)};
    }
};

class EventPlugin final : public Plugin {
public:
    // Each command runs on the main thread and forwards to the app's event hub. listen and
    // unlisten also pass the calling source.
    EventPlugin() {
        commands_
            .add<ListenArguments>(
                "listen", RunsOn::main_thread,
                [](CommandContext& call,
                   ListenArguments args) -> std::expected<std::uint64_t, std::string> {
                    // The page script draws handler numbers from 53 random bits, so only 1 to
                    // 2^53-1 can match one of its handlers. For example, 2^53 is refused.
                    if (args.handler == 0 || args.handler > kLargestHandlerNumber) {
                        return std::unexpected(
                            std::string("the handler is not a number that the page's event "
                                        "script gave out"));
                    }
                    // The hub's answer goes back to the page as the listener id, and the page maps
                    // that id to its handler number for unlisten.
                    return call.app.events().listen(call.source, std::move(args.event.text),
                                                    std::move(args.target), args.handler);
                })
            .add<UnlistenArguments>("unlisten", RunsOn::main_thread,
                                    [](CommandContext& call,
                                       UnlistenArguments args) -> std::expected<void, std::string> {
                                        // Answers success to the page once the hub has been told.
                                        call.app.events().unlisten(call.source, args.event.text,
                                                                   args.event_id);
                                        return {};
                                    })
            .add<EmitArguments>("emit", RunsOn::main_thread,
                                [](CommandContext& call, EmitArguments args) {
                                    // No target is passed, which, as the emit_to error states,
                                    // reaches every listener.
                                    return call.app.events().emit(args.event.text, args.payload);
                                })
            .add<EmitToArguments>(
                "emit_to", RunsOn::main_thread,
                [](CommandContext& call, EmitToArguments args) -> std::expected<void, std::string> {
                    // A target with no label (null, a null label or kind "Any") would mean any,
                    // which emit already covers, so emit_to refuses it.
                    if (!args.target.label) {
                        return std::unexpected(
                            std::string("emit_to needs a target label; emit reaches every "
                                        "listener"));
                    }
                    return call.app.events().emit(args.event.text, args.payload, args.target);
                });
    }

    std::string_view name() const override { return "event"; }
    // This script defines window.__KESTRIN_EVENTS__, which calls these commands and receives the
    // shell's event batches.
    std::string_view page_script() const override { return event_page_script(); }
    const CommandRegistry& commands() const override { return commands_; }

private:
    CommandRegistry commands_;
};

}  // namespace

// Each call builds a fresh plugin with its own command registry.
std::unique_ptr<Plugin> make_event_plugin() {
    return std::make_unique<EventPlugin>();
}

}  // namespace kt::shell
