// What a GTK window reports of itself when its configuration takes
// something away, under a real window manager; and the developer tools of
// a release build.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "src/config/main_window.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/window_manager.h"

namespace kt::test {
namespace {

// One window to open: its title is also its label and the name the probe looks for under the
// window manager, and the four flags go straight into the window's configuration.
struct Case {
    const char* title;
    bool resizable;
    bool maximizable;
    bool minimizable;
    bool closable;
};

// What was read back for one case: the four flags come from the window's own flag() on the main
// thread, while actions holds the raw _NET_WM_ALLOWED_ACTIONS text, or "unmanaged" when the window
// was never found.
struct Seen {
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    std::string actions;  // what the window manager says it allows
};

TEST(WindowStateTest, TheWindowManagersRightsFollowTheWindowsHints) {
    // Skipped rather than failed, because the allowed-actions property exists only once a window
    // manager has taken the window.
    if (!ensure_window_manager()) GTEST_SKIP() << "no display, or openbox is not installed";
    if (run_command("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    // The fixed-size case keeps its maximize hint on, so the expectations below can show that a
    // window which can't resize is not reported as maximizable.
    const Case cases[] = {
        {"all", true, true, true, true},
        {"fixed size", false, true, true, true},
        {"no maximize", true, false, true, true},
        {"no minimize or close", true, true, false, false},
    };
    BackendSession session;
    // These, like seen and probe, are captured by reference in both lambdas, so they must outlive
    // the event loop and be read only after it returns and probe is joined.
    std::vector<std::shared_ptr<shell::WebViewWindow>> windows;
    std::vector<Seen> seen(std::size(cases));
    std::thread probe;
    Watchdog watchdog(session.backend(), std::chrono::seconds(60));
    // Windows are pushed in case order, so index i of windows lines up with cases[i] and seen[i].
    int code = session.backend().run_event_loop([&] {
        for (const Case& c : cases) {
            shell::WindowConfiguration config = config::main_window_configuration();
            config.title = c.title;
            config.label = c.title;
            config.resizable = c.resizable;
            config.maximizable = c.maximizable;
            config.minimizable = c.minimizable;
            config.closable = c.closable;
            windows.push_back(open_bridge_window(session.backend(), config, "about:blank", {}));
        }
        // The X queries block until each window is managed, so they run on their own thread while
        // the main thread keeps serving the windows; windows are waited for one at a time.
        probe = std::thread([&] {
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                // An empty id records "unmanaged", which offers none of the actions below, so
                // maximize, minimize and close are then all expected off.
                const std::string id = wait_for_managed_window(cases[i].title);
                seen[i].actions =
                    id.empty() ? "unmanaged" : x_property(id, "_NET_WM_ALLOWED_ACTIONS");
            }
            // The flags are read on the main thread after every property is in, and closing all
            // the windows is the last step of that same task.
            session.backend().main_thread().post([&] {
                for (std::size_t i = 0; i < windows.size(); ++i) {
                    seen[i].resizable = windows[i]->flag(shell::WindowFlag::resizable);
                    seen[i].maximizable = windows[i]->flag(shell::WindowFlag::maximizable);
                    seen[i].minimizable = windows[i]->flag(shell::WindowFlag::minimizable);
                    seen[i].closable = windows[i]->flag(shell::WindowFlag::closable);
                }
                for (const auto& window : windows) window->close();
            });
        });
    });
    // Joined before seen is read; a std::thread still joinable when destroyed would end the
    // process.
    probe.join();
    ASSERT_EQ(code, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Every failure message carries the case title and the raw allowed-actions text.
        SCOPED_TRACE(std::string(c.title) + ": " + seen[i].actions);
        EXPECT_EQ(seen[i].resizable, c.resizable);
        // Maximizable is expected only together with resizable: for "fixed size", false && true
        // gives false although its hint asked for maximize.
        EXPECT_EQ(seen[i].maximizable, c.resizable && c.maximizable);
        EXPECT_EQ(seen[i].minimizable, c.minimizable);
        EXPECT_EQ(seen[i].closable, c.closable);
        // No answer offers what the window manager withholds (openbox
        // withholds maximizing from a window of fixed size, and leaves the
        // window's hints to its title bar's buttons).
        auto offers = [&](const char* action) {
            // A plain substring search on the property text.
            return seen[i].actions.find(action) != std::string::npos;
        };
        // Only the horizontal maximize action is looked for; a window the manager won't maximize
        // must not claim to be maximizable.
        if (!offers("_NET_WM_ACTION_MAXIMIZE_HORZ")) {
            EXPECT_FALSE(seen[i].maximizable);
        }
        if (!offers("_NET_WM_ACTION_MINIMIZE")) {
            EXPECT_FALSE(seen[i].minimizable);
        }
        if (!offers("_NET_WM_ACTION_CLOSE")) {
            EXPECT_FALSE(seen[i].closable);
        }
    }
}

// Needs only an X display, not a window manager; the toggle must fail with a fixed message
// although the configuration asks for developer tools.
TEST(WindowStateTest, AWebViewWithoutDeveloperToolsRefusesToOpenThem) {
    if (!ensure_display()) GTEST_SKIP() << "neither Xvfb nor an X display";
    BackendSession session;
    shell::WindowConfiguration config = config::main_window_configuration();
    config.devtools = true;  // what the window asks for does not count here
    // A default-constructed expected<void, ...> holds success, so a failure seen afterwards can
    // only come from toggle_devtools.
    std::expected<void, std::string> toggled;
    Watchdog watchdog(session.backend(), std::chrono::seconds(30));
    int code = session.backend().run_event_loop([&] {
        auto window = open_bridge_window(session.backend(), config, "about:blank", {});
        // Toggled and closed in the same callback, so the result is in place before run_event_loop
        // returns.
        toggled = window->toggle_devtools();
        window->close();
    });
    ASSERT_EQ(code, 0);
    // ASSERT rather than EXPECT, since calling error() on an expected that holds a value is
    // undefined.
    ASSERT_FALSE(toggled);
    EXPECT_EQ(toggled.error(), "developer tools are off in this web view");
}

}  // namespace
}  // namespace kt::test
