// The menu commands on a display-free application: what the page builds,
// reads back and is refused, what the platform is asked to show, and the
// events that activations send.

#include <gtest/gtest.h>

#include "shell/app/core/core_plugins_internal.h"
#include "shell/app/core/image_resource.h"
#include "shell/app/core/menu/menu_store.h"
#include "tests/plugins/plugin_test_support.h"

namespace kt::shell::testing {
namespace {

// Runs the menu plugin against a FakeApp whose platform side records bars, popups and activations.
class MenuPluginTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(menu->initialize(app, Json())); }

    // The arguments go through their text, as the page's do: numbers
    // written without a sign arrive unsigned.
    Json ok(std::string_view command, const Json& args) {
        Delivery reply = app.run(*menu, command, Json::parse(args.dump()));
        EXPECT_TRUE(reply.success) << command << ": " << reply.value.dump();
        return reply.value;
    }
    // Non-string refusal values are dumped so that they still compare as text.
    std::string refusal(std::string_view command, const Json& args) {
        Delivery reply = app.run(*menu, command, Json::parse(args.dump()));
        EXPECT_FALSE(reply.success) << command << ": " << reply.value.dump();
        return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
    }
    // Ids of a node's direct items, in order, read through the items command.
    std::vector<std::string> ids(ResourceId rid) {
        std::vector<std::string> out;
        for (const Json& item : ok("items", {{"rid", rid}})) out.push_back(item["id"]);
        return out;
    }
    // Splits the kind out of a single JSON object, so that descriptions like kFileMenu can be
    // passed whole; returns the new node's resource id.
    ResourceId make(Json kind_and_options) {
        std::string kind = kind_and_options["kind"];
        kind_and_options.erase("kind");
        return ok("new", {{"kind", kind}, {"options", kind_and_options}})["rid"];
    }
    // The menu bar's entries as "text" lists, submenus nested.
    static Json shape(const std::vector<MenuEntry>& entries) {
        Json out = Json::array();
        for (const MenuEntry& entry : entries) {
            // A node with no children is written as its text alone, so a separator shows as an
            // empty string.
            if (entry.children.empty()) {
                out.push_back(entry.text);
            } else {
                out.push_back(Json{entry.text, shape(entry.children)});
            }
        }
        return out;
    }

    FakeApp app;
    std::unique_ptr<Plugin> menu = make_menu_plugin();
};

// A bar with one File submenu of four items: an item with an accelerator, a check item that starts
// checked, a separator without an id, and quit.
const Json kFileMenu = {
    {"kind", "menu"},
    {"id", "bar"},
    {"items",
     Json::array(
         {{{"kind", "submenu"},
           {"id", "file"},
           {"text", "File"},
           {"items", Json::array({
                         {{"kind", "item"},
                          {"id", "save"},
                          {"text", "Save"},
                          {"accelerator", "CmdOrCtrl+S"}},
                         {{"kind", "check"}, {"id", "bold"}, {"text", "Bold"}, {"checked", true}},
                         {{"kind", "predefined"}, {"item", "separator"}},
                         {{"kind", "predefined"}, {"item", "quit"}, {"id", "quit"}},
                     })}}})},
};

TEST_F(MenuPluginTest, WhatThePageBuildsReadsBack) {
    // new takes the kind apart from its options, so the copy drops kind before it is passed as
    // options.
    Json made = ok("new", {{"kind", "menu"}, {"options", [] {
                                                  Json options = kFileMenu;
                                                  options.erase("kind");
                                                  return options;
                                              }()}});
    EXPECT_EQ(made["id"], "bar");
    ResourceId bar = made["rid"];
    // items lists each child with its resource id and kind, and for predefined children, which
    // item they are.
    Json top = ok("items", {{"rid", bar}});
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]["kind"], "submenu");
    ResourceId file = top[0]["rid"];

    Json items = ok("items", {{"rid", file}});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1]["kind"], "check");
    EXPECT_EQ(items[2]["item"], "separator");
    EXPECT_EQ(items[3]["item"], "quit");
    const ResourceId save = items[0]["rid"];
    const ResourceId bold = items[1]["rid"];

    // get searches below the menu's own items, so bold is found through the File submenu; an
    // unknown id gives null.
    EXPECT_EQ(ok("get", {{"rid", bar}, {"id", "bold"}})["rid"], bold);
    EXPECT_TRUE(ok("get", {{"rid", bar}, {"id", "nothing"}}).is_null());
    // A predefined quit item has text of its own without any being given.
    EXPECT_EQ(ok("text", {{"rid", items[3]["rid"]}}), "Quit");

    ok("set_text", {{"rid", save}, {"text", "Save As"}});
    EXPECT_EQ(ok("text", {{"rid", save}}), "Save As");
    EXPECT_EQ(ok("is_checked", {{"rid", bold}}), true);
    ok("set_checked", {{"rid", bold}, {"checked", false}});
    EXPECT_EQ(ok("is_checked", {{"rid", bold}}), false);
    ok("set_enabled", {{"rid", save}, {"enabled", false}});
    EXPECT_EQ(ok("is_enabled", {{"rid", save}}), false);

    // remove_at answers the removed node, or null rather than a refusal for a position past the
    // end.
    Json removed = ok("remove_at", {{"rid", file}, {"position", 0}});
    EXPECT_EQ(removed["rid"], save);
    EXPECT_TRUE(ok("remove_at", {{"rid", file}, {"position", 9}}).is_null());
    ok("insert", {{"rid", file}, {"items", Json::array({save})}, {"position", 1}});
    // The separator's id was generated, so it is taken from the earlier listing.
    EXPECT_EQ(ids(file), (std::vector<std::string>{"bold", "save", items[2]["id"], "quit"}));
    ok("remove", {{"rid", file}, {"item", bold}});
    // items accepts a single resource id as well as an array, and new node descriptions as well as
    // existing nodes.
    ok("prepend", {{"rid", file}, {"items", bold}});
    ok("append", {{"rid", file}, {"items", Json::array({{{"kind", "item"}, {"id", "last"}}})}});
    EXPECT_EQ(ids(file),
              (std::vector<std::string>{"bold", "save", items[2]["id"], "quit", "last"}));
}

TEST_F(MenuPluginTest, RefusalsSayWhy) {
    const ResourceId bar = make(kFileMenu);
    const ResourceId file = ok("items", {{"rid", bar}})[0]["rid"];
    const ResourceId save = ok("get", {{"rid", bar}, {"id", "save"}})["rid"];
    const ResourceId other = make({{"kind", "menu"}, {"id", "other"}});
    // loose is a submenu in no menu and holds inner; the self-nesting and given-twice cases use
    // both.
    const ResourceId loose = make({{"kind", "submenu"}, {"id", "loose"}});
    ok("append", {{"rid", loose}, {"items", make({{"kind", "submenu"}, {"id", "inner"}})}});
    const ResourceId inner = ok("get", {{"rid", loose}, {"id", "inner"}})["rid"];

    struct Case {
        const char* command;
        Json args;
        std::string error;
    };
    // Among the rules shown: a menu cannot become an item, a submenu sits in one menu at a time
    // and not inside itself or its own descendants, and a position may not pass the number of
    // items held.
    const Case cases[] = {
        {"new",
         {{"kind", "gadget"}},
         "`gadget` is not a kind of menu node (menu, submenu, item, check, icon, predefined)"},
        {"new",
         {{"kind", "predefined"}, {"options", {{"item", "teleport"}}}},
         "`teleport` is not a predefined item (one of separator, copy, cut, paste, select_all, "
         "undo, redo, minimize, maximize, fullscreen, hide, close_window, quit, about)"},
        {"new",
         {{"kind", "item"}, {"options", {{"accelerator", "Ctrl+Sausage"}}}},
         "`Ctrl+Sausage` is not an accelerator: `Sausage` is not a key"},
        {"set_accelerator",
         {{"rid", save}, {"accelerator", "Shift"}},
         "`Shift` is not an accelerator: it names no key after its modifiers"},
        {"append",
         {{"rid", other}, {"items", bar}},
         "menu `bar` cannot be an item of another menu: make it a submenu"},
        {"append", {{"rid", other}, {"items", file}}, "submenu `file` is already in a menu"},
        {"append",
         {{"rid", inner}, {"items", loose}},
         "submenu `loose` cannot be an item of itself"},
        {"append",
         {{"rid", other}, {"items", Json::array({loose, loose})}},
         "submenu `loose` is given twice"},
        {"append", {{"rid", save}, {"items", loose}}, "menu item `save` holds no items"},
        {"insert",
         {{"rid", file}, {"items", loose}, {"position", 5}},
         "position 5 is past the end of submenu `file`, which holds 4 items"},
        {"remove", {{"rid", other}, {"item", save}}, "menu item `save` is not in menu `other`"},
        {"is_checked", {{"rid", save}}, "menu item `save` is not a check item"},
        {"text", {{"rid", bar}}, "menu `bar` has no text"},
        {"set_icon", {{"rid", save}, {"icon", nullptr}}, "menu item `save` has no icon"},
        {"items", {{"rid", 9999}}, "resource id 9999 is not a menu or a menu item"},
        {"set_as_window_menu",
         {{"rid", file}},
         "submenu `file` is not a menu: a menu bar shows a menu"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.command, c.args), c.error) << c.args.dump();
    // Nothing moved.
    EXPECT_EQ(ids(other), std::vector<std::string>{});
    EXPECT_EQ(ids(loose), std::vector<std::string>{"inner"});
}

TEST_F(MenuPluginTest, MenusNestAtMostSixteenLevelsAndHoldAtMostTheirItems) {
    // nested(n) wraps one item in n - 1 submenus under the menu; 16 is accepted and 17 refused.
    auto nested = [](int levels) {
        Json node = {{"kind", "item"}};
        for (int i = 1; i < levels; ++i) {
            node = {{"kind", "submenu"}, {"items", Json::array({node})}};
        }
        return Json{{"kind", "menu"}, {"options", {{"items", Json::array({node})}}}};
    };
    EXPECT_FALSE(ok("new", nested(16)).is_null());
    EXPECT_EQ(refusal("new", nested(17)), "menus would nest more than 16 levels deep");

    Json big = ok("new", {{"kind", "menu"}, {"options", {{"id", "big"}}}});
    Json items = Json::array();
    for (int i = 0; i < 1001; ++i) items.push_back({{"kind", "item"}});
    EXPECT_EQ(refusal("append", {{"rid", big["rid"]}, {"items", items}}),
              "a menu holds at most 1000 items");
    // The refused call added nothing, so big is still empty and takes exactly the 1000 remaining
    // items; one more item then exceeds the bound.
    items.erase(items.begin());
    ok("append", {{"rid", big["rid"]}, {"items", items}});
    EXPECT_EQ(refusal("append", {{"rid", big["rid"]}, {"items", {{"kind", "item"}}}}),
              "menu `big` would hold more than 1000 items");
}

TEST_F(MenuPluginTest, TheWindowMenuShowsTheMenuAndFollowsItsChanges) {
    test::RecordingMenus& platform = app.recording_menus();
    const ResourceId bar = make(kFileMenu);
    // set_as_window_menu answers null when the window showed no menu before; the platform then
    // holds the bar under the key main.
    EXPECT_TRUE(ok("set_as_window_menu", {{"rid", bar}}).is_null());
    ASSERT_TRUE(platform.bars.contains("main"));
    EXPECT_EQ(shape(platform.bars["main"]),
              Json::parse(R"([["File", ["Save", "Bold", "", "Quit"]]])"));
    const MenuEntry& save = platform.bars["main"][0].children[0];
    // CmdOrCtrl resolves to the control modifier here, and quit gets control+Q without being given
    // one.
    EXPECT_EQ(save.accelerator, (Accelerator{Accelerator::control, "S"}));
    EXPECT_EQ(platform.bars["main"][0].children[3].accelerator,
              (Accelerator{Accelerator::control, "Q"}));

    const ResourceId save_rid = ok("get", {{"rid", bar}, {"id", "save"}})["rid"];
    // Changes to a shown item reach the platform's bar, including clearing an accelerator with
    // null.
    ok("set_text", {{"rid", save_rid}, {"text", "Save All"}});
    ok("set_accelerator", {{"rid", save_rid}, {"accelerator", nullptr}});
    EXPECT_EQ(platform.bars["main"][0].children[0].text, "Save All");
    EXPECT_FALSE(platform.bars["main"][0].children[0].accelerator);

    // A menu that no bar shows changes nothing there.
    const int updates = platform.bar_updates;
    const ResourceId other = make({{"kind", "menu"}, {"items", {{"kind", "item"}}}});
    ok("append", {{"rid", other}, {"items", {{"kind", "item"}}}});
    // bar_updates counts pushes to the platform, so an unchanged count shows that other was never
    // sent.
    EXPECT_EQ(platform.bar_updates, updates);

    // Another menu in the bar answers the one before.
    EXPECT_EQ(ok("set_as_window_menu", {{"rid", other}})["id"], "bar");
    // Here set_as_app_menu shows the menu in the main bar as well, so File heads it again.
    EXPECT_EQ(ok("set_as_app_menu", {{"rid", bar}}).is_null(), true);
    EXPECT_EQ(shape(platform.bars["main"])[0][0], "File");
}

TEST_F(MenuPluginTest, AnActivationReachesThePageAsAnEventAndTogglesACheckItem) {
    test::RecordingMenus& platform = app.recording_menus();
    ok("set_as_window_menu", {{"rid", make(kFileMenu)}});
    // Subscribes the main window to menu events, so that activations are delivered to it in
    // batches.
    ASSERT_TRUE(app.events().listen(CallSource{"main", "main", app.window()},
                                    std::string(kMenuEventName), {}, 7));
    const std::vector<MenuEntry>& file = platform.bars["main"][0].children;
    // Activations go by the platform's key for each entry. The plain item sends only its id; the
    // check item sends its id and its new checked state, which also reaches the recorded bar.
    platform.activate(app.window(), file[0].key);
    platform.activate(app.window(), file[1].key, false);
    EXPECT_FALSE(platform.bars["main"][0].children[1].checked);

    std::vector<Json> payloads;
    // Each delivery is a JSON array of events, so the batches are flattened before comparing.
    for (const std::string& batch : app.window()->delivered) {
        for (const Json& event : Json::parse(batch)) {
            EXPECT_EQ(event["event"], kMenuEventName);
            payloads.push_back(event["payload"]);
        }
    }
    EXPECT_EQ(payloads,
              (std::vector<Json>{{{"id", "save"}}, {{"id", "bold"}, {"checked", false}}}));
}

TEST_F(MenuPluginTest, TheDefaultMenuAndPopups) {
    test::RecordingMenus& platform = app.recording_menus();
    // create_default takes no arguments and builds File, Edit, Window and Help submenus of
    // predefined items.
    Json made = ok("create_default", Json::object());
    ok("set_as_window_menu", {{"rid", made["rid"]}});
    EXPECT_EQ(shape(platform.bars["main"]), Json::parse(R"([
        ["File", ["Quit"]],
        ["Edit", ["Undo", "Redo", "", "Cut", "Copy", "Paste", "", "Select All"]],
        ["Window", ["Minimize", "Maximize", "Toggle Full Screen", "", "Close Window"]],
        ["Help", ["About KestrinTessaline"]]])"));
    const MenuEntry& about = platform.bars["main"][3].children[0];
    EXPECT_EQ(about.predefined, PredefinedItem::about);
    // The about item carries its version through to the platform.
    EXPECT_EQ(about.about_version, "1.0.0");

    const ResourceId edit = ok("items", {{"rid", made["rid"]}})[1]["rid"];
    // popup takes an optional position: without at, the recorded popup has none, and fractional
    // coordinates are kept.
    ok("popup", {{"rid", edit}, {"at", {{"x", 10}, {"y", 20.5}}}});
    ok("popup", {{"rid", edit}});
    ASSERT_EQ(platform.popups.size(), 2u);
    EXPECT_EQ(shape(platform.popups[0].entries)[3], "Cut");
    ASSERT_TRUE(platform.popups[0].at);
    EXPECT_EQ(platform.popups[0].at->y, 20.5);
    EXPECT_FALSE(platform.popups[1].at);
}

TEST_F(MenuPluginTest, IconsAreRgbaBytesOrImageResources) {
    // Icon data may be an object of width, height and RGBA bytes, where 1 x 2 needs 1 * 2 * 4 = 8
    // bytes, or an image resource id; null removes the icon.
    const ResourceId icon = make({{"kind", "icon"}, {"id", "i"}});
    ok("set_icon",
       {{"rid", icon},
        {"icon", {{"width", 1}, {"height", 2}, {"rgba", Json::array({1, 2, 3, 4, 5, 6, 7, 8})}}}});
    EXPECT_EQ(refusal("set_icon",
                      {{"rid", icon},
                       {"icon", {{"width", 2}, {"height", 2}, {"rgba", Json::array({1, 2})}}}}),
              "an icon of 2 x 2 pixels has 16 bytes of RGBA, not 2");
    // The size bound is checked before the byte count: 300 x 1 with no bytes is refused for its
    // width.
    EXPECT_EQ(
        refusal("set_icon", {{"rid", icon},
                             {"icon", {{"width", 300}, {"height", 1}, {"rgba", Json::array()}}}}),
        "an icon is 1 to 256 pixels wide and high, not 300 x 1");
    // An image resource: its pixels, within the same bound.
    const ResourceId image = app.resources().add(
        std::make_shared<ImageResource>(RgbaImage(Bytes{7, 7, 7, 255}, 1u, 1u)));
    ok("set_icon", {{"rid", icon}, {"icon", image}});
    const ResourceId wide = app.resources().add(
        std::make_shared<ImageResource>(RgbaImage(Bytes(std::size_t{300} * 4, 1), 300u, 1u)));
    EXPECT_EQ(refusal("set_icon", {{"rid", icon}, {"icon", wide}}),
              "an icon is 1 to 256 pixels wide and high, not 300 x 1");
    EXPECT_EQ(refusal("set_icon", {{"rid", icon}, {"icon", 999}}), "resource id 999 is not open");
    // Any other JSON type is refused by argument parsing, naming what was found.
    EXPECT_EQ(refusal("set_icon", {{"rid", icon}, {"icon", "x"}}),
              "invalid args `icon` for command `set_icon`: expected an image resource id or an "
              "object {width, height, rgba}, found the string \"x\"");
    ok("set_icon", {{"rid", icon}, {"icon", nullptr}});
}

TEST_F(MenuPluginTest, TheOtherPlatformsApplicationMenusChangeNothing) {
    const ResourceId bar = make(kFileMenu);
    // These commands are accepted and answer null, and no bar is pushed to the platform.
    for (const char* command : {"set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"}) {
        EXPECT_TRUE(ok(command, {{"rid", bar}}).is_null());
    }
    EXPECT_EQ(app.recording_menus().bar_updates, 0);
}

}  // namespace
}  // namespace kt::shell::testing
