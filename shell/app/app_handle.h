#pragma once

// What a plugin reaches of the running application.

#include <memory>
#include <vector>

#include "shell/app/core/events/event_hub.h"
#include "shell/app/resource_table.h"
#include "shell/context/app_context.h"
#include "shell/platform/clipboard.h"
#include "shell/platform/desktop.h"
#include "shell/platform/dialogs.h"
#include "shell/platform/image_codec.h"
#include "shell/platform/launcher.h"
#include "shell/platform/native_menus.h"
#include "shell/platform/web_view_window.h"
#include "shell/runtime/async_runtime.h"
#include "shell/runtime/main_thread.h"

namespace kt::shell {

class AppHandle {
public:
    virtual ~AppHandle() = default;
    virtual const AppContext& context() const = 0;
    virtual AsyncRuntime& runtime() = 0;
    virtual MainThreadExecutor& main_thread() = 0;
    virtual Dialogs& dialogs() = 0;
    virtual Launcher& launcher() = 0;
    virtual ResourceTable& resources() = 0;
    virtual std::vector<std::shared_ptr<WebViewWindow>> windows() const = 0;

    // -- events and menus --
    // The listeners of the pages and the events on their way to them.
    virtual EventHub& events() = 0;
    // Menu bars and context menus of the windows.
    virtual NativeMenus& native_menus() = 0;
    // Clipboard and images: the clipboard for the main thread, the codec
    // for any thread.
    virtual Clipboard& clipboard() = 0;
    virtual const ImageCodec& image_codec() = 0;

    // window and web-view queries
    virtual Desktop& desktop() = 0;
};

}  // namespace kt::shell
