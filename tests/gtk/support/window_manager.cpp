#include "tests/gtk/support/window_manager.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/gtk/support/backend_session.h"

namespace kt::test {
namespace {

using namespace std::chrono_literals;

template <class Ready>
bool wait_until(std::chrono::milliseconds limit, Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

bool window_manager_running() {
    // A compliant window manager names its check window on the root.
    return run_command("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
           std::string::npos;
}

bool start_openbox() {
    if (run_command("command -v openbox").empty()) return false;
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // Ends with the test; the X server follows once its last client
        // has gone.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return wait_until(20s, window_manager_running);
}

}  // namespace

// The private X server ends when its last client leaves; until the test's
// own windows connect, the short-lived xprop calls would be the only
// clients.  This connection lasts as long as the process.
bool hold_display_open() {
    static Display* const held = XOpenDisplay(nullptr);
    return held != nullptr;
}

bool ensure_window_manager() {
    static const bool ready =
        ensure_display() && hold_display_open() && (window_manager_running() || start_openbox());
    return ready;
}

std::string x_property(const std::string& window, std::string_view property) {
    std::string line = run_command("xprop -id " + window + " " + std::string(property));
    auto equals = line.find(" = ");
    if (equals == std::string::npos) return "";
    return line.substr(equals + 3);
}

std::string wait_for_managed_window(std::string_view title, int seconds) {
    // --all: by default xdotool takes windows that meet any one condition.
    const std::string search = "xdotool search --all --onlyvisible --pid " +
                               std::to_string(::getpid()) + " --name '^" + std::string(title) +
                               "$'";
    std::string id;
    wait_until(std::chrono::seconds(seconds), [&] {
        id = run_command(search);
        id = id.substr(0, id.find('\n'));
        return !id.empty() && !x_property(id, "_NET_FRAME_EXTENTS").empty();
    });
    return !id.empty() && !x_property(id, "_NET_FRAME_EXTENTS").empty() ? id : "";
}

}  // namespace kt::test
