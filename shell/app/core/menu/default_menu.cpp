/*
 * Builds the platform's default menu as JSON options: four submenus, each holding predefined
 * items. It hands these options to a MenuMaker, so the nodes go through the same checks and
 * creation path as a page's own call. The caller still has to publish the maker to give the nodes
 * resource ids.
 */
#include "shell/app/core/menu/default_menu.h"

namespace kt::shell {
namespace {

Json predefined(const char* item) {
    return {{"kind", "predefined"}, {"item", item}};
}

Json submenu(const char* text, Json items) {
    return {{"kind", "submenu"}, {"text", text}, {"items", std::move(items)}};
}

}  // namespace

std::expected<std::shared_ptr<MenuNode>, std::string> make_default_menu(MenuMaker& maker) {
    Json items = Json::array({
        submenu("File", Json::array({predefined("quit")})),
        submenu("Edit",
                Json::array({predefined("undo"), predefined("redo"), predefined("separator"),
                             predefined("cut"), predefined("copy"), predefined("paste"),
                             predefined("separator"), predefined("select_all")})),
        submenu("Window", Json::array({predefined("minimize"), predefined("maximize"),
                                       predefined("fullscreen"), predefined("separator"),
                                       predefined("close_window")})),
        submenu("Help", Json::array({predefined("about")})),
    });
    // No entry sets an id, so every node here keeps an empty id. If any node fails, the whole menu
    // fails with that node's error.
    return maker.make("menu", Json{{"items", std::move(items)}});
}

}  // namespace kt::shell
