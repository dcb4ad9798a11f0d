#include "shell/gtk/script_reply_sink.h"

namespace kt::shell::gtk {

ScriptReplySink::ScriptReplySink(WebKitScriptMessageReply* reply, JSCContext* context,
                                 std::shared_ptr<MainLoopExecutor::Queue> main_thread)
    : reply_(webkit_script_message_reply_ref(reply))
    , context_(retain_object(context))
    , main_thread_(std::move(main_thread))
    , main_thread_id_(std::this_thread::get_id()) {}

ScriptReplySink::~ScriptReplySink() {
    if (!reply_ || std::this_thread::get_id() == main_thread_id_) return;
    WebKitScriptMessageReply* reply = reply_.release();
    JSCContext* context = context_.release();
    bool posted = main_thread_->push([reply, context] {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    });
    // Not posted: the back end has ended, and leaking is the only safe
    // choice on this thread.
    static_cast<void>(posted);
}

void ScriptReplySink::send(std::string reply_text) {
    if (!reply_) return;
    // The reply is JSON text, which holds no NUL byte (control characters
    // are escaped).
    GObjectPtr<JSCValue> value =
        adopt_object(jsc_value_new_string(context_.get(), reply_text.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
    reply_.reset();
    context_.reset();
}

}  // namespace kt::shell::gtk
