// Start-up: from starting the program to its page's load event reaching
// the host, for a bare GTK + WebKitGTK window program and for one that
// uses the shell's GTK back end.
//
//   kestrin_bench_startup [--runs N]
//
// Both programs sit beside this one.  They are started alternately, each
// once first to warm the caches, and share one private web view profile.
// Needs Xvfb or an X display.

#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bridge/bench_pages.h"
#include "bench/bridge/startup_clock.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/loopback_http_server.h"

extern char** environ;

namespace kt::bench {
namespace {

// Microseconds that the program reported, or -1 when it failed.
long long time_start_up(const std::string& program, const std::string& url) {
    int output[2];
    if (::pipe(output) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::string start = std::to_string(monotonic_ns());
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                    start.data(), nullptr};
    pid_t child = -1;
    int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
    return std::atoll(text.c_str());
}

double median(std::vector<long long> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace
}  // namespace kt::bench

int main(int argc, char** argv) {
    using namespace kt;
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (!test::ensure_display()) {
        std::fprintf(stderr, "neither Xvfb nor an X display\n");
        return 1;
    }
    // A private X server ends with its last client: this connection keeps
    // it up between the programs.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    test::use_private_profile();

    test::LoopbackHttpServer server;
    server.serve_html("/bare.html", bench::startup_page(false));
    server.serve_html("/shell.html", bench::startup_page(true));

    std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    struct Program {
        const char* label;
        std::string path;
        std::string url;
        std::vector<long long> times;
    };
    Program programs[] = {
        {"bare GTK + WebKitGTK window",
         (here / "kestrin_bench_startup_bare").string(),
         server.url("/bare.html"),
         {}},
        {"shell GTK back end + bridge",
         (here / "kestrin_bench_startup_shell").string(),
         server.url("/shell.html"),
         {}},
    };
    for (int run = -1; run < runs; ++run) {
        for (Program& program : programs) {
            long long micros = bench::time_start_up(program.path, program.url);
            if (micros < 0) {
                std::fprintf(stderr, "%s failed to start\n", program.path.c_str());
                return 1;
            }
            if (run >= 0) program.times.push_back(micros);  // run -1 warms up
        }
    }

    std::printf("%-32s %12s %12s   (%d runs each)\n", "exec -> page loaded", "median ms", "best ms",
                runs);
    for (const Program& program : programs) {
        std::printf("%-32s %12.1f %12.1f\n", program.label, bench::median(program.times) / 1000.0,
                    *std::min_element(program.times.begin(), program.times.end()) / 1000.0);
    }
    std::printf("shell / bare: %.3fx (median)\n",
                bench::median(programs[1].times) / bench::median(programs[0].times));
    return 0;
}
