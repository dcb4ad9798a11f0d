/*
 * Sets up what a GTK back-end test needs and runs one bridge window under a time limit.
 * ensure_display starts a private Xvfb once or falls back to $DISPLAY. use_private_profile points
 * the XDG folders at a temporary folder that is removed at exit. BackendSession builds the profile
 * and the back end, then run_window opens the window inside the event loop while a Watchdog thread
 * stops the loop with kTimedOut past the limit.
 */
#include "tests/gtk/support/backend_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "shell/ipc/bridge_script.h"
#include "shell/platform/backend.h"
#include "shell/support/fatal.h"

namespace kt::test {
namespace {

// Empty until use_private_profile sets it; once it is set, later calls to that function return
// early.
std::filesystem::path& profile_root() {
    static std::filesystem::path root;
    return root;
}

void remove_profile() {
    std::error_code ignored;
    std::filesystem::remove_all(profile_root(), ignored);
}

}  // namespace

namespace {

// Starts Xvfb and returns its display name, or nothing.  The server ends
// with this process: -terminate ends it when its last client (this
// process) disconnects, and the parent-death signal covers a process that
// dies before it connected.
std::optional<std::string> start_private_x_server() {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return std::nullopt;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // dup2 does not carry O_CLOEXEC, so fd 3 stays open across exec for -displayfd 3 while
        // both pipe ends close. The parent's read end then sees end of file once Xvfb exits or
        // exec fails.
        if (::dup2(ready[1], 3) < 0) ::_exit(127);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten",
                 "tcp", "-terminate", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    // Xvfb writes its display number and a line feed to fd 3. Each byte must arrive within 10,000
    // ms, and a timeout, end of file or the line feed ends the number, so "1" followed by a line
    // feed gives "1".
    while (::poll(&wait, 1, 10'000) > 0) {
        char c = 0;
        if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(ready[0]);
    // No number means Xvfb did not start or did not answer in time, so the child is killed and
    // reaped before falling back.
    if (number.empty()) {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
        return std::nullopt;
    }
    return ":" + number;
}

}  // namespace

bool ensure_display() {
    // Computed once per process: a later call returns the first answer without starting another
    // server.
    static const bool ready = [] {
        // WAYLAND_DISPLAY is removed so that GTK takes the private X server rather than a Wayland
        // session.
        if (auto display = start_private_x_server()) {
            ::setenv("DISPLAY", display->c_str(), 1);
            ::unsetenv("WAYLAND_DISPLAY");
            return true;
        }
        const char* display = std::getenv("DISPLAY");
        return display != nullptr && *display != '\0';
    }();
    return ready;
}

void use_private_profile() {
    if (!profile_root().empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "kt-gtk-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then names the folder it created.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    profile_root() = pattern;
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        std::filesystem::path folder = profile_root() / name;
        std::filesystem::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    }
    // GTK's settings (the file chooser keeps some) stay in memory instead
    // of reaching for a dconf service over a session bus.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // The web process may outlive the folder by a moment at exit; Mesa's
    // shader cache would then complain that it is gone.
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // Registered once, after the folder exists, so remove_profile never runs on an empty root.
    std::atexit(remove_profile);
}

std::string run_command(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) *status = -1;
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    int result = ::pclose(pipe);
    // The status is -1 when popen fails or when the command did not exit normally, for example
    // when a signal ended it.
    if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

std::string run_command_until_success(const std::string& command, int attempts) {
    std::string output;
    // Only the latest output is kept. After attempts failures it returns the last failed run's
    // output, and attempts of zero or less return an empty string.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        int status = -1;
        output = run_command(command, &status);
        if (status == 0) break;
    }
    return output;
}

Watchdog::Watchdog(shell::Backend& backend, std::chrono::milliseconds limit)
    : thread_([this, &backend, limit] {
        std::unique_lock lock(mutex_);
        // wait_for with the predicate returns false only when the limit passes with stopped_ still
        // false. thread_ is declared last, so mutex_, wake_ and stopped_ exist before the thread
        // starts.
        if (!wake_.wait_for(lock, limit, [this] { return stopped_; })) {
            backend.exit_event_loop(kTimedOut);
        }
    }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the thread's predicate cannot miss it between its check and its
        // wait. The join then ensures the thread never touches the back end after the Watchdog is
        // gone.
        stopped_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

namespace {
bool& backend_started() {
    static bool started = false;
    return started;
}
}  // namespace

std::expected<std::unique_ptr<shell::Backend>, std::string> start_backend() {
    auto backend = shell::create_platform_backend();
    if (backend) backend_started() = true;
    return backend;
}

bool backend_started_before() {
    return backend_started();
}

// Documents get no scripts, and messages are dropped along with their reply sink.
std::shared_ptr<shell::PageConnection> blank_page() {
    return std::make_shared<shell::PageSession>(
        [](std::string_view) { return std::vector<std::string>{}; },
        [](shell::PageMessage, std::shared_ptr<shell::ReplySink>) {});
}

std::shared_ptr<shell::WebViewWindow> open_bridge_window(shell::Backend& backend,
                                                         shell::WindowConfiguration config,
                                                         std::string url,
                                                         shell::PageMessageHandler handler) {
    auto created = backend.create_window(shell::WindowSpec{
        .config = std::move(config),
        .page_url = std::move(url),
        .icon = std::nullopt,
        .page = std::make_shared<shell::PageSession>(
            [](std::string_view key) {
                return std::vector<std::string>{shell::bridge_script(key)};
            },
            std::move(handler)),
    });
    if (!created) shell::raise_fatal("cannot open the test window: " + created.error());
    return std::move(*created);
}

BackendSession::BackendSession() {
    use_private_profile();
    auto backend = start_backend();
    if (!backend) throw std::runtime_error(backend.error());
    backend_ = std::move(*backend);
}

int BackendSession::run_window(shell::WindowConfiguration config, std::string url,
                               shell::PageMessageHandler handler, std::chrono::milliseconds limit) {
    // The Watchdog lives for the whole loop and joins its thread when run_event_loop returns.
    Watchdog watchdog(*backend_, limit);
    // The window is opened in the loop's ready callback and stored in window for the caller.
    return backend_->run_event_loop([&] {
        window =
            open_bridge_window(*backend_, std::move(config), std::move(url), std::move(handler));
    });
}

}  // namespace kt::test
