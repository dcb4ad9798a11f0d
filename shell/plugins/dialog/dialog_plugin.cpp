#include "shell/plugins/dialog/dialog_plugin.h"

#include "shell/app/app_handle.h"
#include "shell/app/plugin_builder.h"
#include "shell/plugins/dialog/dialog_page_script.h"
#include "shell/plugins/dialog/dialog_requests.h"

namespace kt::shell {
namespace {

// Settles a call with the dialog's answer; should the dialog go away
// without answering, the call is rejected rather than left pending.
class PendingReply {
public:
    explicit PendingReply(ReplyChannel channel) : channel_(std::move(channel)) {}
    PendingReply(PendingReply&&) noexcept = default;
    PendingReply& operator=(PendingReply&&) = delete;
    ~PendingReply() {
        if (channel_.valid()) channel_.reject("the dialog was closed without an answer");
    }

    void resolve(const Json& value) { channel_.resolve(value); }

private:
    ReplyChannel channel_;
};

void show_message_box(AppHandle& app, std::string_view command, CommandCall call) {
    const MessageButtons buttons = command == "ask"       ? MessageButtons::yes_no
                                   : command == "confirm" ? MessageButtons::ok_cancel
                                                          : MessageButtons::ok;
    const std::string default_title = app.context().config.product_name.value_or("");
    auto request = read_message_request(call.arguments, command, buttons, default_title);
    if (!request) {
        call.reply_channel.reject(request.error());
        return;
    }
    // The window is kept alive while its box is up.
    std::shared_ptr<WebViewWindow> parent = call.source.window.lock();
    WebViewWindow* parent_window = parent.get();
    const bool answers = buttons != MessageButtons::ok;
    app.dialogs().show_message(
        parent_window, std::move(*request),
        [parent = std::move(parent), answers, reply = PendingReply(std::move(call.reply_channel))](
            bool accepted) mutable { reply.resolve(answers ? Json(accepted) : Json(nullptr)); });
}

void choose_file(AppHandle& app, std::string_view command, CommandCall call) {
    auto request = read_file_request(call.arguments, command);
    if (!request) {
        call.reply_channel.reject(request.error());
        return;
    }
    std::shared_ptr<WebViewWindow> parent = call.source.window.lock();
    WebViewWindow* parent_window = parent.get();
    PendingReply reply(std::move(call.reply_channel));
    if (command == "save") {
        request->directory = false;
        request->multiple = false;
        app.dialogs().choose_to_save(
            parent_window, std::move(*request),
            [parent = std::move(parent),
             reply = std::move(reply)](std::optional<std::string> path) mutable {
                reply.resolve(path ? Json(std::move(*path)) : Json(nullptr));
            });
        return;
    }
    const bool multiple = request->multiple;
    app.dialogs().choose_to_open(parent_window, std::move(*request),
                                 [parent = std::move(parent), multiple, reply = std::move(reply)](
                                     std::optional<std::vector<std::string>> paths) mutable {
                                     if (!paths || paths->empty()) {
                                         reply.resolve(nullptr);
                                     } else if (multiple) {
                                         reply.resolve(Json(std::move(*paths)));
                                     } else {
                                         reply.resolve(Json(std::move(paths->front())));
                                     }
                                 });
}

bool handle_dialog_command(AppHandle& app, std::string_view command, CommandCall call) {
    if (command == "message" || command == "ask" || command == "confirm") {
        show_message_box(app, command, std::move(call));
        return true;
    }
    if (command == "open" || command == "save") {
        choose_file(app, command, std::move(call));
        return true;
    }
    return false;
}

// The plugin takes no settings.
std::expected<void, std::string> check_dialog_settings(AppHandle&, const Json& settings) {
    if (settings.is_null() || settings.is_object()) return {};
    return std::unexpected("the settings of the dialog plugin must be an object, not " +
                           settings.dump());
}

}  // namespace

std::expected<std::unique_ptr<Plugin>, std::string> build_dialog_plugin(std::string_view name) {
    PluginBuilder builder{std::string(name)};
    builder.page_script(std::string(dialog_page_script()))
        .command_handler(handle_dialog_command)
        .setup(check_dialog_settings);
    return std::move(builder).build();
}

}  // namespace kt::shell
