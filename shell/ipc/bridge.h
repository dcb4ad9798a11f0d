#pragma once

// The host side of the command bridge: every message a page posts goes
// through here.  The message is decoded and its key checked; the caller's
// context is decided from the page's URL as the web view reports it; the
// capability table decides; the call goes to its plugin or to the
// application's command handler; a call that nobody takes is answered with
// the shell's refusal.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/acl/capability_table.h"
#include "shell/app/plugin.h"
#include "shell/config/url.h"
#include "shell/ipc/command_handler.h"
#include "shell/platform/backend.h"
#include "shell/runtime/main_thread.h"

namespace kt::shell {

class Bridge {
public:
    using PluginLookup = std::function<Plugin*(std::string_view name)>;

    // `page_location` is where the application's pages come from (the
    // development location in a development build).
    Bridge(const CapabilityTable& table, std::optional<Url> page_location,
           MainThreadExecutor& main_thread, PluginLookup plugins, CommandHandler command_handler);

    // Main thread.  A message that does not decode or lacks the page load's
    // key is dropped without an answer.
    void on_page_message(PageMessage message, std::shared_ptr<ReplySink> sink);

private:
    const CapabilityTable& table_;
    std::optional<Url> page_location_;
    MainThreadExecutor& main_thread_;
    PluginLookup plugins_;
    CommandHandler command_handler_;
};

// Compares two keys in time that does not depend on where they differ.
bool keys_match(std::string_view expected, std::string_view given);

}  // namespace kt::shell
