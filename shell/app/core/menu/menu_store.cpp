/*
 * Turns the menu trees that pages build into platform entries and records which tree each window's
 * menu bar shows. `create` hands out nodes with rising keys and keeps only weak references, so
 * `activated` can find a live node by key without keeping it alive. `set_window_menu` and
 * `set_app_menu` record a bar and call `show_bar`. `show_bar` takes the window's own menu first,
 * then the app menu, and passes the entries built by `entries` and `entry_of` to `native_menus`.
 * `changed` shows again every bar whose tree holds the changed node, and `activated` uses it after
 * a check item flips.
 */
#include "shell/app/core/menu/menu_store.h"

#include "shell/app/app_handle.h"
#include "shell/app/core/menu/predefined_items.h"

namespace kt::shell {
namespace {

// Both `menu` and `submenu` become submenu entries. The return after the switch covers a value
// outside the listed enumerators.
MenuEntryKind entry_kind(MenuKind kind) {
    switch (kind) {
        case MenuKind::menu:
        case MenuKind::submenu:
            return MenuEntryKind::submenu;
        case MenuKind::item:
            return MenuEntryKind::item;
        case MenuKind::check:
            return MenuEntryKind::check;
        case MenuKind::icon:
            return MenuEntryKind::icon;
        case MenuKind::predefined:
            return MenuEntryKind::predefined;
    }
    return MenuEntryKind::item;
}

// Recursive: each child becomes a nested entry, so the whole subtree is copied depth-first into
// plain values that no longer point at the nodes.
MenuEntry entry_of(const MenuNode& node, const PackageInfo& package) {
    MenuEntry entry{
        .key = node.key(),
        .kind = entry_kind(node.kind()),
        .text = node.text,
        .enabled = node.enabled,
        .checked = node.checked,
        .accelerator = node.accelerator,
        .icon = node.icon,
        .predefined = node.predefined,
        .about_name = {},
        .about_version = {},
        .children = {},
    };
    // Only the about item carries the package name and version, so the platform can label it
    // without its own access to the package.
    if (node.kind() == MenuKind::predefined && node.predefined == PredefinedItem::about) {
        entry.about_name = package.name;
        entry.about_version = package.version.to_string();
    }
    entry.children.reserve(node.items().size());
    for (const auto& item : node.items()) entry.children.push_back(entry_of(*item, package));
    return entry;
}

}  // namespace

std::expected<std::shared_ptr<MenuNode>, std::string> MenuStore::create(MenuKind kind) {
    // Dead weak references are swept only once the count reaches the limit, so below it the map
    // may still hold expired keys. With a limit of 3 and one of 3 entries dead, the sweep leaves 2
    // and creation goes on.
    if (nodes_.size() >= limits_.nodes) {
        std::erase_if(nodes_, [](const auto& entry) { return entry.second.expired(); });
    }
    if (nodes_.size() >= limits_.nodes) {
        return std::unexpected("there are " + std::to_string(limits_.nodes) +
                               " menus and menu items already, as many as there may be");
    }
    // Keys start at 1 and only increase, so a key reported for a dropped node does not match a
    // newer node.
    std::uint64_t key = next_key_++;
    auto node = std::make_shared<MenuNode>(kind, key);
    // With key 7, the id is the kind's name followed by "-7".
    node->id = std::string(kind_name(kind)) + "-" + std::to_string(key);
    nodes_.emplace(key, node);
    return node;
}

ResourceId MenuStore::publish(ResourceTable& resources, const std::shared_ptr<MenuNode>& node) {
    // A rid of 0 means none is held. Repeated calls return the same id instead of adding the node
    // to the table again.
    if (node->rid == 0) node->rid = resources.add(node);
    return node->rid;
}

Json MenuStore::describe(ResourceTable& resources, const std::shared_ptr<MenuNode>& node) {
    Json description{
        {"rid", publish(resources, node)},
        {"id", node->id},
        {"kind", kind_name(node->kind())},
    };
    if (node->kind() == MenuKind::predefined) {
        description["item"] = predefined_name(node->predefined);
    }
    return description;
}

std::vector<MenuEntry> MenuStore::entries(const AppHandle& app, const MenuNode& menu) const {
    std::vector<MenuEntry> entries;
    entries.reserve(menu.items().size());
    for (const auto& item : menu.items()) {
        entries.push_back(entry_of(*item, app.context().package_info));
    }
    return entries;
}

// A window's own entry wins even when it holds null, so a window given a null menu shows no bar
// although an app menu exists.
std::shared_ptr<MenuNode> MenuStore::bar_of(std::string_view window_label) const {
    auto own = window_menus_.find(window_label);
    return own != window_menus_.end() ? own->second : app_menu_;
}

std::expected<void, std::string> MenuStore::show_bar(AppHandle& app, WebViewWindow& window) {
    std::shared_ptr<MenuNode> menu = bar_of(window.label());
    // A null menu clears the window's bar.
    if (!menu) return app.native_menus().set_menu_bar(window, nullptr);
    std::vector<MenuEntry> shown = entries(app, *menu);
    // `shown` lives until `set_menu_bar` returns, so passing its address covers the whole call.
    return app.native_menus().set_menu_bar(window, &shown);
}

std::expected<std::shared_ptr<MenuNode>, std::string> MenuStore::set_window_menu(
    AppHandle& app, WebViewWindow& window, std::shared_ptr<MenuNode> menu) {
    const std::string label = window.label();
    // Read before overwriting, so the answer is what the bar showed, possibly the app menu when
    // the window had no menu of its own.
    std::shared_ptr<MenuNode> before = bar_of(label);
    window_menus_[label] = std::move(menu);
    // The new menu stays recorded even when showing it fails.
    if (auto shown = show_bar(app, window); !shown) return std::unexpected(shown.error());
    return before;
}

std::expected<std::shared_ptr<MenuNode>, std::string> MenuStore::set_app_menu(
    AppHandle& app, std::shared_ptr<MenuNode> menu) {
    std::shared_ptr<MenuNode> before = std::move(app_menu_);
    app_menu_ = std::move(menu);
    // Dropping every window's own menu makes `bar_of` fall back to the new app menu for all
    // windows.
    window_menus_.clear();
    for (const auto& window : app.windows()) {
        // The first failure stops the loop, and later windows keep their old bar although
        // `app_menu_` has already changed.
        if (auto shown = show_bar(app, *window); !shown) return std::unexpected(shown.error());
    }
    return before;
}

std::expected<void, std::string> MenuStore::popup(AppHandle& app, WebViewWindow& window,
                                                  const MenuNode& menu,
                                                  std::optional<MenuPosition> at) {
    return app.native_menus().popup(window, entries(app, menu), at);
}

void MenuStore::changed(AppHandle& app, MenuNode& node) {
    // Bars are matched by root pointer, so a change deep in a submenu shows again each bar that
    // displays that tree; show failures are ignored.
    std::shared_ptr<MenuNode> root = node.root();
    for (const auto& window : app.windows()) {
        if (bar_of(window->label()) == root) static_cast<void>(show_bar(app, *window));
    }
}

void MenuStore::activated(AppHandle& app, const MenuActivation& activation) {
    auto found = nodes_.find(activation.key);
    // An unknown key, or a node already destroyed, emits nothing.
    if (found == nodes_.end()) return;
    std::shared_ptr<MenuNode> node = found->second.lock();
    if (!node || !activation.window) return;
    Json payload{{"id", node->id}};
    if (node->kind() == MenuKind::check) {
        // A state reported by the platform wins; without one the flag flips, e.g. from false to
        // true.
        node->checked = activation.checked.value_or(!node->checked);
        payload["checked"] = node->checked;
        changed(app, *node);
    }
    // Nobody may be listening, and a page whose queue is full misses it.
    static_cast<void>(
        app.events().emit(kMenuEventName, payload, EventTarget{activation.window->label()}));
}

}  // namespace kt::shell
