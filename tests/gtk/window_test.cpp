// Windows of the GTK back end as the X server sees them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <thread>

#include "shell/support/json.h"
#include "src/config/main_window.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/loopback_http_server.h"

namespace kt::test {
namespace {

using namespace std::chrono_literals;

// A window's position and size as xdotool gives them; -1 marks a field the output did not carry,
// and the defaulted == lets whole geometries be compared in one assertion.
struct XGeometry {
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
    friend bool operator==(const XGeometry&, const XGeometry&) = default;
};

// `xdotool getwindowgeometry --shell` output: X=, Y=, WIDTH=, HEIGHT=.
XGeometry parse_geometry(const std::string& text) {
    XGeometry geometry;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        auto equals = line.find('=');
        // Lines without '=' are skipped and unknown names are ignored, so a missing WIDTH line
        // leaves width at -1.
        if (equals == std::string::npos) continue;
        std::string name = line.substr(0, equals);
        // The value starts just past the first '=': "X=277" gives 277, and atoi gives 0 for text
        // that is not a number.
        int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X") geometry.x = value;
        if (name == "Y") geometry.y = value;
        if (name == "WIDTH") geometry.width = value;
        if (name == "HEIGHT") geometry.height = value;
    }
    return geometry;
}

TEST(WindowTest, MainWindowOpensCentredWithItsSizeAndTitle) {
    if (!ensure_display()) GTEST_SKIP() << "neither Xvfb nor an X display";
    if (run_command("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";

    LoopbackHttpServer server;
    // Once loaded, the page invokes 'ready', and the handler below reacts to the first message;
    // the page also sets a title of its own, which the later check shows did not replace the
    // window's.
    server.serve_html("/index.html", R"(<!doctype html><title>page title</title><script>
window.addEventListener('load', () => window.__KESTRIN_IPC__.invoke('ready'));
</script>)");
    BackendSession session;

    // If the output can't be parsed both stay 0 and the expected position goes negative, so the
    // geometry check fails rather than passing by chance.
    std::istringstream screen(run_command("xdotool getdisplaygeometry"));
    int screen_width = 0;
    int screen_height = 0;
    screen >> screen_width >> screen_height;
    // Centred means half the spare space on each side: on 1920 by 1080, (1920 - 1366) / 2 = 277
    // and (1080 - 768) / 2 = 156.
    const XGeometry expected{(screen_width - 1366) / 2, (screen_height - 768) / 2, 1366, 768};

    XGeometry seen_by_x;
    std::string x_title;
    shell::WindowGeometry reported;
    std::string title;
    std::thread probe;
    int code = session.run_window(
        config::main_window_configuration(), server.url("/index.html"),
        [&](shell::PageMessage message, std::shared_ptr<shell::ReplySink>) {
            // Only the first message starts a probe; later ones are ignored.
            if (probe.joinable()) return;
            // This process's toplevel, found by its _NET_WM_PID; queried
            // off the main thread so that the window keeps being served.
            probe = std::thread([&, window = message.window] {
                std::string search = "xdotool search --sync --onlyvisible --pid " +
                                     std::to_string(::getpid()) + " --name '^Kestrin-Tessaline$'";
                // Pinned to this process's id and an anchored exact name, so other windows on the
                // display can't match, and --sync waits until such a window shows.
                std::string id = run_command_until_success(search);
                // If several ids come back, only the first line is kept.
                id = id.substr(0, id.find('\n'));
                // Up to 50 polls 100 ms apart, about five seconds, because the window may still be
                // placed or sized after it first shows; polling stops as soon as the geometry
                // matches.
                for (int attempt = 0; attempt < 50 && !(seen_by_x == expected); ++attempt) {
                    seen_by_x =
                        parse_geometry(run_command("xdotool getwindowgeometry --shell " + id));
                    if (!(seen_by_x == expected)) std::this_thread::sleep_for(100ms);
                }
                x_title = run_command("xdotool getwindowname " + id);
                session.backend().main_thread().post([&, window] {
                    reported = window->outer_geometry();
                    title = window->title();
                    window->close();
                });
            });
        });
    // Joined only if started: with no message there is no probe, and every seen value keeps its
    // default and fails below.
    if (probe.joinable()) probe.join();

    ASSERT_EQ(code, 0);
    // The exact numbers are pinned only on a 1920 by 1080 screen, where centring must give 277 and
    // 156.
    if (screen_width == 1920 && screen_height == 1080) {
        EXPECT_EQ(expected, (XGeometry{277, 156, 1366, 768}));
    }
    EXPECT_EQ(seen_by_x, expected);
    EXPECT_EQ(x_title, "Kestrin-Tessaline") << "the page's own title replaced the window's";
    EXPECT_EQ(title, "Kestrin-Tessaline");
    // The shell's own outer geometry must agree with what X reports.
    EXPECT_EQ((XGeometry{reported.x, reported.y, reported.width, reported.height}), expected);
    EXPECT_EQ(session.window->label(), "main");
}

}  // namespace
}  // namespace kt::test
