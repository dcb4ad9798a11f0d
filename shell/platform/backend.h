#pragma once

// The narrow interface between the shell and the windowing system: the
// event loop, windows with their web views, dialogs and the launcher.  One
// implementation per platform (shell/gtk/ on Linux), each in a library of
// its own beside the shell's core; tests use fakes.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config/window_configuration.h"
#include "shell/context/rgba_image.h"
#include "shell/platform/clipboard.h"
#include "shell/platform/desktop.h"
#include "shell/platform/dialogs.h"
#include "shell/platform/image_codec.h"
#include "shell/platform/launcher.h"
#include "shell/platform/native_menus.h"
#include "shell/platform/page_connection.h"
#include "shell/platform/web_view_window.h"
#include "shell/runtime/main_thread.h"

namespace kt::shell {

struct WindowSpec {
    WindowConfiguration config;
    std::string page_url;
    std::optional<RgbaImage> icon;
    // The shell's side of the window's web view.
    std::shared_ptr<PageConnection> page;
    // window and web-view queries
    // Whether the web view offers WebKit's developer tools.
    bool developer_tools = false;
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

    // -- menus --
    virtual NativeMenus& native_menus() = 0;
    // Clipboard and images (the clipboard and image commands).  The
    // clipboard is for the main thread; the codec for any thread.
    virtual Clipboard& clipboard() = 0;
    virtual const ImageCodec& image_codec() = 0;
    // window and web-view queries
    virtual Desktop& desktop() = 0;
};

// The back end of the platform that the program is built for; it
// initialises the windowing system on the calling thread, which becomes the
// main thread.  Defined by that back end's library.
std::expected<std::unique_ptr<Backend>, std::string> create_platform_backend();

}  // namespace kt::shell
