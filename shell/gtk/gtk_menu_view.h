#pragma once

// The GTK widgets of one shown menu (a menu bar's or a context menu's
// items), built from the shell's entries.  Showing entries of the same
// shape again updates the widgets in place, so that an open menu stays
// open; another shape rebuilds them.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "shell/gtk/gtk_accelerator.h"
#include "shell/platform/native_menus.h"

namespace kt::shell::gtk {

class MenuView {
public:
    // An item was chosen: its entry as last shown (without children) and,
    // for a check item, its state now.
    using Activated = std::function<void(const MenuEntry& entry, std::optional<bool> checked)>;

    // The items go into `shell`, which the caller owns.  With
    // `accelerators`, the items' accelerators are bound there; without,
    // they are only shown.
    MenuView(GtkMenuShell* shell, GtkAccelGroup* accelerators, Activated activated);
    ~MenuView();
    MenuView(const MenuView&) = delete;
    MenuView& operator=(const MenuView&) = delete;

    void show(const std::vector<MenuEntry>& entries);

private:
    struct Item {
        GtkWidget* widget = nullptr;  // held by its menu shell
        GtkWidget* label = nullptr;   // the item's GtkAccelLabel; null for a separator
        GtkWidget* image = nullptr;   // icon items
        gulong activate_handler = 0;
        MenuEntry state;  // as shown, without children
        std::optional<KeyCombination> bound;
        std::optional<KeyCombination> displayed;
    };
    struct Binding;

    void build(GtkMenuShell* shell, const std::vector<MenuEntry>& entries);
    GtkWidget* make_item(const MenuEntry& entry);
    void update(Item& item, const MenuEntry& entry);
    void update_all(const std::vector<MenuEntry>& entries);
    void clear();
    static void on_activate(GtkMenuItem* widget, gpointer binding);

    GtkMenuShell* shell_;
    GtkAccelGroup* accelerators_;
    Activated activated_;
    std::vector<MenuEntry> shown_;
    std::vector<GtkWidget*> top_items_;
    std::unordered_map<std::uint64_t, Item> items_;
};

}  // namespace kt::shell::gtk
