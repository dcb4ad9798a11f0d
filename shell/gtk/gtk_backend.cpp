#include "shell/platform/backend.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "shell/gtk/event_loop.h"
#include "shell/gtk/gio_launcher.h"
#include "shell/gtk/gtk_clipboard.h"
#include "shell/gtk/gtk_desktop.h"
#include "shell/gtk/gtk_dialogs.h"
#include "shell/gtk/gtk_menus.h"
#include "shell/gtk/gtk_web_view_window.h"
#include "shell/gtk/main_loop_executor.h"

namespace kt::shell {
namespace gtk {
namespace {

class GtkBackend final : public Backend, private WindowHost {
public:
    GtkBackend() { gdk_event_handler_set(&GtkBackend::on_event, this, nullptr); }
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;

    ~GtkBackend() override {
        gdk_event_handler_set(&GtkBackend::to_gtk, nullptr, nullptr);
        // Dialogs first: closing their parents would answer them, and no
        // callback runs from here.  Windows that callers still hold stay
        // valid objects, closed.
        dialogs_.abandon_all();
        menus_.close_context_menu();
        std::vector<std::shared_ptr<GtkWebViewWindow>> open = std::move(windows_);
        windows_.clear();
        for (const auto& window : open) {
            window->forget_host();
            window->close();
        }
    }

    MainThreadExecutor& main_thread() override { return executor_; }

    int run_event_loop(std::move_only_function<void()> on_ready) override {
        executor_.post(std::move(on_ready));
        const int code = loop_.run();
        // What the page put on the clipboard outlives the program.
        clipboard_.hand_to_clipboard_manager();
        return code;
    }

    void exit_event_loop(int code) override {
        if (executor_.on_main_thread()) {
            loop_.quit(code);
        } else {
            executor_.post([this, code] { loop_.quit(code); });
        }
    }

    std::expected<std::shared_ptr<WebViewWindow>, std::string> create_window(
        WindowSpec spec) override {
        if (!executor_.on_main_thread()) {
            return std::unexpected(std::string("windows are created on the main thread only"));
        }
        std::string label = spec.config.label;
        auto window = GtkWebViewWindow::open(*this, loop_, executor_.queue(), std::move(spec));
        if (!window) return std::unexpected("window `" + label + "`: " + window.error());
        windows_.push_back(*window);
        return std::shared_ptr<WebViewWindow>(std::move(*window));
    }

    Dialogs& dialogs() override { return dialogs_; }
    Launcher& launcher() override { return launcher_; }
    // window and web-view queries
    Desktop& desktop() override { return desktop_; }

    // -- menus --
    NativeMenus& native_menus() override { return menus_; }
    // Clipboard and images.
    Clipboard& clipboard() override { return clipboard_; }
    const ImageCodec& image_codec() override { return *image_codec_; }

private:
    // Every event passes here on its way to GTK.  A window that the user
    // (or the window manager) asks to close closes the dialogs modal to it
    // first: while one of them holds the input, GTK would drop the request.
    static void on_event(GdkEvent* event, gpointer self) {
        if (event->type == GDK_DELETE) static_cast<GtkBackend*>(self)->before_close(event);
        gtk_main_do_event(event);
    }
    // GTK's own handling, once no back end is left.
    static void to_gtk(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

    void before_close(GdkEvent* event) {
        GtkWidget* target = gtk_get_event_widget(event);
        if (target == nullptr) return;
        GtkWidget* toplevel = gtk_widget_get_toplevel(target);
        for (const auto& window : windows_) {
            if (GTK_WIDGET(window->toplevel()) == toplevel) {
                dialogs_.close_modal_to(window->toplevel());
                return;
            }
        }
    }

    void window_destroyed(GtkWebViewWindow& window) override {
        auto found =
            std::ranges::find_if(windows_, [&](const auto& open) { return open.get() == &window; });
        if (found == windows_.end()) return;
        windows_.erase(found);
        if (windows_.empty()) loop_.quit(0);
    }

    GtkWindow* find_toplevel(std::string_view label) override {
        for (const auto& window : windows_) {
            if (window->label() == label) return window->toplevel();
        }
        return nullptr;
    }

    EventLoop loop_;
    MainLoopExecutor executor_{loop_};
    GtkDialogs dialogs_{loop_};
    GioLauncher launcher_;
    // Clipboard and images.
    std::unique_ptr<ImageCodec> image_codec_ = create_platform_image_codec();
    GtkDesktopClipboard clipboard_{*image_codec_};
    GtkDesktop desktop_;
    std::vector<std::shared_ptr<GtkWebViewWindow>> windows_;
    GtkMenus menus_{loop_, executor_};
};

}  // namespace
}  // namespace gtk

std::expected<std::unique_ptr<Backend>, std::string> create_platform_backend() {
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return std::unexpected(std::string("cannot open a display") +
                               (display != nullptr ? std::string(" (DISPLAY=") + display + ")"
                                                   : std::string(" (DISPLAY is not set)")));
    }
    return std::make_unique<gtk::GtkBackend>();
}

}  // namespace kt::shell
