/*
 * Builds the dialog plugin from message boxes, file choosers and a page script that routes
 * window.alert and window.confirm to the message and confirm commands. Each command locks the
 * calling window and passes its raw pointer to the app's Dialogs as the parent. The shared pointer
 * stays in the answer callback, so the window outlives its dialog. Every ReplyChannel is wrapped
 * in a PendingReply, so a callback destroyed without running rejects the call instead of leaving
 * the page's promise pending forever.
 */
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
    // The defaulted move depends on a moved-from ReplyChannel reporting not valid. Otherwise the
    // temporary built in each lambda capture would reject the call when it is destroyed.
    PendingReply(PendingReply&&) noexcept = default;
    PendingReply& operator=(PendingReply&&) = delete;
    ~PendingReply() {
        // Only a reply still holding a live channel rejects, so an answered call is not settled
        // twice.
        if (channel_.valid()) channel_.reject("the dialog was closed without an answer");
    }

    void resolve(const Json& value) { channel_.resolve(value); }

private:
    ReplyChannel channel_;
};

// message, ask and confirm differ in their buttons.
auto message_box(MessageButtons buttons) {
    return [buttons](CommandContext& call, MessageArguments args, ReplyChannel reply) {
        // Without a configured product name the box gets an empty default title.
        const std::string default_title = call.app.context().config.product_name.value_or("");
        // The window is kept alive while its box is up.
        std::shared_ptr<WebViewWindow> parent = call.source.window.lock();
        WebViewWindow* parent_window = parent.get();
        // An OK-only box has no choice to report. For example, "message" resolves null whichever
        // way the box closes, while "ask" resolves false when the user picks No.
        const bool answers = buttons != MessageButtons::ok;
        call.app.dialogs().show_message(
            parent_window, std::move(args).request(buttons, default_title),
            [parent = std::move(parent), answers,
             reply = PendingReply(std::move(reply))](bool accepted) mutable {
                reply.resolve(answers ? Json(accepted) : Json(nullptr));
            });
    };
}

void choose_to_open(CommandContext& call, FileDialogArguments args, ReplyChannel reply) {
    std::shared_ptr<WebViewWindow> parent = call.source.window.lock();
    WebViewWindow* parent_window = parent.get();
    FileDialogRequest request = std::move(args).request();
    // Read before the request is moved into the dialog, because the callback needs it afterwards.
    const bool multiple = request.multiple;
    call.app.dialogs().choose_to_open(
        parent_window, std::move(request),
        [parent = std::move(parent), multiple, reply = PendingReply(std::move(reply))](
            std::optional<std::vector<std::string>> paths) mutable {
            // A cancelled chooser and an empty selection both resolve null.
            if (!paths || paths->empty()) {
                reply.resolve(nullptr);
            } else if (multiple) {
                reply.resolve(Json(std::move(*paths)));
            } else {
                // A single-choice call gets one string, not an array. If the back end returned two
                // paths, only the first reaches the page.
                reply.resolve(Json(std::move(paths->front())));
            }
        });
}

void choose_to_save(CommandContext& call, FileDialogArguments args, ReplyChannel reply) {
    std::shared_ptr<WebViewWindow> parent = call.source.window.lock();
    WebViewWindow* parent_window = parent.get();
    FileDialogRequest request = std::move(args).request();
    // A save chooser yields exactly one file path, so folder and multiple selection are switched
    // off whatever the page asked for.
    request.directory = false;
    request.multiple = false;
    call.app.dialogs().choose_to_save(
        parent_window, std::move(request),
        [parent = std::move(parent),
         reply = PendingReply(std::move(reply))](std::optional<std::string> path) mutable {
            reply.resolve(path ? Json(std::move(*path)) : Json(nullptr));
        });
}

// The plugin takes no settings.
std::expected<void, std::string> check_dialog_settings(AppHandle&, const Json& settings) {
    // An absent or object setting passes. A setting of 5 fails with "...must be an object, not 5".
    if (settings.is_null() || settings.is_object()) return {};
    return std::unexpected("the settings of the dialog plugin must be an object, not " +
                           settings.dump());
}

}  // namespace

std::expected<std::unique_ptr<Plugin>, std::string> build_dialog_plugin(std::string_view name) {
    // Dialogs belong to the main thread, and each answers when it closes.
    constexpr RunsOn kMain = RunsOn::main_thread;
    CommandRegistry commands;
    commands.add<MessageArguments>("message", kMain, message_box(MessageButtons::ok))
        .add<MessageArguments>("ask", kMain, message_box(MessageButtons::yes_no))
        .add<MessageArguments>("confirm", kMain, message_box(MessageButtons::ok_cancel))
        .add<FileDialogArguments>("open", kMain, &choose_to_open)
        .add<FileDialogArguments>("save", kMain, &choose_to_save);

    PluginBuilder builder{std::string(name)};
    builder.page_script(std::string(dialog_page_script()))
        .commands(std::move(commands))
        .setup(check_dialog_settings);
    // The plugin carries the page script, the five commands and the settings check under the name
    // the caller chose.
    return std::move(builder).build();
}

}  // namespace kt::shell
