#pragma once

// A plugin without commands that a test registers on the application
// builder to look at the running application from a step handler: it runs
// a body on the main thread and waits for its answer.

#include <functional>
#include <future>
#include <string_view>

#include "shell/app/app_handle.h"
#include "shell/app/plugin.h"

namespace kt::test {

class AppProbe final : public shell::Plugin {
public:
    std::string_view name() const override { return "test-probe"; }
    const shell::CommandRegistry& commands() const override { return commands_; }
    std::expected<void, std::string> initialize(shell::AppHandle& app, const Json&) override {
        app_ = &app;
        return {};
    }

    // Off the main thread only, while the application runs.
    template <class T>
    T on_main_thread(std::function<T(shell::AppHandle&)> body) {
        std::promise<T> answer;
        app_->main_thread().post([&] { answer.set_value(body(*app_)); });
        return answer.get_future().get();
    }

private:
    shell::CommandRegistry commands_;
    shell::AppHandle* app_ = nullptr;
};

}  // namespace kt::test
