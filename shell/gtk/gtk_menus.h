#pragma once

// The GTK back end's menus: each window's menu bar (a MenuBar that the
// window holds above its web view) and one context menu at a time.
// Predefined items do their job here; the others are reported to the
// shell.

#include <functional>
#include <memory>
#include <vector>

#include "shell/gtk/event_loop.h"
#include "shell/gtk/gtk_menu_view.h"
#include "shell/platform/native_menus.h"
#include "shell/runtime/main_thread.h"

namespace kt::shell::gtk {

class GtkWebViewWindow;

class GtkMenus final : public NativeMenus {
public:
    GtkMenus(EventLoop& loop, MainThreadExecutor& main_thread);
    ~GtkMenus() override;
    GtkMenus(const GtkMenus&) = delete;
    GtkMenus& operator=(const GtkMenus&) = delete;

    void on_activation(std::function<void(MenuActivation)> handler) override;
    std::expected<void, std::string> set_menu_bar(WebViewWindow& window,
                                                  const std::vector<MenuEntry>* entries) override;
    std::expected<void, std::string> popup(WebViewWindow& window,
                                           const std::vector<MenuEntry>& entries,
                                           std::optional<MenuPosition> at) override;

    // Before the windows go: the context menu hangs on a web view.
    void close_context_menu();

private:
    struct ContextMenu;

    MenuView::Activated activation_in(std::weak_ptr<GtkWebViewWindow> window);
    void run_predefined(const std::shared_ptr<GtkWebViewWindow>& window, const MenuEntry& entry);
    static void on_context_menu_closed(GtkMenuShell* menu, gpointer self);

    EventLoop& loop_;
    MainThreadExecutor& main_thread_;
    std::function<void(MenuActivation)> handler_;
    std::unique_ptr<ContextMenu> context_menu_;
    std::uint64_t context_menus_shown_ = 0;
};

}  // namespace kt::shell::gtk
