#pragma once

// Making menu nodes from what the page sends: a kind and its options,
// with items that are resource ids of existing nodes or the kind and
// options of new ones.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/core/menu/menu_store.h"
#include "shell/app/resource_table.h"
#include "shell/support/json.h"

namespace kt::shell {

class AppHandle;

// An icon: the id of an image resource (plugin:image), or {"width",
// "height", "rgba": bytes, four a pixel}; either within the icon bound.
std::expected<std::shared_ptr<const RgbaImage>, std::string> read_icon(
    Json value, const ResourceTable& resources, const MenuLimits& limits, std::string_view command);

// A text of a node (its text or its id), within the limit.
std::expected<std::string, std::string> checked_text(std::string text, std::string_view what,
                                                     const MenuLimits& limits);

// Makes the nodes of one call.  Nodes made but not kept (the call failed)
// are released with the maker; kept ones get their resource ids from
// `publish`.
class MenuMaker {
public:
    MenuMaker(AppHandle& app, MenuStore& store, std::string_view command)
        : app_(app), store_(store), command_(command) {}

    // A node of `kind` ("menu", "submenu", "item", "check", "icon",
    // "predefined") with `options` (an object, or null for none):
    //   id, text, enabled, checked, accelerator, icon, item (the
    //   predefined item's name), items.
    std::expected<std::shared_ptr<MenuNode>, std::string> make(std::string_view kind, Json options);

    // The nodes that `items` names: one entry or a list of entries, each a
    // resource id or an object {"kind", ...options}.
    std::expected<std::vector<std::shared_ptr<MenuNode>>, std::string> items(Json items);

    // Gives every node made a resource id.
    void publish();

private:
    std::expected<std::shared_ptr<MenuNode>, std::string> make(MenuKind kind, Json& options,
                                                               std::size_t depth);
    std::expected<std::vector<std::shared_ptr<MenuNode>>, std::string> items(Json& items,
                                                                             std::size_t depth);

    AppHandle& app_;
    MenuStore& store_;
    std::string_view command_;
    std::vector<std::shared_ptr<MenuNode>> made_;
};

// The node under resource id `rid`.
std::expected<std::shared_ptr<MenuNode>, std::string> menu_node(AppHandle& app, ResourceId rid);

}  // namespace kt::shell
