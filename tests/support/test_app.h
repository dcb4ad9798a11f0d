#pragma once

// The running application as a plugin sees it, for tests: a context whose
// capability table holds the given resolution, a run time of its own, a
// resource table, and a main thread that is every thread.  No window, and
// dialogs and launcher that refuse everything.

#include <memory>
#include <vector>

#include "shell/app/app_handle.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/memory_clipboard.h"
#include "tests/support/recording_menus.h"
#include "tests/support/recording_reply.h"

namespace kt::test {

class TestApp final : public shell::AppHandle {
public:
    // `main_thread`, when given, is the main thread instead of every
    // thread; it must outlive the application.
    explicit TestApp(shell::Resolution resolution = {},
                     shell::MainThreadExecutor* main_thread = nullptr,
                     shell::AsyncRuntime::Options runtime = {});
    // Waits for the tasks still running on its run time.
    ~TestApp() override;

    const shell::AppContext& context() const override { return *context_; }
    shell::AsyncRuntime& runtime() override { return *runtime_; }
    shell::MainThreadExecutor& main_thread() override {
        return main_thread_override_ != nullptr ? *main_thread_override_ : main_thread_;
    }
    shell::Dialogs& dialogs() override;
    shell::Launcher& launcher() override;
    shell::ResourceTable& resources() override { return resources_; }
    std::vector<std::shared_ptr<shell::WebViewWindow>> windows() const override { return {}; }
    // Clipboard and images: a clipboard in memory, the platform's codec.
    shell::Clipboard& clipboard() override { return clipboard_; }
    const shell::ImageCodec& image_codec() override { return *image_codec_; }
    // window and web-view queries
    shell::Desktop& desktop() override { return desktop_; }

    // -- events and menus --
    shell::EventHub& events() override { return events_; }
    shell::NativeMenus& native_menus() override { return menus_; }

private:
    std::unique_ptr<shell::AppContext> context_;
    ImmediateMainThread main_thread_;
    shell::MainThreadExecutor* main_thread_override_;
    shell::ResourceTable resources_;
    shell::EventHub events_;
    RecordingMenus menus_;
    FakeDesktop desktop_;
    std::unique_ptr<shell::Dialogs> dialogs_;
    std::unique_ptr<shell::Launcher> launcher_;
    MemoryClipboard clipboard_;
    std::unique_ptr<shell::ImageCodec> image_codec_ = shell::create_platform_image_codec();
    // Last, so that its tasks end before what they use is released.
    std::unique_ptr<shell::AsyncRuntime> runtime_;
};

}  // namespace kt::test
