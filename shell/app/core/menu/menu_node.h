#pragma once

// The shell's menus: a menu (what a menu bar or a context menu shows)
// holds items; a submenu is an item that holds items itself.  Every node
// is a resource of the resource table, under the id that the page holds,
// and keeps the page's own id (the text that activations report).
//
// The nodes form trees: an item is in at most one menu at a time, and a
// menu is never an item.  A node lives while the page holds its resource
// id, while a menu holds it, or while it is shown.  Main thread only.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/resource_table.h"
#include "shell/platform/native_menus.h"

namespace kt::shell {

enum class MenuKind { menu, submenu, item, check, icon, predefined };

struct MenuLimits {
    std::size_t nodes = 10'000;          // alive at once
    std::size_t items_per_menu = 1'000;  // in one menu or submenu
    std::size_t levels = 16;             // a menu and the submenus nested in it
    std::size_t text_bytes = 1'024;      // of a text or an id
    std::uint32_t icon_side = 256;       // pixels, either way
};

class MenuNode final : public Resource, public std::enable_shared_from_this<MenuNode> {
public:
    MenuNode(MenuKind kind, std::uint64_t key) : kind_(kind), key_(key) {}

    MenuKind kind() const noexcept { return kind_; }
    // The node's identity towards the platform (MenuEntry::key).
    std::uint64_t key() const noexcept { return key_; }

    bool holds_items() const noexcept {
        return kind_ == MenuKind::menu || kind_ == MenuKind::submenu;
    }
    bool is_separator() const noexcept {
        return kind_ == MenuKind::predefined && predefined == PredefinedItem::separator;
    }
    bool has_text() const noexcept { return kind_ != MenuKind::menu && !is_separator(); }
    bool has_accelerator() const noexcept {
        return kind_ != MenuKind::menu && kind_ != MenuKind::submenu && !is_separator();
    }

    // The menu that holds this node, if any.
    std::shared_ptr<MenuNode> parent() const { return parent_.lock(); }
    // The outermost node above this one (itself when nothing holds it).
    std::shared_ptr<MenuNode> root();
    const std::vector<std::shared_ptr<MenuNode>>& items() const noexcept { return items_; }

    // Puts `items` at `position` (at most items().size()), all or none:
    // refused when the node holds no items, when one of them is a menu, is
    // in a menu already, is given twice, or holds this node, or when the
    // node would hold too many items or nest too deep.
    std::expected<void, std::string> insert(std::size_t position,
                                            const std::vector<std::shared_ptr<MenuNode>>& items,
                                            const MenuLimits& limits);
    // Takes out the item at `position`; null past the end.
    std::shared_ptr<MenuNode> remove_at(std::size_t position);
    // Takes out `item`; false when this node does not hold it.
    bool remove(const MenuNode& item);

    // The first node of this subtree, itself included, whose id is `id`.
    std::shared_ptr<MenuNode> find(std::string_view id);

    // "menu `file`", "check item `bold`" ...: how errors name the node.
    std::string description() const;

    // Called when the page closes the node's resource id.
    void close() override { rid = 0; }

    // The page's view of the node.
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<Accelerator> accelerator;
    std::shared_ptr<const RgbaImage> icon;
    PredefinedItem predefined = PredefinedItem::separator;
    // The node's id in the resource table; 0 while it has none.
    ResourceId rid = 0;

private:
    // Menu levels from this node down: 0 for an item, 1 for a menu of items.
    std::size_t levels_below() const;
    // Menu levels from this node up to its root, itself counted.
    std::size_t levels_above() const;

    const MenuKind kind_;
    const std::uint64_t key_;
    std::vector<std::shared_ptr<MenuNode>> items_;
    std::weak_ptr<MenuNode> parent_;
};

// The name of a kind as the page writes it ("menu", "submenu", "item",
// "check", "icon", "predefined").
std::string_view kind_name(MenuKind kind);
std::optional<MenuKind> kind_named(std::string_view name);

}  // namespace kt::shell
