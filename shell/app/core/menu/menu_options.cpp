/*
 * Turns the JSON that the page sends into menu nodes. MenuMaker::make resolves the kind name,
 * reads an options record, creates the node in the store and fills the fields that suit its kind.
 * Its items option recurses through items, whose entries are either resource ids of existing nodes
 * or objects made in turn. Each created node is remembered in made_, so publish gives resource ids
 * only once the whole call has succeeded. read_icon and checked_text hold the size limits that the
 * plugin commands share.
 */
#include "shell/app/core/menu/menu_options.h"

#include "shell/app/app_handle.h"
#include "shell/app/core/image_resource.h"
#include "shell/app/core/menu/accelerator_text.h"
#include "shell/app/core/menu/predefined_items.h"
#include "shell/ipc/arguments.h"

namespace kt::shell {
namespace {

// The object form of an icon: sides in pixels and four bytes per pixel.
struct RgbaIconArguments {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgba;
    static constexpr auto fields() {
        return std::tuple{field("width", &RgbaIconArguments::width),
                          field("height", &RgbaIconArguments::height),
                          field("rgba", &RgbaIconArguments::rgba)};
    }
};

// Every option may be left out, which keeps the node's default. Options that do not suit the kind
// are ignored, except items, which is refused on a node that holds none.
struct MenuOptions {
    std::optional<std::string> id;
    std::optional<std::string> text;
    std::optional<bool> enabled;
    std::optional<bool> checked;
    std::optional<std::string> accelerator;
    std::optional<Json> icon;
    std::optional<std::string> item;
    std::optional<Json> items;
    static constexpr auto fields() {
        return std::tuple{
            field("id", &MenuOptions::id),
            field("text", &MenuOptions::text),
            field("enabled", &MenuOptions::enabled),
            field("checked", &MenuOptions::checked),
            field("accelerator", &MenuOptions::accelerator),
            field("icon", &MenuOptions::icon),
            field("item", &MenuOptions::item),
            field("items", &MenuOptions::items),
        };
    }
};

// Builds the list of predefined names for error messages, in this fixed order. predefined_name
// supplies each name.
std::string predefined_names() {
    std::string names;
    for (auto item : {PredefinedItem::separator, PredefinedItem::copy, PredefinedItem::cut,
                      PredefinedItem::paste, PredefinedItem::select_all, PredefinedItem::undo,
                      PredefinedItem::redo, PredefinedItem::minimize, PredefinedItem::maximize,
                      PredefinedItem::fullscreen, PredefinedItem::hide,
                      PredefinedItem::close_window, PredefinedItem::quit, PredefinedItem::about}) {
        if (!names.empty()) names += ", ";
        names += predefined_name(item);
    }
    return names;
}

std::expected<void, std::string> check_icon_size(std::uint32_t width, std::uint32_t height,
                                                 const MenuLimits& limits) {
    // With icon_side 256, a 300 x 10 icon is refused, and so is one with either side 0.
    if (width == 0 || height == 0 || width > limits.icon_side || height > limits.icon_side) {
        return std::unexpected("an icon is 1 to " + std::to_string(limits.icon_side) +
                               " pixels wide and high, not " + std::to_string(width) + " x " +
                               std::to_string(height));
    }
    return {};
}

}  // namespace

std::expected<std::shared_ptr<const RgbaImage>, std::string> read_icon(
    Json value, const ResourceTable& resources, const MenuLimits& limits,
    std::string_view command) {
    // A number names an existing image resource, and that image must fit the same side limit.
    if (value.is_number()) {
        const ArgumentSite site{command, "icon"};
        auto rid = ArgumentValue<ResourceId>::read(std::move(value), site);
        if (!rid) return std::unexpected(rid.error());
        auto image = image_of_resource(resources, *rid);
        if (!image) return std::unexpected(image.error());
        if (auto size = check_icon_size(image->width(), image->height(), limits); !size) {
            return std::unexpected(size.error());
        }
        // The icon shares the image's pixels.
        return std::make_shared<const RgbaImage>(std::move(*image));
    }
    // Any value other than a number or an object is a type mismatch, reported against the "icon"
    // argument.
    if (!value.is_object()) {
        return std::unexpected(ArgumentSite{command, "icon"}.error(
            mismatch(value, "an image resource id or an object {width, height, rgba}")));
    }
    auto icon = read_record<RgbaIconArguments>(value, command);
    if (!icon) return std::unexpected(icon.error());
    if (auto size = check_icon_size(icon->width, icon->height, limits); !size) {
        return std::unexpected(size.error());
    }
    // The sides are checked first, so both are at most icon_side. Under the default limit this is
    // at most 256 x 256 x 4 = 262,144 bytes, computed in size_t.
    const std::size_t expected = std::size_t{icon->width} * icon->height * 4;
    if (icon->rgba.size() != expected) {
        return std::unexpected("an icon of " + std::to_string(icon->width) + " x " +
                               std::to_string(icon->height) + " pixels has " +
                               std::to_string(expected) + " bytes of RGBA, not " +
                               std::to_string(icon->rgba.size()));
    }
    // The checked RGBA bytes move into the new image.
    return std::make_shared<const RgbaImage>(std::move(icon->rgba), icon->width, icon->height);
}

std::expected<std::string, std::string> checked_text(std::string text, std::string_view what,
                                                     const MenuLimits& limits) {
    // Counts bytes, not characters, so multi-byte UTF-8 text reaches the limit sooner.
    if (text.size() > limits.text_bytes) {
        return std::unexpected("the " + std::string(what) + " is longer than " +
                               std::to_string(limits.text_bytes) + " bytes");
    }
    return text;
}

std::expected<std::shared_ptr<MenuNode>, std::string> menu_node(AppHandle& app, ResourceId rid) {
    // Every case where the table gives no MenuNode for rid gets the same error.
    auto node = app.resources().get<MenuNode>(rid);
    if (!node) {
        return std::unexpected("resource id " + std::to_string(rid) +
                               " is not a menu or a menu item");
    }
    return node;
}

std::expected<std::shared_ptr<MenuNode>, std::string> MenuMaker::make(std::string_view kind,
                                                                      Json options) {
    // The public entry starts at depth 0. options is taken by value so the private overload can
    // move parts out of it.
    auto known = kind_named(kind);
    if (!known) {
        return std::unexpected(
            "`" + std::string(kind) +
            "` is not a kind of menu node (menu, submenu, item, check, icon, predefined)");
    }
    return make(*known, options, 0);
}

std::expected<std::vector<std::shared_ptr<MenuNode>>, std::string> MenuMaker::items(Json list) {
    return items(list, 0);
}

void MenuMaker::publish() {
    // Call only after the whole command succeeded. Clearing made_ keeps a second call from
    // publishing the same nodes again.
    for (const auto& node : made_) store_.publish(app_.resources(), node);
    made_.clear();
}

std::expected<std::shared_ptr<MenuNode>, std::string> MenuMaker::make(MenuKind kind,
                                                                      Json& options_value,
                                                                      std::size_t depth) {
    const MenuLimits& limits = store_.limits();
    // depth counts nested items options: the outer node is 0 and each items list adds 1. Stopping
    // here, before reading further, bounds the recursion on deeply nested JSON.
    if (depth > limits.levels) {
        return std::unexpected("menus would nest more than " + std::to_string(limits.levels) +
                               " levels deep");
    }
    auto options = read_record<MenuOptions>(options_value, command_);
    if (!options) return std::unexpected(options.error());
    // The node goes into made_ as soon as it exists, before any later check can fail. A refused
    // node is therefore still tracked and released with the maker.
    auto made = store_.create(kind);
    if (!made) return std::unexpected(made.error());
    std::shared_ptr<MenuNode> node = *made;
    made_.push_back(node);

    // A predefined node takes its text and accelerator from the predefined table, with the text
    // using the package name. The text and accelerator options below may still replace them.
    if (kind == MenuKind::predefined) {
        if (!options->item) {
            return std::unexpected("a predefined item names its `item`: one of " +
                                   predefined_names());
        }
        auto item = predefined_named(*options->item);
        if (!item) {
            return std::unexpected("`" + *options->item + "` is not a predefined item (one of " +
                                   predefined_names() + ")");
        }
        node->predefined = *item;
        node->text = predefined_text(*item, app_.context().package_info.name);
        // Separators have no accelerator, so they get none.
        if (node->has_accelerator()) node->accelerator = predefined_accelerator(*item);
    }
    if (options->id) {
        // An empty id is refused. Leaving id out keeps the node's default empty id.
        if (options->id->empty()) return std::unexpected(std::string("the id is empty"));
        auto id = checked_text(std::move(*options->id), "id", limits);
        if (!id) return std::unexpected(id.error());
        node->id = std::move(*id);
    }
    if (options->text && node->has_text()) {
        auto text = checked_text(std::move(*options->text), "text", limits);
        if (!text) return std::unexpected(text.error());
        node->text = std::move(*text);
    }
    if (options->enabled) node->enabled = *options->enabled;
    // Only check items keep a checked state.
    if (options->checked && kind == MenuKind::check) node->checked = *options->checked;
    // A malformed accelerator string fails the whole node, even though the option itself is
    // optional.
    if (options->accelerator && node->has_accelerator()) {
        auto accelerator = parse_accelerator(*options->accelerator);
        if (!accelerator) return std::unexpected(accelerator.error());
        node->accelerator = std::move(*accelerator);
    }
    // Only icon items keep an icon. The icon option is read, and can fail, only for them.
    if (options->icon && kind == MenuKind::icon) {
        auto icon = read_icon(std::move(*options->icon), app_.resources(), limits, command_);
        if (!icon) return std::unexpected(icon.error());
        node->icon = std::move(*icon);
    }
    // The items are made or looked up in full before insert. insert then checks nesting against
    // the real tree. If it fails, the nodes made so far stay only in made_.
    if (options->items) {
        if (!node->holds_items()) return std::unexpected(node->description() + " holds no items");
        auto held = items(*options->items, depth + 1);
        if (!held) return std::unexpected(held.error());
        // The node was just created, so position 0 puts the items in the order given.
        if (auto inserted = node->insert(0, *held, limits); !inserted) {
            return std::unexpected(inserted.error());
        }
    }
    return node;
}

std::expected<std::vector<std::shared_ptr<MenuNode>>, std::string> MenuMaker::items(
    Json& list, std::size_t depth) {
    // A single entry, such as 42 or {"kind": "item"}, is wrapped in place into a one-element
    // array, so both shapes take the same path.
    if (!list.is_array()) {
        Json one = std::move(list);
        list = Json::array({std::move(one)});
    }
    // This early count covers the new list alone. MenuNode::insert later also counts the items
    // already held.
    if (list.size() > store_.limits().items_per_menu) {
        return std::unexpected("a menu holds at most " +
                               std::to_string(store_.limits().items_per_menu) + " items");
    }
    std::vector<std::shared_ptr<MenuNode>> nodes;
    nodes.reserve(list.size());
    for (Json& entry : list) {
        // An unsigned integer that fits in 32 bits names an existing node. Negative, fractional or
        // larger numbers fall through to the mismatch error below.
        if (entry.is_number_unsigned() && entry.get<std::uint64_t>() <= UINT32_MAX) {
            auto node = menu_node(app_, static_cast<ResourceId>(entry.get<std::uint64_t>()));
            if (!node) return std::unexpected(node.error());
            nodes.push_back(std::move(*node));
            continue;
        }
        if (!entry.is_object()) {
            return std::unexpected(ArgumentSite{command_, "items"}.error(
                mismatch(entry, "a resource id or an object with a `kind`")));
        }
        // Each object names its own kind. The same object, kind key included, is then passed on as
        // the node's options.
        auto kind = entry.find("kind");
        if (kind == entry.end() || !kind->is_string()) {
            return std::unexpected(std::string("an item made here names its `kind`"));
        }
        auto known = kind_named(kind->get_ref<const std::string&>());
        if (!known) {
            return std::unexpected("`" + kind->get<std::string>() +
                                   "` is not a kind of menu node (menu, submenu, item, check, "
                                   "icon, predefined)");
        }
        // depth is passed unchanged: the caller already added 1 for this items list.
        auto node = make(*known, entry, depth);
        if (!node) return std::unexpected(node.error());
        nodes.push_back(std::move(*node));
    }
    return nodes;
}

}  // namespace kt::shell
