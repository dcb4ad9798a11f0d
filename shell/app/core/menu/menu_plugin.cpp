// The "menu" command group: menus and their items as resources of the
// page, the window's menu bar, and context menus.

#include "shell/app/app_handle.h"
#include "shell/app/common_arguments.h"
#include "shell/app/core/core_plugins_internal.h"
#include "shell/app/core/menu/accelerator_text.h"
#include "shell/app/core/menu/default_menu.h"
#include "shell/app/core/menu/menu_options.h"
#include "shell/app/core/menu/menu_store.h"

namespace kt::shell {
namespace {

using Answer = std::expected<Json, std::string>;
using Done = std::expected<void, std::string>;

// Arguments of "new". options may be left out, and MenuMaker::make treats a null options value as
// no options.
struct NewArguments {
    std::string kind;
    Json options;
    static constexpr auto fields() {
        return std::tuple{field("kind", &NewArguments::kind),
                          defaulted("options", &NewArguments::options)};
    }
};

// Arguments of "append" and "prepend": a menu's resource id and the items, in the forms
// MenuMaker::items accepts.
struct ItemsArguments {
    ResourceId rid = 0;
    Json items;
    static constexpr auto fields() {
        return std::tuple{field("rid", &ItemsArguments::rid),
                          field("items", &ItemsArguments::items)};
    }
};

// Unlike MenuNode::insert, the command refuses a position past the end instead of clamping it.
struct InsertArguments {
    ResourceId rid = 0;
    Json items;
    std::uint32_t position = 0;
    static constexpr auto fields() {
        return std::tuple{field("rid", &InsertArguments::rid),
                          field("items", &InsertArguments::items),
                          field("position", &InsertArguments::position)};
    }
};

// Both fields are resource ids: the menu, and the item to take out of it.
struct RemoveArguments {
    ResourceId rid = 0;
    ResourceId item = 0;
    static constexpr auto fields() {
        return std::tuple{field("rid", &RemoveArguments::rid),
                          field("item", &RemoveArguments::item)};
    }
};

// A position past the end is not an error for remove_at; it answers null.
struct PositionArguments {
    ResourceId rid = 0;
    std::uint32_t position = 0;
    static constexpr auto fields() {
        return std::tuple{field("rid", &PositionArguments::rid),
                          field("position", &PositionArguments::position)};
    }
};

// id is the page's own id of a node, searched for below the menu rid.
struct GetArguments {
    ResourceId rid = 0;
    std::string id;
    static constexpr auto fields() {
        return std::tuple{field("rid", &GetArguments::rid), field("id", &GetArguments::id)};
    }
};

struct TextArguments {
    ResourceId rid = 0;
    std::string text;
    static constexpr auto fields() {
        return std::tuple{field("rid", &TextArguments::rid), field("text", &TextArguments::text)};
    }
};

struct EnabledArguments {
    ResourceId rid = 0;
    bool enabled = true;
    static constexpr auto fields() {
        return std::tuple{field("rid", &EnabledArguments::rid),
                          field("enabled", &EnabledArguments::enabled)};
    }
};

struct CheckedArguments {
    ResourceId rid = 0;
    bool checked = false;
    static constexpr auto fields() {
        return std::tuple{field("rid", &CheckedArguments::rid),
                          field("checked", &CheckedArguments::checked)};
    }
};

struct AcceleratorArguments {
    ResourceId rid = 0;
    std::optional<std::string> accelerator;  // null clears it
    static constexpr auto fields() {
        return std::tuple{field("rid", &AcceleratorArguments::rid),
                          field("accelerator", &AcceleratorArguments::accelerator)};
    }
};

struct SetIconArguments {
    ResourceId rid = 0;
    std::optional<Json> icon;  // null clears it
    static constexpr auto fields() {
        return std::tuple{field("rid", &SetIconArguments::rid),
                          field("icon", &SetIconArguments::icon)};
    }
};

// Coordinates for popup, passed on unchanged as a MenuPosition.
struct Position {
    double x = 0;
    double y = 0;
    static constexpr auto fields() {
        return std::tuple{field("x", &Position::x), field("y", &Position::y)};
    }
};

struct PopupArguments {
    ResourceId rid = 0;
    std::optional<Position> at;  // left out: at the pointer
    static constexpr auto fields() {
        return std::tuple{field("rid", &PopupArguments::rid), field("at", &PopupArguments::at)};
    }
};

// What every command of the group shares.
class MenuCommands {
public:
    // Every command of the group works on this one store, so limits and published nodes are common
    // to all of them.
    explicit MenuCommands(std::shared_ptr<MenuStore> store) : store_(std::move(store)) {}

    // The maker publishes only after make succeeded. On failure the maker is dropped, and every
    // node made in the call goes with it without a resource id.
    Answer make(CommandContext& call, NewArguments args) {
        MenuMaker maker(call.app, *store_, call.command);
        auto node = maker.make(args.kind, std::move(args.options));
        if (!node) return std::unexpected(node.error());
        maker.publish();
        // The answer pairs the new resource id with the page's id, which is empty when none was
        // given.
        return Json{{"rid", (*node)->rid}, {"id", (*node)->id}};
    }

    // The default menu is made the same way as "new" and answered in the same shape.
    Answer make_default(CommandContext& call, NoArguments) {
        MenuMaker maker(call.app, *store_, call.command);
        auto node = make_default_menu(maker);
        if (!node) return std::unexpected(node.error());
        maker.publish();
        return Json{{"rid", (*node)->rid}, {"id", (*node)->id}};
    }

    // append, prepend and insert: `at` is where, past the end for append.
    Done insert(CommandContext& call, ResourceId rid, Json items, std::optional<std::size_t> at) {
        // The target is checked first, so an unknown rid, or a node that holds no items, fails
        // before any new node is made.
        auto menu = holder(call, rid);
        if (!menu) return std::unexpected(menu.error());
        // Without at, the position is the current end, which is how append adds after the last
        // item. prepend passes 0.
        const std::size_t position = at.value_or((*menu)->items().size());
        // On a menu of 3 items, position 3 appends and position 5 is an error.
        if (position > (*menu)->items().size()) {
            return std::unexpected("position " + std::to_string(position) + " is past the end of " +
                                   (*menu)->description() + ", which holds " +
                                   std::to_string((*menu)->items().size()) + " items");
        }
        MenuMaker maker(call.app, *store_, call.command);
        // New nodes are made before insertion. If the menu refuses them, the maker is dropped
        // unpublished, and nodes named by resource id stay where they were.
        auto nodes = maker.items(std::move(items));
        if (!nodes) return std::unexpected(nodes.error());
        if (auto inserted = (*menu)->insert(position, *nodes, store_->limits()); !inserted) {
            return inserted;
        }
        maker.publish();
        // The store is told of the change only after the tree has actually changed.
        store_->changed(call.app, **menu);
        return {};
    }

    Done remove(CommandContext& call, RemoveArguments args) {
        auto menu = holder(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        auto item = menu_node(call.app, args.item);
        if (!item) return std::unexpected(item.error());
        // The item must be a direct item of this menu. An item inside a nested submenu is reported
        // as not in it.
        if (!(*menu)->remove(**item)) {
            return std::unexpected((*item)->description() + " is not in " + (*menu)->description());
        }
        store_->changed(call.app, **menu);
        return {};
    }

    Answer remove_at(CommandContext& call, PositionArguments args) {
        auto menu = holder(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        std::shared_ptr<MenuNode> item = (*menu)->remove_at(args.position);
        // Nothing was removed, so the answer is null and no change is reported.
        if (!item) return Json();
        store_->changed(call.app, **menu);
        // The removed item is still answered with its description. It stays alive while its
        // resource id is held.
        return store_->describe(call.app.resources(), item);
    }

    Answer items(CommandContext& call, RidArguments args) {
        auto menu = holder(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        Json list = Json::array();
        for (const auto& item : (*menu)->items()) {
            list.push_back(store_->describe(call.app.resources(), item));
        }
        return list;
    }

    Answer get(CommandContext& call, GetArguments args) {
        auto menu = holder(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        // The search starts at the items, so the menu's own id never matches. The first match,
        // depth first in item order, is answered; no match gives null.
        for (const auto& item : (*menu)->items()) {
            if (auto found = item->find(args.id)) {
                return store_->describe(call.app.resources(), found);
            }
        }
        return Json();
    }

    Answer text(CommandContext& call, RidArguments args) {
        // Text exists on every node except menus and separators, so has_text gates both reading
        // and writing it.
        auto node = with(call, args.rid, &MenuNode::has_text, "text");
        if (!node) return std::unexpected(node.error());
        return (*node)->text;
    }

    Done set_text(CommandContext& call, TextArguments args) {
        auto node = with(call, args.rid, &MenuNode::has_text, "text");
        if (!node) return std::unexpected(node.error());
        auto text = checked_text(std::move(args.text), "text", store_->limits());
        if (!text) return std::unexpected(text.error());
        (*node)->text = std::move(*text);
        store_->changed(call.app, **node);
        return {};
    }

    Answer is_enabled(CommandContext& call, RidArguments args) {
        // The enabled state is gated by has_text too, so menus and separators have none.
        auto node = with(call, args.rid, &MenuNode::has_text, "enabled state");
        if (!node) return std::unexpected(node.error());
        return (*node)->enabled;
    }

    Done set_enabled(CommandContext& call, EnabledArguments args) {
        auto node = with(call, args.rid, &MenuNode::has_text, "enabled state");
        if (!node) return std::unexpected(node.error());
        (*node)->enabled = args.enabled;
        store_->changed(call.app, **node);
        return {};
    }

    Answer is_checked(CommandContext& call, RidArguments args) {
        // Only check items carry a checked state.
        auto node = check_item(call, args.rid);
        if (!node) return std::unexpected(node.error());
        return (*node)->checked;
    }

    Done set_checked(CommandContext& call, CheckedArguments args) {
        auto node = check_item(call, args.rid);
        if (!node) return std::unexpected(node.error());
        (*node)->checked = args.checked;
        store_->changed(call.app, **node);
        return {};
    }

    Done set_accelerator(CommandContext& call, AcceleratorArguments args) {
        auto node = with(call, args.rid, &MenuNode::has_accelerator, "accelerator");
        if (!node) return std::unexpected(node.error());
        // A null accelerator leaves this empty, which clears the node's accelerator. A string must
        // parse, or the node stays unchanged.
        std::optional<Accelerator> accelerator;
        if (args.accelerator) {
            auto parsed = parse_accelerator(*args.accelerator);
            if (!parsed) return std::unexpected(parsed.error());
            accelerator = std::move(*parsed);
        }
        (*node)->accelerator = std::move(accelerator);
        store_->changed(call.app, **node);
        return {};
    }

    Done set_icon(CommandContext& call, SetIconArguments args) {
        auto node = menu_node(call.app, args.rid);
        if (!node) return std::unexpected(node.error());
        // Only icon items carry an icon. A null icon clears it.
        if ((*node)->kind() != MenuKind::icon) {
            return std::unexpected((*node)->description() + " has no icon");
        }
        std::shared_ptr<const RgbaImage> icon;
        if (args.icon) {
            auto read = read_icon(std::move(*args.icon), call.app.resources(), store_->limits(),
                                  call.command);
            if (!read) return std::unexpected(read.error());
            icon = std::move(*read);
        }
        (*node)->icon = std::move(icon);
        store_->changed(call.app, **node);
        return {};
    }

    Answer set_as_window_menu(CommandContext& call, RidArguments args) {
        // Only the menu kind can be a menu bar; top_menu refuses submenus and items.
        auto menu = top_menu(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        auto window = calling_window(call);
        if (!window) return std::unexpected(window.error());
        // The menu the window showed before is answered as its description, or as null when there
        // was none.
        auto before = store_->set_window_menu(call.app, **window, *menu);
        if (!before) return std::unexpected(before.error());
        return described(call, *before);
    }

    Answer set_as_app_menu(CommandContext& call, RidArguments args) {
        auto menu = top_menu(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        // Uses the same rules as the window menu, but without needing the calling window.
        auto before = store_->set_app_menu(call.app, *menu);
        if (!before) return std::unexpected(before.error());
        return described(call, *before);
    }

    Done popup(CommandContext& call, PopupArguments args) {
        // holder accepts submenus as well as menus. Without at, the menu opens at the pointer.
        auto menu = holder(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        auto window = calling_window(call);
        if (!window) return std::unexpected(window.error());
        std::optional<MenuPosition> at;
        if (args.at) at = MenuPosition{args.at->x, args.at->y};
        return store_->popup(call.app, **window, **menu, at);
    }

    void activated(AppHandle& app, const MenuActivation& activation) {
        store_->activated(app, activation);
    }

private:
    std::expected<std::shared_ptr<MenuNode>, std::string> holder(CommandContext& call,
                                                                 ResourceId rid) {
        auto node = menu_node(call.app, rid);
        if (node && !(*node)->holds_items()) {
            return std::unexpected((*node)->description() + " holds no items");
        }
        return node;
    }

    std::expected<std::shared_ptr<MenuNode>, std::string> top_menu(CommandContext& call,
                                                                   ResourceId rid) {
        auto node = menu_node(call.app, rid);
        if (node && (*node)->kind() != MenuKind::menu) {
            return std::unexpected((*node)->description() +
                                   " is not a menu: a menu bar shows a menu");
        }
        return node;
    }

    std::expected<std::shared_ptr<MenuNode>, std::string> check_item(CommandContext& call,
                                                                     ResourceId rid) {
        auto node = menu_node(call.app, rid);
        if (node && (*node)->kind() != MenuKind::check) {
            return std::unexpected((*node)->description() + " is not a check item");
        }
        return node;
    }

    // Checks a capability given as a member function pointer, such as &MenuNode::has_text. The
    // error then reads like "separator `x` has no text".
    std::expected<std::shared_ptr<MenuNode>, std::string> with(CommandContext& call, ResourceId rid,
                                                               bool (MenuNode::*has)() const,
                                                               std::string_view what) {
        auto node = menu_node(call.app, rid);
        if (node && !((**node).*has)()) {
            return std::unexpected((*node)->description() + " has no " + std::string(what));
        }
        return node;
    }

    static std::expected<std::shared_ptr<WebViewWindow>, std::string> calling_window(
        CommandContext& call) {
        // The source window is held weakly. A closed window gives an error instead of a null
        // pointer.
        std::shared_ptr<WebViewWindow> window = call.source.window.lock();
        if (!window) return std::unexpected(std::string("the calling window is closed"));
        return window;
    }

    Json described(CommandContext& call, const std::shared_ptr<MenuNode>& node) {
        // A null node, meaning nothing was shown before, answers JSON null.
        if (!node) return Json();
        return store_->describe(call.app.resources(), node);
    }

    std::shared_ptr<MenuStore> store_;
};

class MenuPlugin final : public Plugin {
public:
    MenuPlugin() {
        // on turns a MenuCommands member into a handler that forwards the parsed arguments.
        // append, prepend and insert share one method, with different positions, so they use their
        // own lambdas.
        auto on = [this](auto method) {
            return [this, method](CommandContext& call, auto args) {
                return (commands_of_group_.*method)(call, std::move(args));
            };
        };
        commands_.add<NewArguments>("new", RunsOn::main_thread, on(&MenuCommands::make))
            .add<NoArguments>("create_default", RunsOn::main_thread,
                              on(&MenuCommands::make_default))
            .add<ItemsArguments>("append", RunsOn::main_thread,
                                 [this](CommandContext& call, ItemsArguments args) {
                                     return commands_of_group_.insert(
                                         call, args.rid, std::move(args.items), std::nullopt);
                                 })
            .add<ItemsArguments>("prepend", RunsOn::main_thread,
                                 [this](CommandContext& call, ItemsArguments args) {
                                     return commands_of_group_.insert(call, args.rid,
                                                                      std::move(args.items), 0);
                                 })
            .add<InsertArguments>("insert", RunsOn::main_thread,
                                  [this](CommandContext& call, InsertArguments args) {
                                      return commands_of_group_.insert(
                                          call, args.rid, std::move(args.items), args.position);
                                  })
            .add<RemoveArguments>("remove", RunsOn::main_thread, on(&MenuCommands::remove))
            .add<PositionArguments>("remove_at", RunsOn::main_thread, on(&MenuCommands::remove_at))
            .add<RidArguments>("items", RunsOn::main_thread, on(&MenuCommands::items))
            .add<GetArguments>("get", RunsOn::main_thread, on(&MenuCommands::get))
            .add<RidArguments>("text", RunsOn::main_thread, on(&MenuCommands::text))
            .add<TextArguments>("set_text", RunsOn::main_thread, on(&MenuCommands::set_text))
            .add<RidArguments>("is_enabled", RunsOn::main_thread, on(&MenuCommands::is_enabled))
            .add<EnabledArguments>("set_enabled", RunsOn::main_thread,
                                   on(&MenuCommands::set_enabled))
            .add<RidArguments>("is_checked", RunsOn::main_thread, on(&MenuCommands::is_checked))
            .add<CheckedArguments>("set_checked", RunsOn::main_thread,
                                   on(&MenuCommands::set_checked))
            .add<AcceleratorArguments>("set_accelerator", RunsOn::main_thread,
                                       on(&MenuCommands::set_accelerator))
            .add<SetIconArguments>("set_icon", RunsOn::main_thread, on(&MenuCommands::set_icon))
            .add<RidArguments>("set_as_window_menu", RunsOn::main_thread,
                               on(&MenuCommands::set_as_window_menu))
            .add<RidArguments>("set_as_app_menu", RunsOn::main_thread,
                               on(&MenuCommands::set_as_app_menu))
            .add<PopupArguments>("popup", RunsOn::main_thread, on(&MenuCommands::popup));
        // Menus of another platform's application object: nothing here
        // has one, so these change nothing.
        for (const char* name : {"set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"}) {
            // These names are registered as no-ops, so calls to them succeed without effect.
            commands_.add<NoArguments>(
                name, RunsOn::main_thread,
                [](CommandContext&, NoArguments) -> std::expected<void, std::string> {
                    return {};
                });
        }
    }

    std::string_view name() const override { return "menu"; }
    const CommandRegistry& commands() const override { return commands_; }

    std::expected<void, std::string> initialize(AppHandle& app, const Json&) override {
        // Activations from the native menus go to the store. The callback keeps this and a
        // reference to app, so both must outlive the registration.
        app.native_menus().on_activation([this, &app](MenuActivation activation) {
            commands_of_group_.activated(app, activation);
        });
        return {};
    }

private:
    // One store, made with the plugin, serves every command and every activation.
    MenuCommands commands_of_group_{std::make_shared<MenuStore>()};
    CommandRegistry commands_;
};

}  // namespace

std::unique_ptr<Plugin> make_menu_plugin() {
    // Each call makes a separate plugin with its own store.
    return std::make_unique<MenuPlugin>();
}

}  // namespace kt::shell
