// The window and webview commands through the page, against the program's
// real window under a real window manager (openbox): what the page learns
// must be what the X server and the window manager hold.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/program_page.h"
#include "tests/gtk/support/window_manager.h"

namespace kt::test {
namespace {

// Every granted command of both groups, each called once with no argument,
// then the maximize toggle twice, with X's view after each step.
constexpr const char* kQueriesPage = R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const settle = p => p.then(v => ({ok: v}), e => ({error: String(e)}));
const win = (c, a) => settle(ipc.invoke('plugin:window|' + c, a));
const view = (c, a) => settle(ipc.invoke('plugin:webview|' + c, a));
const step = s => ipc.invoke('test_step', {step: s});
const pause = ms => new Promise(r => setTimeout(r, ms));
// JSON with its keys in order, to compare values.
const canonical = v => JSON.stringify(v, (k, x) => x && typeof x === 'object' && !Array.isArray(x)
    ? Object.fromEntries(Object.entries(x).sort(([a], [b]) => a < b ? -1 : 1)) : x);
// The toolkit hears of focus and sizes from the X server a moment later
// (on a busy machine, much later).
async function until(command, wanted) {
  const deadline = performance.now() + 30000;
  let answer = await win(command);
  while (canonical(answer.ok) !== canonical(wanted) && performance.now() < deadline) {
    await pause(50);
    answer = await win(command);
  }
  return answer;
}
const windowCommands = ['available_monitors', 'current_monitor', 'primary_monitor',
  'cursor_position', 'get_all_windows', 'inner_position', 'outer_position', 'inner_size',
  'outer_size', 'scale_factor', 'theme', 'title', 'is_always_on_top', 'is_closable',
  'is_decorated', 'is_enabled', 'is_focused', 'is_fullscreen', 'is_maximizable',
  'is_maximized', 'is_minimizable', 'is_minimized', 'is_resizable', 'is_visible'];
(async () => {
  const x = await step('managed');
  await until('is_focused', true);
  await until('cursor_position', {x: 100, y: 200});
  const report = {x, window: {}, webview: {}};
  for (const c of windowCommands) report.window[c] = await win(c);
  report.window.monitor_from_point = await win('monitor_from_point', {x: 1919, y: 1079});
  report.outside = await win('monitor_from_point', {x: 1920, y: 0});
  for (const c of ['get_all_webviews', 'webview_position', 'webview_size',
                   'internal_toggle_devtools']) {
    report.webview[c] = await view(c);
  }
  report.unknown = await win('title', {label: 'nope'});
  report.named = await win('inner_size', {label: 'main'});

  report.toggle = await win('internal_toggle_maximize');
  report.window.internal_toggle_maximize = report.toggle;
  report.maximized = await win('is_maximized');
  report.x_maximized = await step('maximized');
  report.maximized_size = await until('inner_size', report.x_maximized.inner.size);
  report.maximized_position = await until('inner_position', report.x_maximized.inner.position);
  report.toggle_again = await win('internal_toggle_maximize');
  report.restored = await win('is_maximized');
  report.x_restored = await step('restored');
  report.restored_size = await until('inner_size', {width: 1366, height: 768});

  await step('minimize');
  report.minimized = await until('is_minimized', true);
  report.minimized_focus = await until('is_focused', false);
  await ipc.invoke('test_report', report);
})();
</script>)";

// Reads the integer after the first occurrence of `label`. For example, "Width: 1366" gives 1366,
// because atoi skips the space and stops at the first non-digit; a missing label gives -1.
int number_after(const std::string& text, const std::string& label) {
    auto at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// The client window as X places it, and the window manager's state of it.
Json x_view(const std::string& id) {
    // xwininfo prints the window's absolute upper-left corner and its size; the numbers below are
    // read from that text.
    const std::string info = run_command("xwininfo -id " + id);
    std::istringstream extents(x_property(id, "_NET_FRAME_EXTENTS"));
    std::vector<int> frame;
    // _NET_FRAME_EXTENTS reads "left, right, top, bottom"; stoi skips the space after each comma.
    for (std::string item; std::getline(extents, item, ',');) frame.push_back(std::stoi(item));
    // Padded with -1 so the four reads below stay in range when the property is unset and the
    // stream yields nothing.
    frame.resize(4, -1);
    return Json{
        {"inner",
         {{"position",
           {{"x", number_after(info, "Absolute upper-left X:")},
            {"y", number_after(info, "Absolute upper-left Y:")}}},
          {"size",
           {{"width", number_after(info, "Width:")}, {"height", number_after(info, "Height:")}}}}},
        {"frame",
         {{"left", frame[0]}, {"right", frame[1]}, {"top", frame[2]}, {"bottom", frame[3]}}},
        {"state", x_property(id, "_NET_WM_STATE")},
        {"actions", x_property(id, "_NET_WM_ALLOWED_ACTIONS")},
    };
}

// X's view once its client area is (or is not) larger than 1366 x 768 and
// has stopped changing: the window manager sets the state before it moves
// the frame, and resizes the client apart from moving the frame.
Json x_view_when(const std::string& id, bool larger) {
    // Example: after a maximize, it waits for a width above 1366 and then for two reads 100 ms
    // apart to agree; after 30 s it returns whatever it last saw.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Json view = x_view(id);
    // Starts null so the first round never counts as settled.
    Json before;
    while (((view["inner"]["size"]["width"].get<int>() > 1366) != larger || view != before) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        before = std::move(view);
        view = x_view(id);
    }
    return view;
}

// Needs a display, openbox to frame the window, and xdotool to find, point at and minimize it;
// each missing piece skips the test.
TEST(WindowCommandsPageTest, ThePageQueriesItsWindowAndTogglesItsMaximizedState) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    if (!ensure_window_manager()) GTEST_SKIP() << "openbox is not installed";
    if (run_command("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";

    ProgramPage program;
    // Written by a step thread and read after run returns, by which time every step thread has
    // been joined.
    std::string id;
    // Each wait above has its own deadline; the whole run, a generous one.
    ProgramPageRun run = program.run(
        kQueriesPage,
        [&](const Json& value) -> Json {
            // Each step holds the page's promise until it answers, so X's side is measured between
            // the page's own queries.
            const std::string step = value.at("step");
            if (step == "managed") {
                // Up to sixty seconds for openbox to frame the window; an empty id fails the
                // assertion after the run.
                id = wait_for_managed_window("Kestrin-Tessaline", 60);
                // Puts the pointer where the page then waits to read it back as cursor_position.
                run_command("xdotool mousemove 100 200");
            } else if (step == "maximized" || step == "restored") {
                // Answers with X's settled view; the page then waits until its own inner_size and
                // inner_position match it.
                return x_view_when(id, step == "maximized");
            } else if (step == "minimize") {
                // --sync makes xdotool wait until the window is reported minimized before this
                // step answers.
                run_command("xdotool windowminimize --sync " + id);
            }
            // The managed and minimize steps answer X's current view, or null when no window was
            // found.
            return id.empty() ? Json() : x_view(id);
        },
        std::chrono::minutes(3));
    // Zero here means the event loop ended after test_report closed the window, not by the time
    // limit.
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.reported);
    ASSERT_FALSE(id.empty()) << "openbox did not frame the window";
    const Json& report = run.report;

    // Every granted command answers; only the developer tools refuse, as a
    // release build does.
    for (const char* group : {"window", "webview"}) {
        for (const auto& [command, answer] : report[group].items()) {
            if (command == "internal_toggle_devtools") continue;
            EXPECT_TRUE(answer.contains("ok")) << command << ": " << answer;
        }
    }
    // 24 commands from the page's list, plus monitor_from_point and internal_toggle_maximize,
    // which the page adds under window.
    EXPECT_EQ(report["window"].size(), 26u);
    EXPECT_EQ(report["webview"].size(), 4u);
    EXPECT_EQ(report["webview"]["internal_toggle_devtools"],
              (Json{{"error", "developer tools are not available in a release build"}}));

    // 1366 x 768 centred on 1920 x 1080: the frame at the centring point,
    // the client area inside the frame, as X has them.
    const Json& x = report["x"];
    const Json& frame = x["frame"];
    const Json& query = report["window"];
    EXPECT_EQ(query["inner_size"]["ok"], (Json{{"width", 1366}, {"height", 768}}));
    EXPECT_EQ(query["inner_size"]["ok"], x["inner"]["size"]);
    EXPECT_EQ(query["inner_position"]["ok"], x["inner"]["position"]);
    // Centring 1366 x 768 on 1920 x 1080 gives (1920 - 1366) / 2 = 277 and (1080 - 768) / 2 = 156.
    EXPECT_EQ(query["outer_position"]["ok"], (Json{{"x", 277}, {"y", 156}}));
    // The outer position is the client's absolute position less the left and top extents that
    // openbox set on the window.
    EXPECT_EQ(query["outer_position"]["ok"],
              (Json{{"x", x["inner"]["position"]["x"].get<int>() - frame["left"].get<int>()},
                    {"y", x["inner"]["position"]["y"].get<int>() - frame["top"].get<int>()}}));
    // The outer size adds both extents on each axis to the client size.
    EXPECT_EQ(query["outer_size"]["ok"],
              (Json{{"width", 1366 + frame["left"].get<int>() + frame["right"].get<int>()},
                    {"height", 768 + frame["top"].get<int>() + frame["bottom"].get<int>()}}));
    EXPECT_EQ(query["scale_factor"]["ok"], Json(1.0));
    EXPECT_EQ(query["title"]["ok"], Json("Kestrin-Tessaline"));
    EXPECT_EQ(query["get_all_windows"]["ok"], (Json{"main"}));
    // The managed step moved the pointer here with xdotool, and the page waited to see it.
    EXPECT_EQ(query["cursor_position"]["ok"], (Json{{"x", 100}, {"y", 200}}));
    EXPECT_EQ(query["theme"]["ok"], Json("light"));
    // Naming the main window by its label answers as the caller's own window does.
    EXPECT_EQ(report["named"]["ok"], query["inner_size"]["ok"]);
    EXPECT_EQ(report["unknown"], (Json{{"error", "there is no window labelled `nope`"}}));

    // The state of a fresh main window, as the window manager keeps it.
    const std::pair<const char*, bool> states[] = {
        {"is_always_on_top", false}, {"is_closable", true},   {"is_decorated", true},
        {"is_enabled", true},        {"is_focused", true},    {"is_fullscreen", false},
        {"is_maximizable", true},    {"is_maximized", false}, {"is_minimizable", true},
        {"is_minimized", false},     {"is_resizable", true},  {"is_visible", true},
    };
    for (const auto& [command, expected] : states) {
        EXPECT_EQ(query[command]["ok"], Json(expected)) << command;
    }

    // One monitor, the whole screen; the same from every query.
    const Json& monitors = query["available_monitors"]["ok"];
    // Stops here unless there is exactly one monitor, since the checks below read monitors[0].
    ASSERT_EQ(monitors.size(), 1u) << monitors;
    const Json& screen = monitors[0];
    EXPECT_TRUE(screen["name"].is_string() && !screen["name"].get<std::string>().empty());
    EXPECT_EQ(screen["position"], (Json{{"x", 0}, {"y", 0}}));
    EXPECT_EQ(screen["size"], (Json{{"width", 1920}, {"height", 1080}}));
    EXPECT_EQ(screen["workArea"]["size"], (Json{{"width", 1920}, {"height", 1080}}));
    EXPECT_EQ(screen["scaleFactor"], Json(1.0));
    EXPECT_EQ(query["primary_monitor"]["ok"], screen);
    EXPECT_EQ(query["current_monitor"]["ok"], screen);
    // The page asked at 1919, 1079, the last pixel inside the screen; 1920, 0 lies just past it
    // and must give null.
    EXPECT_EQ(query["monitor_from_point"]["ok"], screen);
    EXPECT_EQ(report["outside"], (Json{{"ok", nullptr}}));

    EXPECT_EQ(report["webview"]["get_all_webviews"]["ok"],
              (Json{{{"label", "main"}, {"windowLabel", "main"}}}));
    // The webview sits at the client area's origin and fills it.
    EXPECT_EQ(report["webview"]["webview_position"]["ok"], (Json{{"x", 0}, {"y", 0}}));
    EXPECT_EQ(report["webview"]["webview_size"]["ok"], query["inner_size"]["ok"]);

    // The toggle maximizes, the window manager agrees; again, and it is
    // restored.
    EXPECT_EQ(report["toggle"], (Json{{"ok", nullptr}}));
    EXPECT_EQ(report["maximized"], (Json{{"ok", true}}));
    // The atom names of _NET_WM_STATE as xprop prints them.
    const std::string maximized_state = report["x_maximized"]["state"];
    EXPECT_NE(maximized_state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos);
    EXPECT_NE(maximized_state.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos);
    // The page waited until its queries equalled these X values, so a mismatch here means that
    // wait ran out.
    EXPECT_EQ(report["maximized_size"]["ok"], report["x_maximized"]["inner"]["size"]);
    EXPECT_EQ(report["maximized_position"]["ok"], report["x_maximized"]["inner"]["position"]);
    // Wider than the restored client, which x_view_when also waited for.
    EXPECT_GT(report["maximized_size"]["ok"]["width"].get<int>(), 1366);
    EXPECT_EQ(report["toggle_again"], (Json{{"ok", nullptr}}));
    EXPECT_EQ(report["restored"], (Json{{"ok", false}}));
    // No MAXIMIZED atom is left once X's view has settled after the second toggle.
    EXPECT_EQ(report["x_restored"]["state"].get<std::string>().find("MAXIMIZED"),
              std::string::npos);
    EXPECT_EQ(report["restored_size"]["ok"], (Json{{"width", 1366}, {"height", 768}}));

    // Changed by the window manager, not by the program: still the truth.
    EXPECT_EQ(report["minimized"], (Json{{"ok", true}}));
    // The page waited up to 30 s for each of these before reporting.
    EXPECT_EQ(report["minimized_focus"], (Json{{"ok", false}}));
}

// No window manager is started here, so the window has no frame and nothing acts on the maximize
// toggle.
TEST(WindowCommandsPageTest, AtScaleTwoSizesAndPositionsAreTheXServersPixels) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    if (run_command("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    // GDK reads it once, when it starts.
    if (backend_started_before()) GTEST_SKIP() << "needs a process of its own (as CTest runs it)";
    ::setenv("GDK_SCALE", "2", 1);
    // GDK_SCALE is already set at this point, before the back end starts, and is removed only
    // after the run returns.
    ProgramPage program;
    ProgramPageRun run =
        program.run(R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const ask = (c, a) => ipc.invoke(c, a).then(v => ({ok: v}), e => ({error: String(e)}));
(async () => {
  const x = await ipc.invoke('test_step', {});
  const report = {x};
  for (const c of ['inner_size', 'inner_position', 'outer_size', 'scale_factor',
                   'available_monitors', 'cursor_position']) {
    report[c] = await ask('plugin:window|' + c);
  }
  report.webview_size = await ask('plugin:webview|webview_size');
  // No window manager acts on it: answered at once, not after the wait
  // for one.
  const start = performance.now();
  report.toggle = await ask('plugin:window|internal_toggle_maximize');
  report.toggle_ms = performance.now() - start;
  report.maximized = await ask('plugin:window|is_maximized');
  await ipc.invoke('test_report', report);
})();
</script>)",
                    [](const Json&) -> Json {
                        // Retries until xdotool succeeds; --sync also waits for a matching window,
                        // and the first line of its output is the id.
                        const std::string id = run_command_until_success(
                            "xdotool search --sync --all --onlyvisible --pid " +
                            std::to_string(::getpid()) + " --name '^Kestrin-Tessaline$'");
                        // Halving these would give 50.5 and 101.5; the page is expected to report
                        // X's own pixels unchanged.
                        run_command("xdotool mousemove 101 203");
                        return x_view(id.substr(0, id.find('\n')));
                    },
                    std::chrono::minutes(3));
    ::unsetenv("GDK_SCALE");
    ASSERT_TRUE(run.reported);
    const Json& report = run.report;
    const Json& x = report["x"]["inner"];
    EXPECT_EQ(report["scale_factor"]["ok"], Json(2.0));
    // At scale 2, the 1366 x 768 window is 2732 x 1536 in X pixels, larger than the 1920 x 1080
    // screen.
    EXPECT_EQ(report["inner_size"]["ok"], (Json{{"width", 2 * 1366}, {"height", 2 * 768}}));
    EXPECT_EQ(report["inner_size"]["ok"], x["size"]);
    EXPECT_EQ(report["inner_position"]["ok"], x["position"]);
    EXPECT_EQ(report["outer_size"]["ok"], x["size"]) << "no window manager, no frame";
    EXPECT_EQ(report["webview_size"]["ok"], x["size"]);
    const Json& monitors = report["available_monitors"]["ok"];
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0]["size"], (Json{{"width", 1920}, {"height", 1080}}));
    // The monitor keeps its X pixel size and reports the scale beside it.
    EXPECT_EQ(monitors[0]["scaleFactor"], Json(2.0));
    // The pointer at X's pixel 101, 203, between two logical pixels.
    EXPECT_EQ(report["cursor_position"]["ok"], (Json{{"x", 101}, {"y", 203}}));
    EXPECT_EQ(report["toggle"], (Json{{"ok", nullptr}}));
    // An answer within four seconds counts as not having waited.
    EXPECT_LT(report["toggle_ms"].get<double>(), 4000) << "it waited for a window manager";
    // Nothing maximized the window, so it still reports false.
    EXPECT_EQ(report["maximized"], (Json{{"ok", false}}));
}

TEST(WindowCommandsPageTest, TheThemeFollowsTheDesktopsDarkPreference) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    // GTK reads the user's settings file once, when it starts: the one in
    // the private profile that ProgramPage sets up.
    if (backend_started_before()) GTEST_SKIP() << "needs a process of its own (as CTest runs it)";
    ProgramPage program;
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/gtk-3.0";
    std::filesystem::create_directories(folder);
    // A settings.ini asking GTK to prefer the dark variant; the test expects the theme command to
    // report dark.
    std::ofstream(folder + "/settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
    // No step handler: the page only queries the theme and reports.
    ProgramPageRun run = program.run(R"(<!doctype html><script>
(async () => {
  const theme = await window.__KESTRIN_IPC__.invoke('plugin:window|theme');
  await window.__KESTRIN_IPC__.invoke('test_report', {theme});
})();
</script>)",
                                     {}, std::chrono::minutes(3));
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.report["theme"], Json("dark"));
}

}  // namespace
}  // namespace kt::test
