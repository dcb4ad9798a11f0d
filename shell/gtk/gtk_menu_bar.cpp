#include "shell/gtk/gtk_menu_bar.h"

namespace kt::shell::gtk {

MenuBar::MenuBar(GtkWindow* toplevel, MenuView::Activated activated)
    : toplevel_(toplevel)
    , bar_(adopt_object(GTK_WIDGET(g_object_ref_sink(gtk_menu_bar_new()))))
    , accelerators_(adopt_object(gtk_accel_group_new())) {
    gtk_window_add_accel_group(toplevel_, accelerators_.get());
    view_ = std::make_unique<MenuView>(GTK_MENU_SHELL(bar_.get()), accelerators_.get(),
                                       std::move(activated));
    gtk_widget_show(bar_.get());
}

MenuBar::~MenuBar() {
    // The items first, while the bar that holds them and the group that
    // holds their accelerators still exist.
    view_.reset();
    gtk_window_remove_accel_group(toplevel_, accelerators_.get());
    gtk_widget_destroy(bar_.get());
}

}  // namespace kt::shell::gtk
