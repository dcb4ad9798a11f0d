/*
 * Implements the tree operations of MenuNode: kind names as the page writes them, walks up weak
 * parent links, depth counts, all-or-nothing insertion, removal, search by page id, and the text
 * that errors use to name a node. A menu holds its items strongly and each item points back
 * weakly. So a removed item lives on only while some caller keeps the returned pointer.
 */
#include "shell/app/core/menu/menu_node.h"

#include <algorithm>
#include <array>
#include <set>

namespace kt::shell {
namespace {

// kind_name and kind_named both scan this table linearly. A kind without a row here maps to "item"
// in kind_name and cannot be named by the page at all.
constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kKindNames{{
    {MenuKind::menu, "menu"},
    {MenuKind::submenu, "submenu"},
    {MenuKind::item, "item"},
    {MenuKind::check, "check"},
    {MenuKind::icon, "icon"},
    {MenuKind::predefined, "predefined"},
}};

}  // namespace

std::string_view kind_name(MenuKind kind) {
    for (const auto& [k, name] : kKindNames) {
        if (k == kind) return name;
    }
    // Reached only for a kind missing from the table.
    return "item";
}

std::optional<MenuKind> kind_named(std::string_view name) {
    for (const auto& [kind, text] : kKindNames) {
        if (text == name) return kind;
    }
    return std::nullopt;
}

// shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns this node, so nodes
// must be made through shared ownership.
std::shared_ptr<MenuNode> MenuNode::root() {
    std::shared_ptr<MenuNode> node = shared_from_this();
    while (auto up = node->parent()) node = std::move(up);
    return node;
}

// Counts the menu levels this subtree adds. A menu holding a submenu of items gives 2, because the
// submenu gives 1 and the menu adds 1. An empty menu gives 1, and any non-holding item gives 0.
std::size_t MenuNode::levels_below() const {
    if (!holds_items()) return 0;
    std::size_t deepest = 0;
    for (const auto& item : items_) deepest = std::max(deepest, item->levels_below());
    return deepest + 1;
}

// A root counts 1 and an item directly in it counts 2, so inserting below a node adds this number
// to the inserted subtree's depth.
std::size_t MenuNode::levels_above() const {
    std::size_t levels = 1;
    for (auto up = parent(); up; up = up->parent()) ++levels;
    return levels;
}

std::expected<void, std::string> MenuNode::insert(
    std::size_t position, const std::vector<std::shared_ptr<MenuNode>>& items,
    const MenuLimits& limits) {
    if (!holds_items()) return std::unexpected(description() + " holds no items");
    if (items_.size() + items.size() > limits.items_per_menu) {
        return std::unexpected(description() + " would hold more than " +
                               std::to_string(limits.items_per_menu) + " items");
    }
    // Every check runs on every given item before anything changes, so a refused call leaves
    // items_ and all parent links untouched.
    std::set<const MenuNode*> given;
    const std::size_t above = levels_above();
    for (const auto& item : items) {
        if (item->kind() == MenuKind::menu) {
            return std::unexpected(item->description() +
                                   " cannot be an item of another menu: make it a submenu");
        }
        if (!given.insert(item.get()).second) {
            return std::unexpected(item->description() + " is given twice");
        }
        if (item->parent()) return std::unexpected(item->description() + " is already in a menu");
        // Walks from this node up to its root. Inserting this node or one of its ancestors would
        // make a cycle of strong ownership.
        for (const MenuNode* up = this; up != nullptr; up = up->parent().get()) {
            if (up == item.get()) {
                return std::unexpected(item->description() + " cannot be an item of itself");
            }
        }
        // With levels 16, a submenu whose levels_below is 2, inserted into a node whose
        // levels_above is 15, gives 17 and is refused.
        if (above + item->levels_below() > limits.levels) {
            return std::unexpected("menus would nest more than " + std::to_string(limits.levels) +
                                   " levels deep");
        }
    }
    // A position past the end is clamped, so it appends instead of indexing out of range.
    position = std::min(position, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), items.begin(),
                  items.end());
    // Parents are set only after the insert succeeds. The weak link keeps an item from owning its
    // menu.
    for (const auto& item : items) item->parent_ = weak_from_this();
    return {};
}

std::shared_ptr<MenuNode> MenuNode::remove_at(std::size_t position) {
    if (position >= items_.size()) return nullptr;
    // The vector's pointer is moved out, so the returned pointer may be the item's last owner.
    std::shared_ptr<MenuNode> item = std::move(items_[position]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    // Clearing the link lets the item be inserted into another menu later, because insert refuses
    // items that still have a parent.
    item->parent_.reset();
    return item;
}

bool MenuNode::remove(const MenuNode& item) {
    // Matches by address among direct items only. A node with the same id, or one nested in a
    // submenu, does not count.
    auto found =
        std::ranges::find_if(items_, [&](const auto& held) { return held.get() == &item; });
    if (found == items_.end()) return false;
    return remove_at(static_cast<std::size_t>(found - items_.begin())) != nullptr;
}

std::shared_ptr<MenuNode> MenuNode::find(std::string_view wanted) {
    // Searches depth first: the node itself, then each item's subtree in order. When ids repeat,
    // the first one met wins.
    if (id == wanted) return shared_from_this();
    for (const auto& item : items_) {
        if (auto found = item->find(wanted)) return found;
    }
    return nullptr;
}

std::string MenuNode::description() const {
    std::string_view what;
    switch (kind_) {
        case MenuKind::menu:
            what = "menu";
            break;
        case MenuKind::submenu:
            what = "submenu";
            break;
        case MenuKind::item:
            what = "menu item";
            break;
        case MenuKind::check:
            what = "check item";
            break;
        case MenuKind::icon:
            what = "icon item";
            break;
        case MenuKind::predefined:
            // A separator is a predefined item, but errors name it as a separator.
            what = is_separator() ? "separator" : "predefined item";
            break;
    }
    // A check item with id bold gives "check item `bold`". An empty id gives "check item ``".
    return std::string(what) + " `" + id + "`";
}

}  // namespace kt::shell
