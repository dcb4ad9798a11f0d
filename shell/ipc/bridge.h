#pragma once

// The host side of the command bridge: every message a page posts goes
// through here.  The message's key is checked before anything else of it is
// read (shell/ipc/page_message.h); the caller's
// context is decided from the page's URL as the web view reports it; the
// capability table decides; the call goes to its plugin's commands or to
// the application's own command handler; a call that nobody takes is
// answered with the shell's refusal.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/acl/capability_table.h"
#include "shell/app/plugin.h"
#include "shell/config/url.h"
#include "shell/ipc/app_command_handler.h"
#include "shell/ipc/page_message.h"
#include "shell/ipc/page_session.h"

namespace kt::shell {

class AppHandle;

class Bridge {
public:
    using PluginLookup = std::function<const Plugin*(std::string_view name)>;

    // `page_location` is where the application's pages come from (the
    // development location in a development build).
    Bridge(AppHandle& app, std::optional<Url> page_location, PluginLookup plugins,
           AppCommandHandler command_handler);

    // Main thread.  A message without the page load's key, or whose head
    // does not name its callback numbers, is dropped without an answer;
    // every other is answered once (a body that does not decode, with the
    // argument error).  The same holds for a call by request to the shell's
    // scheme, whose request the back end answers with not found when it is
    // dropped.
    void on_page_message(PageMessage message, std::shared_ptr<ReplySink> sink);

private:
    using BodyReader =
        std::function<std::expected<DecodedArguments, std::string>(std::string_view command)>;

    // A call by request to the shell's scheme (shell/ipc/page_call.h).
    void on_scheme_call(PageMessage message, std::shared_ptr<ReplySink> sink);
    // Decides a keyed call whose head has been read and hands it on with
    // `read_body`, which reads its body once it has somewhere to go: a
    // plugin command reads it where it runs, the command handler's
    // commands here.
    void admit(MessageHead&& head, const PageMessage& message, std::shared_ptr<ReplySink> sink,
               BodyReader read_body);

    AppHandle& app_;
    std::optional<Url> page_location_;
    PluginLookup plugins_;
    AppCommandHandler command_handler_;
};

}  // namespace kt::shell
