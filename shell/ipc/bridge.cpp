#include "shell/ipc/bridge.h"

#include "shell/acl/call_check.h"
#include "shell/acl/caller_context.h"
#include "shell/app/app_handle.h"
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
    auto decoded = decode_page_message(message.text);
    if (!decoded || !keys_match(message.expected_key, decoded->key) || !message.window) return;

    auto reply = std::make_shared<ReplyState>(decoded->command, decoded->callbacks, std::move(sink),
                                              app_.main_thread());
    CallerContext caller = decide_caller_context(message.page_url, page_location_);
    const WebViewWindow& window = *message.window;
    CallDecision decision = check_call(
        app_.context().capability_table, decoded->command, [&window] { return window.label(); },
        window.webview_label(), caller);

    if (const auto* refused = std::get_if<Refused>(&decision)) {
        reply->settle(false, refused->message);
        return;
    }

    CommandCall call{
        .command_name = std::move(decoded->command),
        .arguments = std::move(decoded->arguments),
        .reply_channel = ReplyChannel(reply),
        .resolved_grants = std::nullopt,
        .source = {window.label(), window.webview_label(), message.window},
    };

    if (auto* to_plugin = std::get_if<ToPlugin>(&decision)) {
        const Plugin* plugin = plugins_(to_plugin->plugin);
        if (plugin == nullptr) {
            reply->settle(false, plugin_not_found_text(to_plugin->plugin));
            return;
        }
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
