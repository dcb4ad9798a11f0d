#pragma once

// A display-free stand-in for the running application, for driving
// plugins as the bridge does: a fake main thread that runs posted tasks on
// demand, dialogs and a launcher that record what they are asked and
// answer as told, a real asynchronous run time, and a recorder of replies.

#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/app/app_handle.h"
#include "shell/app/plugin.h"
#include "shell/ipc/command_call.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/memory_clipboard.h"
#include "tests/support/recording_menus.h"

namespace kt::shell::testing {

class FakeMainThread final : public MainThreadExecutor {
public:
    bool on_main_thread() const override { return std::this_thread::get_id() == owner_; }
    void post(std::move_only_function<void()> task) override;
    // Runs the tasks posted so far; returns how many ran.
    std::size_t run_pending();

private:
    std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::deque<std::move_only_function<void()>> tasks_;
};

class FakeDialogs final : public Dialogs {
public:
    struct Message {
        WebViewWindow* parent;
        MessageDialogRequest request;
        std::move_only_function<void(bool)> done;
    };
    struct Open {
        WebViewWindow* parent;
        FileDialogRequest request;
        std::move_only_function<void(std::optional<std::vector<std::string>>)> done;
    };
    struct Save {
        WebViewWindow* parent;
        FileDialogRequest request;
        std::move_only_function<void(std::optional<std::string>)> done;
    };

    void show_message(WebViewWindow* parent, MessageDialogRequest request,
                      std::move_only_function<void(bool)> done) override {
        messages.push_back({parent, std::move(request), std::move(done)});
    }
    void choose_to_open(
        WebViewWindow* parent, FileDialogRequest request,
        std::move_only_function<void(std::optional<std::vector<std::string>>)> done) override {
        opens.push_back({parent, std::move(request), std::move(done)});
    }
    void choose_to_save(WebViewWindow* parent, FileDialogRequest request,
                        std::move_only_function<void(std::optional<std::string>)> done) override {
        saves.push_back({parent, std::move(request), std::move(done)});
    }

    std::vector<Message> messages;
    std::vector<Open> opens;
    std::vector<Save> saves;
};

class FakeLauncher final : public Launcher {
public:
    std::expected<void, std::string> open(std::string_view target) override {
        opened.emplace_back(target);
        return result;
    }
    std::expected<void, std::string> reveal_item(std::string_view path) override {
        revealed.emplace_back(path);
        return result;
    }

    std::vector<std::string> opened;
    std::vector<std::string> revealed;
    std::expected<void, std::string> result;  // what every request answers
};

class FakeWindow final : public WebViewWindow {
public:
    FakeWindow() = default;
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}

    std::string label() const override { return label_; }
    std::string webview_label() const override { return label_; }
    WindowGeometry outer_geometry() const override { return {}; }
    std::string title() const override { return "Kestrin-Tessaline"; }
    void close() override {}

    // -- events --
    // Kept, and answered at once.
    void deliver_events(std::string batch, std::move_only_function<void(bool)> done) override {
        delivered.push_back(std::move(batch));
        done(true);
    }
    std::vector<std::string> delivered;

    // window and web-view queries: what the test set, and what was asked.
    bool is_open() const override { return open; }
    bool flag(WindowFlag flag) const override { return flags.contains(flag); }
    PhysicalPosition inner_position() const override { return inner.position; }
    PhysicalSize inner_size() const override { return inner.size; }
    PhysicalPosition outer_position() const override { return outer.position; }
    PhysicalSize outer_size() const override { return outer.size; }
    PhysicalRect webview_area() const override { return webview; }
    double scale_factor() const override { return scale; }
    std::optional<Monitor> current_monitor() const override { return monitor; }
    void toggle_maximize(std::move_only_function<void()> done) override {
        ++maximize_toggles;
        if (!flags.erase(WindowFlag::maximized)) flags.insert(WindowFlag::maximized);
        done();
    }
    std::expected<void, std::string> toggle_devtools() override {
        ++devtools_toggles;
        return {};
    }

    bool open = true;
    std::set<WindowFlag> flags{WindowFlag::resizable, WindowFlag::maximizable};
    PhysicalRect inner;
    PhysicalRect outer;
    PhysicalRect webview;
    double scale = 1;
    std::optional<Monitor> monitor;
    int maximize_toggles = 0;
    int devtools_toggles = 0;

private:
    std::string label_ = "main";
};

// What the page received for one call.
struct Delivery {
    bool success;
    Json value;
};

class RecordingSink final : public ReplySink {
public:
    void send(std::string reply_text) override;
    std::vector<Delivery> deliveries() const;

private:
    mutable std::mutex mutex_;
    std::vector<Delivery> deliveries_;
};

// A call handed to a plugin.
struct IssuedCall {
    bool handled = false;
    std::shared_ptr<RecordingSink> sink;

    std::size_t replies() const { return sink->deliveries().size(); }
    // The one reply; a test failure when there is none or more than one.
    Delivery reply() const;
};

class FakeApp final : public AppHandle {
public:
    // The program's own context.
    FakeApp();
    explicit FakeApp(AppContext context);

    const AppContext& context() const override { return context_; }
    AsyncRuntime& runtime() override { return runtime_; }
    MainThreadExecutor& main_thread() override { return main_thread_; }
    Dialogs& dialogs() override { return dialogs_; }
    Launcher& launcher() override { return launcher_; }
    ResourceTable& resources() override { return resources_; }
    std::vector<std::shared_ptr<WebViewWindow>> windows() const override;
    // Clipboard and images: a clipboard in memory, the platform's codec.
    Clipboard& clipboard() override { return clipboard_; }
    const ImageCodec& image_codec() override { return *image_codec_; }
    // window and web-view queries
    Desktop& desktop() override { return desktop_; }
    test::FakeDesktop& fake_desktop() { return desktop_; }
    // Beside the main window, in this order.
    std::vector<std::shared_ptr<FakeWindow>> other_windows;

    // -- events and menus --
    EventHub& events() override { return events_; }
    NativeMenus& native_menus() override { return menus_; }
    test::RecordingMenus& recording_menus() { return menus_; }

    FakeDialogs& fake_dialogs() { return dialogs_; }
    FakeLauncher& fake_launcher() { return launcher_; }
    test::MemoryClipboard& memory_clipboard() { return clipboard_; }
    const std::shared_ptr<FakeWindow>& window() const { return window_; }

    // Hands the call to the plugin on this (the main) thread, from the main
    // window, as the bridge does after the capability check.
    IssuedCall call(Plugin& plugin, std::string_view command, CallArguments arguments);
    // Waits for the workers and runs what they posted, until nothing is left.
    void settle();
    // Runs what the workers post until `call` has its reply, or none once
    // `timeout` has passed: for calls that must not wait on anything.
    std::optional<Delivery> await(const IssuedCall& call, std::chrono::milliseconds timeout);
    // call() and settle(), then the one reply.
    Delivery run(Plugin& plugin, std::string_view command, CallArguments arguments);

private:
    AppContext context_;
    FakeMainThread main_thread_;
    FakeDialogs dialogs_;
    FakeLauncher launcher_;
    ResourceTable resources_;
    EventHub events_;
    test::RecordingMenus menus_;
    test::FakeDesktop desktop_;
    std::shared_ptr<FakeWindow> window_ = std::make_shared<FakeWindow>();
    test::MemoryClipboard clipboard_;
    std::unique_ptr<ImageCodec> image_codec_ = create_platform_image_codec();
    AsyncRuntime runtime_{AsyncRuntime::Options{.core_threads = 2, .max_threads = 8}};
};

// The program's context with its resolved grants replaced by global scopes
// of the tests' own.
AppContext context_with_global_scopes(std::map<std::string, ResolvedScope, std::less<>> scopes);

// The plugin's entry of the program's plugin settings (null when none).
Json program_settings(std::string_view plugin);

}  // namespace kt::shell::testing
