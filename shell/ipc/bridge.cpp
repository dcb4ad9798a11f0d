#include "shell/ipc/bridge.h"

#include "shell/acl/call_check.h"
#include "shell/acl/caller_context.h"
#include "shell/app/app_handle.h"
#include "shell/ipc/arguments.h"
#include "shell/ipc/page_call.h"
#include "shell/ipc/page_key.h"
#include "shell/ipc/page_message.h"

namespace kt::shell {

Bridge::Bridge(AppHandle& app, std::optional<Url> page_location, PluginLookup plugins,
               AppCommandHandler command_handler)
    : app_(app)
    , page_location_(std::move(page_location))
    , plugins_(std::move(plugins))
    , command_handler_(std::move(command_handler)) {}

void Bridge::on_page_message(PageMessage message, std::shared_ptr<ReplySink> sink) {
    if (message.request_body) return on_scheme_call(std::move(message), std::move(sink));
    // The key first, from the message's first bytes: a text without it is
    // dropped however long it is.
    auto key = message_key(message.text);
    if (!key || !keys_match(message.expected_key, *key) || !message.window) return;
    // Without its callback numbers a message cannot be answered.
    auto head = read_message_head(message.text);
    if (!head) return;
    const std::size_t body_offset = head->body_offset;
    BodyReader read_body = [text = std::move(message.text),
                            body_offset](std::string_view command) mutable {
        return read_message_body(std::move(text), body_offset, command);
    };
    admit(std::move(*head), message, std::move(sink), std::move(read_body));
}

void Bridge::on_scheme_call(PageMessage message, std::shared_ptr<ReplySink> sink) {
    // As for a message: the key, from the address, then the head.  A call
    // dropped here leaves its request to the back end's not-found answer.
    auto key = call_key(message.text);
    if (!key || !keys_match(message.expected_key, *key) || !message.window) return;
    auto call = read_call_head(message.text);
    if (!call) return;
    // The head goes to be decided; the rest of it, which says how the body
    // reads, goes with the body.
    MessageHead head = std::move(call->head);
    BodyReader read_body =
        [body = std::move(*message.request_body), shape = std::move(*call)](
            std::string_view command) mutable -> std::expected<DecodedArguments, std::string> {
        if (!body) return std::unexpected(ArgumentSite{command, "args"}.error(body.error()));
        return read_call_body(std::move(*body), shape, command);
    };
    admit(std::move(head), message, std::move(sink), std::move(read_body));
}

void Bridge::admit(MessageHead&& head, const PageMessage& message, std::shared_ptr<ReplySink> sink,
                   BodyReader read_body) {
    auto reply = std::make_shared<ReplyState>(head.command, head.callbacks, std::move(sink),
                                              app_.main_thread());
    CallerContext caller = decide_caller_context(message.page_url, page_location_);
    const WebViewWindow& window = *message.window;
    CallDecision decision = check_call(
        app_.context().capability_table, head.command, [&window] { return window.label(); },
        window.webview_label(), caller);

    if (const auto* refused = std::get_if<Refused>(&decision)) {
        reply->settle(false, refused->message);
        return;
    }

    // The body is read once the call has somewhere to go; its argument
    // errors name the command as its handler knows it.
    const Plugin* plugin = nullptr;
    auto* to_plugin = std::get_if<ToPlugin>(&decision);
    if (to_plugin != nullptr) {
        plugin = plugins_(to_plugin->plugin);
        if (plugin == nullptr) {
            reply->settle(false, plugin_not_found_text(to_plugin->plugin));
            return;
        }
        if (!plugin->commands().contains(to_plugin->command)) {
            reply->settle(false, command_not_found_text(to_plugin->command));
            return;
        }
    }
    CallArguments arguments = UndecodedArguments{std::move(read_body)};
    if (to_plugin == nullptr) {
        // The command handler's commands take their arguments decoded, as
        // plain JSON.
        auto decoded = decode_arguments(arguments, head.command);
        if (!decoded) {
            reply->settle(false, decoded.error());
            return;
        }
        if (auto* json = std::get_if<Json>(&arguments)) binary_to_arrays(*json);
    }

    CommandCall call{
        .command_name = std::move(head.command),
        .arguments = std::move(arguments),
        .reply_channel = ReplyChannel(reply),
        .resolved_grants = std::nullopt,
        .source = {window.label(), window.webview_label(), message.window},
    };

    if (to_plugin != nullptr) {
        call.resolved_grants = std::move(to_plugin->grants);
        if (!plugin->commands().dispatch(to_plugin->command, std::move(call), app_)) {
            reply->settle(false, command_not_found_text(to_plugin->command));
        }
        return;
    }

    auto& to_handler = std::get<ToCommandHandler>(decision);
    call.resolved_grants = std::move(to_handler.grants);
    std::string name = call.command_name;
    if (!command_handler_ || !command_handler_(std::move(call), app_.runtime())) {
        reply->settle(false, command_not_found_text(name));
    }
}

}  // namespace kt::shell
