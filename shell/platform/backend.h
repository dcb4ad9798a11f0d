#pragma once

// The narrow interface between the shell and the windowing system: the
// event loop, windows with their web views, dialogs and the launcher.  One
// implementation per platform (shell/gtk/ on Linux); tests use fakes.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config/window_configuration.h"
#include "shell/context/rgba_image.h"
#include "shell/ipc/reply_channel.h"
#include "shell/platform/dialogs.h"
#include "shell/platform/launcher.h"
#include "shell/platform/web_view_window.h"
#include "shell/runtime/main_thread.h"

namespace kt::shell {

// A message that a page script sent to the host.
struct PageMessage {
    std::shared_ptr<WebViewWindow> window;
    // The URL of the page that sent it, as the web view reports it.
    std::string page_url;
    // The message text as the page sent it.
    std::string text;
    // The key given to the bridge script of the page load now showing.
    std::string expected_key;
};

// Receives each page message on the main thread, with the sink that
// carries the answer back to the page.
using PageMessageHandler = std::function<void(PageMessage, std::shared_ptr<ReplySink>)>;

// The scripts that a new page load receives at document start, in the top
// frame only, given the fresh key drawn for that load.
using PageScriptSource = std::function<std::vector<std::string>(std::string_view key)>;

struct WindowSpec {
    WindowConfiguration config;
    std::string page_url;
    std::optional<RgbaImage> icon;
    PageScriptSource page_scripts;
    PageMessageHandler on_message;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual MainThreadExecutor& main_thread() = 0;

    // Runs the event loop on the calling (main) thread.  `on_ready` runs
    // once when the loop is ready.  Returns the loop's exit code: 0 when
    // the last window has closed, or what exit_event_loop asked for.  A
    // FatalError thrown by `on_ready` or a posted task ends the loop and is
    // thrown again from here.
    virtual int run_event_loop(std::move_only_function<void()> on_ready) = 0;
    virtual void exit_event_loop(int code) = 0;

    // Main thread only.
    virtual std::expected<std::shared_ptr<WebViewWindow>, std::string> create_window(
        WindowSpec spec) = 0;

    virtual Dialogs& dialogs() = 0;
    virtual Launcher& launcher() = 0;
};

}  // namespace kt::shell
