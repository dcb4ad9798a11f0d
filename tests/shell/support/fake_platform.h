#pragma once

// Stand-ins for the platform back end, so that everything above it can be
// tested without a display.

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/app/app_handle.h"
#include "shell/platform/backend.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/memory_clipboard.h"
#include "tests/support/recording_menus.h"
#include "tests/support/recording_reply.h"

namespace kt::shell::testing {

// A main thread that is whichever thread created it; posted tasks wait in
// a queue until `run_posted` runs them.
class FakeMainThread final : public MainThreadExecutor {
public:
    bool on_main_thread() const override { return std::this_thread::get_id() == owner_; }
    void post(std::move_only_function<void()> task) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    std::size_t run_posted() {
        std::size_t ran = 0;
        while (true) {
            std::move_only_function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) return ran;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
            ++ran;
        }
    }
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::thread::id owner_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::deque<std::move_only_function<void()>> queue_;
};

// Records what reaches the page, and on which thread.  `is_success` tells
// the success callback numbers of the test's calls from the error ones.
class RecordingSink final : public ReplySink {
public:
    struct Delivery {
        CallbackIds callbacks;  // the number that was called, in its place
        bool success;
        std::string json;
        bool on_main_thread;
    };
    RecordingSink(const MainThreadExecutor& main, std::function<bool(std::uint32_t)> is_success)
        : main_(main), is_success_(std::move(is_success)) {}
    void send(std::string reply_text) override {
        test::ReplyText reply = test::parse_reply_text(reply_text);
        const bool success = is_success_(reply.callback);
        CallbackIds callbacks;
        (success ? callbacks.success : callbacks.error) = reply.callback;
        deliveries.push_back(
            {callbacks, success, std::move(reply.payload), main_.on_main_thread()});
    }
    std::vector<Delivery> deliveries;

private:
    const MainThreadExecutor& main_;
    std::function<bool(std::uint32_t)> is_success_;
};

class FakeWindow final : public WebViewWindow {
public:
    explicit FakeWindow(std::string label, WindowSpec spec = {})
        : label_(std::move(label)), spec(std::move(spec)) {}
    std::string label() const override { return label_; }
    std::string webview_label() const override { return label_; }
    WindowGeometry outer_geometry() const override {
        return {0, 0, static_cast<int>(spec.config.width), static_cast<int>(spec.config.height)};
    }
    std::string title() const override { return spec.config.title; }
    void close() override { closed = true; }

    // -- events --
    // Each batch is kept; it is answered at once unless `hold_deliveries`
    // is set, then when the test calls the kept answers.
    void deliver_events(std::string batch, std::move_only_function<void(bool)> done) override {
        delivered.push_back(std::move(batch));
        if (hold_deliveries) {
            held_answers.push_back(std::move(done));
        } else {
            done(!closed);
        }
    }

    // window and web-view queries
    bool is_open() const override { return !closed; }
    bool flag(WindowFlag) const override { return false; }
    PhysicalPosition inner_position() const override { return {}; }
    PhysicalSize inner_size() const override { return {}; }
    PhysicalPosition outer_position() const override { return {}; }
    PhysicalSize outer_size() const override { return {}; }
    PhysicalRect webview_area() const override { return {}; }
    double scale_factor() const override { return 1; }
    std::optional<Monitor> current_monitor() const override { return std::nullopt; }
    void toggle_maximize(std::move_only_function<void()> done) override { done(); }
    std::expected<void, std::string> toggle_devtools() override { return {}; }

    std::string label_;
    WindowSpec spec;
    bool closed = false;
    std::vector<std::string> delivered;
    bool hold_deliveries = false;
    std::vector<std::move_only_function<void(bool)>> held_answers;
};

class FakeDialogs final : public Dialogs {
public:
    void show_message(WebViewWindow*, MessageDialogRequest request,
                      std::move_only_function<void(bool)> done) override {
        messages.push_back(std::move(request));
        done(answer);
    }
    void choose_to_open(
        WebViewWindow*, FileDialogRequest,
        std::move_only_function<void(std::optional<std::vector<std::string>>)> done) override {
        done(std::nullopt);
    }
    void choose_to_save(WebViewWindow*, FileDialogRequest,
                        std::move_only_function<void(std::optional<std::string>)> done) override {
        done(std::nullopt);
    }
    std::vector<MessageDialogRequest> messages;
    bool answer = true;
};

class FakeLauncher final : public Launcher {
public:
    std::expected<void, std::string> open(std::string_view target) override {
        opened.emplace_back(target);
        return {};
    }
    std::expected<void, std::string> reveal_item(std::string_view path) override {
        revealed.emplace_back(path);
        return {};
    }
    std::vector<std::string> opened;
    std::vector<std::string> revealed;
};

// Runs `on_ready` at once, then `session` if there is one, and returns
// `exit_code`; windows are fakes, and creating one fails when
// `window_error` is set.
class FakeBackend final : public Backend {
public:
    MainThreadExecutor& main_thread() override { return main; }
    int run_event_loop(std::move_only_function<void()> on_ready) override {
        on_ready();
        main.run_posted();
        // The windows' life: when it returns, the last window has closed,
        // and what is still posted is never run, as after a real loop.
        if (session) session(*this);
        return exit_code;
    }
    void exit_event_loop(int code) override { exit_code = code; }
    std::expected<std::shared_ptr<WebViewWindow>, std::string> create_window(
        WindowSpec spec) override {
        if (!window_error.empty()) return std::unexpected(window_error);
        std::string label = spec.config.label;
        auto window = std::make_shared<FakeWindow>(std::move(label), std::move(spec));
        windows.push_back(window);
        return window;
    }
    Dialogs& dialogs() override { return dialogs_; }
    Launcher& launcher() override { return launcher_; }
    // -- menus --
    NativeMenus& native_menus() override { return menus; }
    // Clipboard and images: a clipboard in memory, the platform's codec.
    Clipboard& clipboard() override { return clipboard_; }
    const ImageCodec& image_codec() override { return *image_codec_; }
    // window and web-view queries
    Desktop& desktop() override { return desktop_; }

    FakeMainThread main;
    FakeDialogs dialogs_;
    FakeLauncher launcher_;
    test::RecordingMenus menus;
    test::MemoryClipboard clipboard_;
    std::unique_ptr<ImageCodec> image_codec_ = create_platform_image_codec();
    test::FakeDesktop desktop_;
    std::vector<std::shared_ptr<FakeWindow>> windows;
    std::string window_error;
    int exit_code = 0;
    std::function<void(FakeBackend&)> session;
};

// A back-end factory for an application builder: it makes a FakeBackend
// and points `made` at it, for the test to look at once the application
// has started.
inline auto fake_backend_factory(FakeBackend*& made) {
    return [&made] {
        auto fake = std::make_unique<FakeBackend>();
        made = fake.get();
        return std::expected<std::unique_ptr<Backend>, std::string>(std::move(fake));
    };
}

// The running application as the bridge and the commands see it: the given
// context and main thread, a run time of its own, fakes for the rest.
class FakeAppHandle final : public AppHandle {
public:
    FakeAppHandle(const AppContext& context, MainThreadExecutor& main)
        : context_(context), main_(main) {}

    const AppContext& context() const override { return context_; }
    AsyncRuntime& runtime() override { return runtime_; }
    MainThreadExecutor& main_thread() override { return main_; }
    Dialogs& dialogs() override { return dialogs_; }
    Launcher& launcher() override { return launcher_; }
    ResourceTable& resources() override { return resources_; }
    std::vector<std::shared_ptr<WebViewWindow>> windows() const override { return {}; }
    // Clipboard and images: a clipboard in memory, the platform's codec.
    Clipboard& clipboard() override { return clipboard_; }
    const ImageCodec& image_codec() override { return *image_codec_; }
    // window and web-view queries
    Desktop& desktop() override { return desktop_; }

    // -- events and menus --
    EventHub& events() override { return events_; }
    NativeMenus& native_menus() override { return menus_; }

private:
    const AppContext& context_;
    MainThreadExecutor& main_;
    FakeDialogs dialogs_;
    FakeLauncher launcher_;
    test::MemoryClipboard clipboard_;
    std::unique_ptr<ImageCodec> image_codec_ = create_platform_image_codec();
    test::FakeDesktop desktop_;
    ResourceTable resources_;
    EventHub events_;
    test::RecordingMenus menus_;
    // Last, so that its tasks end before what they use is released.
    AsyncRuntime runtime_{AsyncRuntime::Options{.core_threads = 2, .max_threads = 8}};
};

}  // namespace kt::shell::testing
