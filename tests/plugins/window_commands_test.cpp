// The window and webview command groups over a fake window and desktop:
// which window a command answers for, what it answers, and when the
// toggles act.

#include <gtest/gtest.h>

#include "shell/app/core/core_plugins.h"
#include "src/config/capability_grants.h"
#include "tests/plugins/plugin_test_support.h"

namespace kt::shell::testing {
namespace {

// Takes the window and webview groups out of the core plugin list by name. The other core plugins
// are dropped along with the vector when the constructor ends.
class WindowCommands : public ::testing::Test {
protected:
    WindowCommands() {
        // If a name is absent, its pointer stays null. The first test asserts both pointers before
        // any use.
        for (auto& plugin : make_core_plugins()) {
            const std::string name(plugin->name());
            if (name == "window") window_group = std::move(plugin);
            if (name == "webview") webview_group = std::move(plugin);
        }
    }

    // Runs a window-group command through the fake app as a call from the main window. A label
    // argument names another window instead.
    Delivery window(std::string_view command, Json arguments = Json::object()) {
        return app.run(*window_group, command, std::move(arguments));
    }
    Delivery webview(std::string_view command, Json arguments = Json::object()) {
        return app.run(*webview_group, command, std::move(arguments));
    }
    // The fake app's own window, labelled main, is the calling window for every command here.
    FakeWindow& main_window() { return *app.window(); }

    FakeApp app;
    std::unique_ptr<Plugin> window_group;
    std::unique_ptr<Plugin> webview_group;
};

// Builds a 1080-high monitor at horizontal offset x whose work area leaves off the top 30 rows.
// For example, monitor("left", 0, 1920) covers x 0 to 1919, with a work area from y 30 that is
// 1050 high.
Monitor monitor(std::string name, int x, int width, double scale = 1) {
    return Monitor{.name = std::move(name),
                   .area = {{x, 0}, {width, 1080}},
                   .work_area = {{x, 30}, {width, 1050}},
                   .scale_factor = scale};
}

// Every granted key of the form plugin:<group>|<command> for either group must name a command that
// group declares.
TEST_F(WindowCommands, EveryGrantedCommandOfBothGroupsIsDeclared) {
    ASSERT_TRUE(window_group && webview_group);
    std::size_t declared = 0;
    // The grants resolved for the main window, keyed by the full command text.
    for (const auto& [key, grants] : config::build_resolution("main").allowed_commands) {
        for (const Plugin* group : {window_group.get(), webview_group.get()}) {
            const std::string prefix = "plugin:" + std::string(group->name()) + "|";
            if (!key.starts_with(prefix)) continue;
            EXPECT_TRUE(group->commands().contains(key.substr(prefix.size()))) << key;
            ++declared;
        }
    }
    // The total pins how many granted keys carry either prefix, so a grant that is added or
    // removed without updating this number fails here.
    EXPECT_EQ(declared, 26u + 4u);
}

// Turns on exactly one flag at a time and checks that every query answers true only for its own
// flag. A query wired to the wrong flag therefore shows up as a mismatch.
TEST_F(WindowCommands, EachStateQueryAnswersItsOwnFlag) {
    const std::pair<const char*, WindowFlag> queries[] = {
        {"is_always_on_top", WindowFlag::always_on_top},
        {"is_closable", WindowFlag::closable},
        {"is_decorated", WindowFlag::decorated},
        {"is_enabled", WindowFlag::enabled},
        {"is_focused", WindowFlag::focused},
        {"is_fullscreen", WindowFlag::fullscreen},
        {"is_maximizable", WindowFlag::maximizable},
        {"is_maximized", WindowFlag::maximized},
        {"is_minimizable", WindowFlag::minimizable},
        {"is_minimized", WindowFlag::minimized},
        {"is_resizable", WindowFlag::resizable},
        {"is_visible", WindowFlag::visible},
    };
    for (const auto& [set_command, set_flag] : queries) {
        // Replacing the whole set leaves only set_flag on.
        main_window().flags = {set_flag};
        for (const auto& [command, flag] : queries) {
            Delivery reply = window(command);
            ASSERT_TRUE(reply.success) << command << ": " << reply.value;
            EXPECT_EQ(reply.value, Json(flag == set_flag)) << command << " with " << set_command;
        }
    }
}

TEST_F(WindowCommands, GeometryInPhysicalPixelsForTheCallingOrTheNamedWindow) {
    // With scale 2, the answers below equal these numbers as stored, so positions and sizes come
    // back in physical pixels with no scaling applied.
    main_window().inner = {{278, 176}, {1366, 768}};
    main_window().outer = {{277, 156}, {1368, 793}};
    main_window().scale = 2;
    // A second window reached by its label, with its web view 24 pixels below its top.
    auto other = std::make_shared<FakeWindow>("tools");
    other->inner = {{10, 20}, {300, 200}};
    other->webview = {{0, 24}, {300, 176}};
    app.other_windows.push_back(other);

    EXPECT_EQ(window("inner_position").value, (Json{{"x", 278}, {"y", 176}}));
    EXPECT_EQ(window("inner_size").value, (Json{{"width", 1366}, {"height", 768}}));
    EXPECT_EQ(window("outer_position").value, (Json{{"x", 277}, {"y", 156}}));
    EXPECT_EQ(window("outer_size").value, (Json{{"width", 1368}, {"height", 793}}));
    // The scale is answered as a floating-point number.
    EXPECT_EQ(window("scale_factor").value, Json(2.0));
    EXPECT_EQ(window("title").value, Json("Kestrin-Tessaline"));
    EXPECT_EQ(window("inner_size", {{"label", "tools"}}).value,
              (Json{{"width", 300}, {"height", 200}}));
    EXPECT_EQ(webview("webview_position", {{"label", "tools"}}).value, (Json{{"x", 0}, {"y", 24}}));
    EXPECT_EQ(webview("webview_size", {{"label", "tools"}}).value,
              (Json{{"width", 300}, {"height", 176}}));
    // Lists the labels of the open windows: main first, then the others.
    EXPECT_EQ(window("get_all_windows").value, (Json{"main", "tools"}));
    EXPECT_EQ(webview("get_all_webviews").value,
              (Json{{{"label", "main"}, {"windowLabel", "main"}},
                    {{"label", "tools"}, {"windowLabel", "tools"}}}));

    // Closing tools drops it from the list and makes a lookup by its label fail with a message
    // naming that label.
    other->open = false;
    EXPECT_EQ(window("get_all_windows").value, (Json{"main"}));
    const Delivery closed = window("inner_size", {{"label", "tools"}});
    EXPECT_FALSE(closed.success);
    EXPECT_EQ(closed.value, Json("there is no window labelled `tools`"));
    EXPECT_EQ(webview("webview_size", {{"label", "nope"}}).value,
              Json("there is no web view labelled `nope`"));
    // A label must be a string; the argument error states both the expected kind and the value
    // found.
    EXPECT_EQ(
        window("title", {{"label", 7}}).value,
        Json("invalid args `label` for command `title`: expected a string, found the number 7"));

    // Once the calling window itself is closed, even a plain flag query fails.
    main_window().open = false;
    const Delivery calling = window("is_visible");
    EXPECT_FALSE(calling.success);
    EXPECT_EQ(calling.value, Json("the calling window `main` is closed"));
}

// The toggle acts only when both resizable and maximizable are set, and is otherwise a silent
// no-op.
TEST_F(WindowCommands, MaximizeToggleActsOnlyOnAResizableMaximizableWindow) {
    struct Case {
        bool resizable;
        bool maximizable;
        int toggles;
    };
    for (const Case& c :
         {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}, Case{false, false, 0}}) {
        // The same main window is reused for every case, so its counter and flags are reset on
        // each pass.
        FakeWindow& window_state = main_window();
        window_state.maximize_toggles = 0;
        window_state.flags.clear();
        if (c.resizable) window_state.flags.insert(WindowFlag::resizable);
        if (c.maximizable) window_state.flags.insert(WindowFlag::maximizable);
        // A toggle that does nothing still answers success with null; only the counter shows
        // whether it acted.
        const Delivery reply = window("internal_toggle_maximize");
        EXPECT_TRUE(reply.success);
        EXPECT_EQ(reply.value, Json());
        EXPECT_EQ(window_state.maximize_toggles, c.toggles)
            << "resizable " << c.resizable << ", maximizable " << c.maximizable;
    }
    // Two toggles then flip is_maximized from false to true and back, so the toggle really changes
    // the maximized flag the queries read.
    main_window().flags = {WindowFlag::resizable, WindowFlag::maximizable};
    window("internal_toggle_maximize");
    EXPECT_EQ(window("is_maximized").value, Json(true));
    window("internal_toggle_maximize");
    EXPECT_EQ(window("is_maximized").value, Json(false));
}

TEST_F(WindowCommands, MonitorsAndTheMonitorUnderAPoint) {
    test::FakeDesktop& desktop = app.fake_desktop();
    // With no monitors known, the list is empty and every single-monitor query answers null.
    EXPECT_EQ(window("available_monitors").value, Json::array());
    EXPECT_EQ(window("primary_monitor").value, Json());
    EXPECT_EQ(window("current_monitor").value, Json());

    desktop.monitor_list = {monitor("left", 0, 1920), monitor("right", 1920, 2560, 2)};
    // A monitor without a name is answered with a null name.
    desktop.monitor_list[1].name = std::nullopt;
    desktop.primary = desktop.monitor_list[0];
    main_window().monitor = desktop.monitor_list[1];
    // The shape of one monitor's answer: its name, its area as position and size, its work area
    // and its scale factor.
    const Json left = {
        {"name", "left"},
        {"position", {{"x", 0}, {"y", 0}}},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"workArea",
         {{"position", {{"x", 0}, {"y", 30}}}, {"size", {{"width", 1920}, {"height", 1050}}}}},
        {"scaleFactor", 1.0}};
    const Delivery all = window("available_monitors");
    ASSERT_EQ(all.value.size(), 2u);
    EXPECT_EQ(all.value[0], left);
    EXPECT_EQ(all.value[1]["name"], Json());
    EXPECT_EQ(all.value[1]["scaleFactor"], Json(2.0));
    EXPECT_EQ(window("primary_monitor").value, left);
    EXPECT_EQ(window("current_monitor").value, all.value[1]);

    // The edge between the two belongs to the right-hand one.
    const std::pair<Json, Json> points[] = {
        {{{"x", 0}, {"y", 0}}, left},
        {{{"x", 1919.5}, {"y", 1079}}, left},
        {{{"x", 1920}, {"y", 0}}, all.value[1]},
        {{{"x", 4479}, {"y", 500}}, all.value[1]},
        {{{"x", 4480}, {"y", 500}}, Json()},
        {{{"x", 10}, {"y", 1080}}, Json()},
        {{{"x", -1}, {"y", 10}}, Json()},
    };
    // Left covers x 0 to 1919 and right covers 1920 to 4479 (1920 + 2560 - 1), both for y 0 to
    // 1079. So 1919.5 still falls in left, while x 4480, y 1080 and x -1 fall in no monitor and
    // answer null.
    for (const auto& [point, expected] : points) {
        const Delivery reply = window("monitor_from_point", point);
        ASSERT_TRUE(reply.success) << point;
        EXPECT_EQ(reply.value, expected) << point;
    }
    // Both coordinates are required; the missing y is named in the argument error.
    const Delivery missing = window("monitor_from_point", {{"x", 5}});
    EXPECT_FALSE(missing.success);
    EXPECT_NE(missing.value.get<std::string>().find("invalid args `y`"), std::string::npos);
}

TEST_F(WindowCommands, CursorAndTheme) {
    test::FakeDesktop& desktop = app.fake_desktop();
    // The fake desktop starts with no cursor, which is a failure with its own message rather than
    // a null.
    const Delivery no_pointer = window("cursor_position");
    EXPECT_FALSE(no_pointer.success);
    EXPECT_EQ(no_pointer.value, Json("the display has no pointer to report"));
    desktop.cursor = PhysicalPosition{640, 360};
    EXPECT_EQ(window("cursor_position").value, (Json{{"x", 640}, {"y", 360}}));

    // An unset theme answers null; a set one answers as the lower-case names dark and light.
    EXPECT_EQ(window("theme").value, Json());
    desktop.desktop_theme = Theme::dark;
    EXPECT_EQ(window("theme").value, Json("dark"));
    desktop.desktop_theme = Theme::light;
    EXPECT_EQ(window("theme").value, Json("light"));
}

TEST_F(WindowCommands, AReleaseBuildRefusesTheDeveloperTools) {
    // The tests are release builds.
    const Delivery reply = webview("internal_toggle_devtools");
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.value, Json("developer tools are not available in a release build"));
    // The refusal comes before the window is touched, so its devtools counter stays at zero.
    EXPECT_EQ(main_window().devtools_toggles, 0);
}

}  // namespace
}  // namespace kt::shell::testing
