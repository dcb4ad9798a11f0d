/*
 * Builds a test application handle whose dialogs and launcher refuse every request. Its context is
 * empty apart from the given resolution in its capability table. The run time is released first in
 * the destructor, so its tasks stop before the members they may use are destroyed.
 */
#include "tests/support/test_app.h"

namespace kt::test {
namespace {

// Each request completes at once with a refusal, false for messages and nullopt for file choices,
// so callers waiting on a dialog never hang.
class RefusingDialogs final : public shell::Dialogs {
public:
    void show_message(shell::WebViewWindow*, shell::MessageDialogRequest,
                      std::move_only_function<void(bool)> done) override {
        done(false);
    }
    void choose_to_open(
        shell::WebViewWindow*, shell::FileDialogRequest,
        std::move_only_function<void(std::optional<std::vector<std::string>>)> done) override {
        done(std::nullopt);
    }
    void choose_to_save(shell::WebViewWindow*, shell::FileDialogRequest,
                        std::move_only_function<void(std::optional<std::string>)> done) override {
        done(std::nullopt);
    }
};

// Both calls fail with an error string and start nothing.
class RefusingLauncher final : public shell::Launcher {
public:
    std::expected<void, std::string> open(std::string_view) override {
        return std::unexpected("no launcher in tests");
    }
    std::expected<void, std::string> reveal_item(std::string_view) override {
        return std::unexpected("no launcher in tests");
    }
};

}  // namespace

TestApp::TestApp(shell::Resolution resolution, shell::MainThreadExecutor* main_thread,
                 shell::AsyncRuntime::Options runtime)
    : context_(std::make_unique<shell::AppContext>(shell::AppContext{
          .config = {},
          .assets = std::make_unique<shell::EmbeddedAssets>(),
          .default_window_icon = std::nullopt,
          .app_icon = std::nullopt,
          .package_info = {},
          .capability_table = shell::CapabilityTable({}, std::move(resolution)),
          .global_api_scripts = std::nullopt,
      }))
    , main_thread_override_(main_thread)
    , dialogs_(std::make_unique<RefusingDialogs>())
    , launcher_(std::make_unique<RefusingLauncher>())
    , runtime_(std::make_unique<shell::AsyncRuntime>(runtime)) {}

TestApp::~TestApp() {
    // Resetting here ends the run time inside the destructor body, before any other member is
    // released.
    runtime_.reset();
}

shell::Dialogs& TestApp::dialogs() {
    return *dialogs_;
}
shell::Launcher& TestApp::launcher() {
    return *launcher_;
}

}  // namespace kt::test
