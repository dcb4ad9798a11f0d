#pragma once

// Native menus: a menu bar above a window's web view, and context menus.
// The shell keeps the menus themselves (shell/app/core/menu/); the back
// end shows snapshots of them and reports activations.  Main thread only.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/context/rgba_image.h"
#include "shell/platform/web_view_window.h"

namespace kt::shell {

// A key combination that activates a menu item.
struct Accelerator {
    enum Modifier : std::uint8_t { control = 1, shift = 2, alt = 4, super = 8 };
    std::uint8_t modifiers = 0;
    // One printable ASCII character (letters in upper case: "S", "5", ","),
    // or a named key: "F1" ... "F24", "Space", "Enter", "Escape",
    // "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    // "Up", "Down", "Left", "Right".
    std::string key;

    bool operator==(const Accelerator&) const = default;
};

// The items that do a job of their own.
enum class PredefinedItem {
    separator,
    copy,
    cut,
    paste,
    select_all,
    undo,
    redo,
    minimize,
    maximize,
    fullscreen,
    hide,
    close_window,
    quit,
    about,
};

enum class MenuEntryKind { submenu, item, check, icon, predefined };

// One entry of a menu as it is to be shown.
struct MenuEntry {
    // The item's identity in the shell; activations name it, and entries of
    // two snapshots with the same key are the same item.
    std::uint64_t key = 0;
    MenuEntryKind kind = MenuEntryKind::item;
    std::string text;
    bool enabled = true;
    bool checked = false;  // check items
    std::optional<Accelerator> accelerator;
    std::shared_ptr<const RgbaImage> icon;                  // icon items; may be null
    PredefinedItem predefined = PredefinedItem::separator;  // predefined items
    // For the about item: the name and version the box shows.
    std::string about_name;
    std::string about_version;
    std::vector<MenuEntry> children;  // submenus
};

// An item that the user clicked or whose accelerator was pressed.
// Predefined items do their job in the back end and are not reported.
struct MenuActivation {
    std::shared_ptr<WebViewWindow> window;  // where it was activated
    std::uint64_t key = 0;
    std::optional<bool> checked;  // a check item's state after the activation
};

// Logical pixels from the top left corner of the window's web view.
struct MenuPosition {
    double x = 0;
    double y = 0;
};

class NativeMenus {
public:
    virtual ~NativeMenus() = default;

    // Where activations go; replaces the handler set before.
    virtual void on_activation(std::function<void(MenuActivation)> handler) = 0;

    // Shows `entries` as the menu bar above the web view of `window`, with
    // the accelerators of their items bound in that window; null removes
    // the bar.  Showing entries of the same shape as before (the same keys
    // and kinds in the same places) updates the bar in place.
    virtual std::expected<void, std::string> set_menu_bar(
        WebViewWindow& window, const std::vector<MenuEntry>* entries) = 0;

    // Shows `entries` as a context menu of `window`, at `at` or at the
    // pointer; it closes on a click outside or a key press (Escape) as
    // such menus do.  Answers once the menu is up.
    virtual std::expected<void, std::string> popup(WebViewWindow& window,
                                                   const std::vector<MenuEntry>& entries,
                                                   std::optional<MenuPosition> at) = 0;
};

}  // namespace kt::shell
