#pragma once

// The menu group's state: every menu node alive (by its key, for the
// activations that the platform reports), and which menu each window's
// menu bar shows.  A change to a node shows the bars of its tree again;
// an activation of an item reaches the pages as the event kMenuEventName
// with the payload {"id": <the item's id>} (and "checked" for a check
// item), addressed to the window where it happened.  Main thread only.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/app/core/menu/menu_node.h"
#include "shell/support/json.h"

namespace kt::shell {

class AppHandle;

inline constexpr std::string_view kMenuEventName = "kestrin:menu";

class MenuStore {
public:
    explicit MenuStore(MenuLimits limits = {}) : limits_(limits) {}

    const MenuLimits& limits() const noexcept { return limits_; }

    // A new node with a fresh key and the id "<kind>-<key>"; refused when
    // as many nodes as the limit allows are alive.
    std::expected<std::shared_ptr<MenuNode>, std::string> create(MenuKind kind);

    // The node's resource id; one is given now if it has none (never had
    // one, or the page closed it).
    ResourceId publish(ResourceTable& resources, const std::shared_ptr<MenuNode>& node);
    // {"rid", "id", "kind"}, and "item" with the name of a predefined item.
    Json describe(ResourceTable& resources, const std::shared_ptr<MenuNode>& node);

    // Shows `menu` as the menu bar of `window`; answers the menu that the
    // bar showed before (null for none).
    std::expected<std::shared_ptr<MenuNode>, std::string> set_window_menu(
        AppHandle& app, WebViewWindow& window, std::shared_ptr<MenuNode> menu);
    // Shows `menu` as the menu bar of every window, in place of their own.
    std::expected<std::shared_ptr<MenuNode>, std::string> set_app_menu(
        AppHandle& app, std::shared_ptr<MenuNode> menu);
    std::expected<void, std::string> popup(AppHandle& app, WebViewWindow& window,
                                           const MenuNode& menu, std::optional<MenuPosition> at);

    // `node` changed: the bars that show its tree are shown again.
    void changed(AppHandle& app, MenuNode& node);
    void activated(AppHandle& app, const MenuActivation& activation);

    // What a menu shows: its items as platform entries.
    std::vector<MenuEntry> entries(const AppHandle& app, const MenuNode& menu) const;

private:
    std::shared_ptr<MenuNode> bar_of(std::string_view window_label) const;
    std::expected<void, std::string> show_bar(AppHandle& app, WebViewWindow& window);

    MenuLimits limits_;
    std::uint64_t next_key_ = 1;
    std::unordered_map<std::uint64_t, std::weak_ptr<MenuNode>> nodes_;
    std::shared_ptr<MenuNode> app_menu_;
    std::map<std::string, std::shared_ptr<MenuNode>, std::less<>> window_menus_;
};

}  // namespace kt::shell
