#pragma once

// A window's menu bar: the GtkMenuBar above the web view and the
// accelerator group, bound to the window, that its items' accelerators
// live in.  Owned by the window; it must not outlive the toplevel.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/gtk_menu_view.h"

namespace kt::shell::gtk {

class MenuBar {
public:
    MenuBar(GtkWindow* toplevel, MenuView::Activated activated);
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    GtkWidget* widget() const noexcept { return bar_.get(); }
    void show(const std::vector<MenuEntry>& entries) { view_->show(entries); }

private:
    GtkWindow* toplevel_;
    GObjectPtr<GtkWidget> bar_;
    GObjectPtr<GtkAccelGroup> accelerators_;
    std::unique_ptr<MenuView> view_;
};

}  // namespace kt::shell::gtk
