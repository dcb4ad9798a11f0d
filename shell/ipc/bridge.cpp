#include "shell/ipc/bridge.h"

#include "shell/acl/call_check.h"
#include "shell/acl/caller_context.h"
#include "shell/ipc/page_message.h"

namespace kt::shell {

bool keys_match(std::string_view expected, std::string_view given) {
    if (expected.empty() || expected.size() != given.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    }
    return difference == 0;
}

Bridge::Bridge(const CapabilityTable& table, std::optional<Url> page_location,
               MainThreadExecutor& main_thread, PluginLookup plugins,
               CommandHandler command_handler)
    : table_(table)
    , page_location_(std::move(page_location))
    , main_thread_(main_thread)
    , plugins_(std::move(plugins))
    , command_handler_(std::move(command_handler)) {}

void Bridge::on_page_message(PageMessage message, std::shared_ptr<ReplySink> sink) {
    auto decoded = decode_page_message(message.text);
    if (!decoded || !keys_match(message.expected_key, decoded->key) || !message.window) return;

    auto reply = std::make_shared<ReplyState>(decoded->command, decoded->callbacks, std::move(sink),
                                              main_thread_);
    CallerContext caller = decide_caller_context(message.page_url, page_location_);
    const WebViewWindow& window = *message.window;
    CallDecision decision = check_call(
        table_, decoded->command, [&window] { return window.label(); }, window.webview_label(),
        caller);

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
        Plugin* plugin = plugins_(to_plugin->plugin);
        if (plugin == nullptr) {
            reply->settle(false, plugin_not_found_text(to_plugin->plugin));
            return;
        }
        call.resolved_grants = std::move(to_plugin->grants);
        if (!plugin->handle(to_plugin->command, std::move(call))) {
            reply->settle(false, command_not_found_text(to_plugin->command));
        }
        return;
    }

    auto& to_handler = std::get<ToCommandHandler>(decision);
    call.resolved_grants = std::move(to_handler.grants);
    std::string name = call.command_name;
    if (!command_handler_ || !command_handler_(std::move(call))) {
        reply->settle(false, command_not_found_text(name));
    }
}

}  // namespace kt::shell
