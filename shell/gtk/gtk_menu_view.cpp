/*
 * Mirrors a tree of MenuEntry values as GTK menu items in a given menu shell. show rebuilds
 * everything unless the new tree matches the last one in key, kind and predefined item at every
 * position, in which case update changes the existing widgets in place. items_ maps each key to
 * its widgets, the combinations shown and bound, and the last state applied; top_items_ holds the
 * widgets appended to the root shell; shown_ keeps the last tree for the shape check. Each
 * activatable item carries a heap Binding, so its handler finds the item by key and passes a copy
 * of its state to the activated_ callable.
 */
#include "shell/gtk/gtk_menu_view.h"

#include "shell/gtk/window_icon.h"

namespace kt::shell::gtk {
namespace {

bool same_shape(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Text, enabled, checked, accelerator and icon may differ and still count as the same
        // shape, because update can change those in place.
        if (a[i].key != b[i].key || a[i].kind != b[i].kind || a[i].predefined != b[i].predefined ||
            !same_shape(a[i].children, b[i].children)) {
            return false;
        }
    }
    return true;
}

bool is_separator(const MenuEntry& entry) {
    return entry.kind == MenuEntryKind::predefined && entry.predefined == PredefinedItem::separator;
}

bool same_keys(const std::optional<KeyCombination>& a, const std::optional<KeyCombination>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Two empty values are equal; otherwise both key and modifiers must match.
    return !a || (a->key == b->key && a->modifiers == b->modifiers);
}

MenuEntry without_children(const MenuEntry& entry) {
    MenuEntry state = entry;
    // Children are dropped so each item's stored state describes that item alone.
    state.children.clear();
    return state;
}

}  // namespace

// What an item's signal handler knows: the view and the item's key.
struct MenuView::Binding {
    MenuView* view;
    std::uint64_t key;
};

MenuView::MenuView(GtkMenuShell* shell, GtkAccelGroup* accelerators, Activated activated)
    : shell_(shell), accelerators_(accelerators), activated_(std::move(activated)) {}

MenuView::~MenuView() {
    clear();
}

void MenuView::show(const std::vector<MenuEntry>& entries) {
    // With no top items yet, on the first call or after an empty tree, the tree is built even when
    // the shapes match.
    if (!top_items_.empty() && same_shape(shown_, entries)) {
        update_all(entries);
    } else {
        clear();
        build(shell_, entries);
    }
    shown_ = entries;
}

void MenuView::update_all(const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        auto found = items_.find(entry.key);
        // An entry whose key has no item is skipped, but its children are still visited.
        if (found != items_.end()) update(found->second, entry);
        update_all(entry.children);
    }
}

void MenuView::clear() {
    for (auto& [key, item] : items_) {
        // Disconnecting before the destroy also frees each item's Binding through the destroy
        // notify given at connect time.
        if (item.activate_handler != 0)
            g_signal_handler_disconnect(item.widget, item.activate_handler);
        item.activate_handler = 0;
    }
    // Destroying the top items destroys their submenus and what they hold.
    for (GtkWidget* widget : top_items_) gtk_widget_destroy(widget);
    top_items_.clear();
    items_.clear();
    shown_.clear();
}

void MenuView::build(GtkMenuShell* shell, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        GtkWidget* widget = make_item(entry);
        if (entry.kind == MenuEntryKind::submenu) {
            GtkWidget* submenu = gtk_menu_new();
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
            build(GTK_MENU_SHELL(submenu), entry.children);
        }
        gtk_menu_shell_append(shell, widget);
        gtk_widget_show_all(widget);
        // Only root-level widgets are tracked; nested ones go with the submenu that holds them.
        if (shell == shell_) top_items_.push_back(widget);
    }
}

GtkWidget* MenuView::make_item(const MenuEntry& entry) {
    Item item;
    if (is_separator(entry)) {
        // A separator has no label, so update sets no text or accelerator on it.
        item.widget = gtk_separator_menu_item_new();
    } else {
        item.widget =
            entry.kind == MenuEntryKind::check ? gtk_check_menu_item_new() : gtk_menu_item_new();
        item.label = gtk_accel_label_new("");
        gtk_label_set_xalign(GTK_LABEL(item.label), 0.0F);
        if (entry.kind == MenuEntryKind::icon) {
            GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
            item.image = gtk_image_new();
            gtk_box_pack_start(GTK_BOX(box), item.image, FALSE, FALSE, 0);
            gtk_box_pack_start(GTK_BOX(box), item.label, TRUE, TRUE, 0);
            gtk_container_add(GTK_CONTAINER(item.widget), box);
        } else {
            gtk_container_add(GTK_CONTAINER(item.widget), item.label);
        }
    }
    update(item, entry);
    // A submenu's own activation only opens it.
    if (!is_separator(entry) && entry.kind != MenuEntryKind::submenu) {
        // The Binding lives as long as the connection: the destroy notify deletes it when the
        // handler is disconnected or the widget is finalized.
        auto* binding = new Binding{this, entry.key};
        item.activate_handler = g_signal_connect_data(
            item.widget, "activate", G_CALLBACK(&on_activate), binding,
            [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); },
            static_cast<GConnectFlags>(0));
    }
    // The widget pointer is taken before the move so it can still be returned.
    GtkWidget* widget = item.widget;
    items_[entry.key] = std::move(item);
    return widget;
}

void MenuView::update(Item& item, const MenuEntry& entry) {
    // The text is set only when it differs, so an in-place update leaves an unchanged label alone.
    if (item.label != nullptr && gtk_label_get_text(GTK_LABEL(item.label)) != entry.text) {
        gtk_label_set_text(GTK_LABEL(item.label), entry.text.c_str());
    }
    gtk_widget_set_sensitive(item.widget, entry.enabled);
    if (entry.kind == MenuEntryKind::check) {
        auto* check = GTK_CHECK_MENU_ITEM(item.widget);
        if (gtk_check_menu_item_get_active(check) != entry.checked) {
            // Setting the state activates the item, which is no choice of
            // the user's.
            if (item.activate_handler != 0)
                g_signal_handler_block(item.widget, item.activate_handler);
            gtk_check_menu_item_set_active(check, entry.checked);
            if (item.activate_handler != 0) {
                g_signal_handler_unblock(item.widget, item.activate_handler);
            }
        }
    }

    std::optional<KeyCombination> wanted;
    // Only items with a label display a combination; separators never get one.
    if (entry.accelerator && item.label != nullptr) wanted = key_combination(*entry.accelerator);
    if (!same_keys(item.displayed, wanted)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(item.label), wanted ? wanted->key : 0,
                                  wanted ? wanted->modifiers : static_cast<GdkModifierType>(0));
        item.displayed = wanted;
    }
    // GTK takes no accelerator on keys that move the focus or type text
    // unless a modifier is held; those are shown only.
    std::optional<KeyCombination> bindable;
    // Without an accelerator group, combinations are shown but never bound.
    if (wanted && accelerators_ != nullptr &&
        gtk_accelerator_valid(wanted->key, wanted->modifiers)) {
        bindable = wanted;
    }
    if (!same_keys(item.bound, bindable)) {
        if (item.bound) {
            // The old binding is removed before the new one is added, so one item never holds two
            // combinations.
            gtk_widget_remove_accelerator(item.widget, accelerators_, item.bound->key,
                                          item.bound->modifiers);
        }
        if (bindable) {
            gtk_widget_add_accelerator(item.widget, "activate", accelerators_, bindable->key,
                                       bindable->modifiers, GTK_ACCEL_VISIBLE);
        }
        item.bound = bindable;
    }

    // The icon is reconverted only when it changed from the last state; a missing icon or a failed
    // conversion leaves the image empty.
    if (item.image != nullptr && item.state.icon != entry.icon) {
        GObjectPtr<GdkPixbuf> pixbuf;
        if (entry.icon) {
            auto made = pixbuf_from_rgba(*entry.icon);
            if (made) pixbuf = std::move(*made);
        }
        gtk_image_set_from_pixbuf(GTK_IMAGE(item.image), pixbuf.get());
    }
    item.state = without_children(entry);
}

void MenuView::on_activate(GtkMenuItem* widget, gpointer data) {
    const auto& binding = *static_cast<Binding*>(data);
    MenuView& view = *binding.view;
    auto found = view.items_.find(binding.key);
    if (found == view.items_.end()) return;
    // Copies: what the handler does may rebuild this view.
    MenuEntry entry = found->second.state;
    std::optional<bool> checked;
    if (entry.kind == MenuEntryKind::check) {
        // GTK has toggled the item before "activate", so this reads the state the user just chose.
        checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) != FALSE;
    }
    // The callable is copied as well, so it survives a handler that destroys or rebuilds this
    // view.
    Activated activated = view.activated_;
    activated(entry, checked);
}

}  // namespace kt::shell::gtk
