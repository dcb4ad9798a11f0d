// Each fatal start-up failure ends the process with exit status 101 and its
// message; otherwise the process ends with the event loop's exit code.

#include "src/host/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "src/config/app_context.h"
#include "src/host/process_entry.h"
#include "tests/shell/support/fake_platform.h"

namespace kt::host {
namespace {

using shell::testing::FakeBackend;

// Makes a backend factory whose fake either refuses a window with window_error or ends its loop
// with exit_code; the tests below pass an empty error when the window should open.
shell::BackendFactory fake_backend(std::string window_error = "", int exit_code = 0) {
    // Captures by value, so the factory can still be called after this function has returned.
    return [=] {
        auto backend = std::make_unique<FakeBackend>();
        backend->window_error = window_error;
        backend->exit_code = exit_code;
        // Built as an expected of the base pointer so that the lambda's return type matches the
        // factory's success case.
        return std::expected<std::unique_ptr<shell::Backend>, std::string>(std::move(backend));
    };
}

// The program's own plugin list, read off the builder by the start-up
// itself, and the start-up then runs to the end of a fake event loop.
TEST(StartupPlugins, RegistersSixPluginsInOrderAndTheOpenerOpensLinksOnClick) {
    // Filled in by adjust_builder while start-up runs, and checked only after run_until_exit
    // returns.
    std::vector<std::string> names;
    std::optional<std::string> opener_script;
    StartupSeams seams{.backend = fake_backend()};
    // The builder seen here already holds the program's plugins; this hook only reads them.
    seams.adjust_builder = [&](shell::AppBuilder& builder) {
        for (const std::unique_ptr<shell::Plugin>& plugin : builder.plugins()) {
            names.emplace_back(plugin->name());
            // Copied into an owned string, so the check after run_until_exit does not depend on
            // the plugin still being alive.
            if (plugin->name() == "opener") opener_script = std::string(plugin->page_script());
        }
    };
    EXPECT_EQ(run_until_exit(std::move(seams)), 0);
    // The whole vector is compared, so a change of order fails just as a missing plugin does.
    EXPECT_EQ(names, (std::vector<std::string>{"clipboard-manager", "shell", "fs", "http", "dialog",
                                               "opener"}));
    ASSERT_TRUE(opener_script.has_value());
    // Built with open-links-on-click, the opener gives every page its script.
    EXPECT_FALSE(opener_script->empty());
}

// Exits with whatever run_process returns, so a death test sees the normal path's exit code as
// well as the 101 of fatal paths.
[[noreturn]] void exit_with(StartupSeams seams) {
    std::exit(run_process(std::move(seams)));
}

class StartupDeathTest : public testing::Test {
protected:
    // The threadsafe style runs the test again in a fresh child process rather than forking this
    // one as it is, which matters because start-up creates threads.
    void SetUp() override { testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

TEST_F(StartupDeathTest, TheContextThreadCannotBeCreated) {
    StartupSeams seams{.backend = fake_backend()};
    // Stands in for pthread_create and always returns EAGAIN, which the message shows both as text
    // and as its os error number.
    seams.create_thread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
        return EAGAIN;
    };
    // The parentheses are escaped because the expected message is a regular expression.
    EXPECT_EXIT(exit_with(std::move(seams)), testing::ExitedWithCode(101),
                "unable to create thread with 8MiB stack: Resource temporarily unavailable "
                "\\(os error 11\\)");
}

TEST_F(StartupDeathTest, BuildingTheContextEndsInAFatalError) {
    StartupSeams seams{.backend = fake_backend()};
    seams.build_context = [] {
        // Copies the real constants and changes only package_version, so building the context
        // itself fails.
        config::ContextConstants broken = config::kContextConstants;
        broken.package_version = "1.0";
        return config::build_app_context(broken);
    };
    // The thread's location and the error value vary, hence the .* parts.
    EXPECT_EXIT(exit_with(std::move(seams)), testing::ExitedWithCode(101),
                "fatal error in thread 'kestrin-context: shell app setup' at .*\n"
                "unexpected error value: .*\n"
                "error: the generated application context failed during its creation\n");
}

TEST_F(StartupDeathTest, BuildingTheApplicationFails) {
    // A plugin whose initialize always fails; its command registry is empty.
    struct FailingPlugin final : shell::Plugin {
        std::string_view name() const override { return "broken"; }
        std::expected<void, std::string> initialize(shell::AppHandle&, const Json&) override {
            return std::unexpected(std::string("cannot start"));
        }
        const shell::CommandRegistry& commands() const override { return commands_; }
        shell::CommandRegistry commands_;
    };
    StartupSeams seams{.backend = fake_backend()};
    seams.adjust_builder = [](shell::AppBuilder& builder) {
        // Added through the hook, so start-up fails when its plugins are initialised.
        builder.plugin(std::make_unique<FailingPlugin>());
    };
    EXPECT_EXIT(exit_with(std::move(seams)), testing::ExitedWithCode(101),
                "error while running the Kestrin shell application: plugin `broken` failed to "
                "initialise: cannot start");
}

TEST_F(StartupDeathTest, TheDialogsPluginIsRefusedAReservedName) {
    StartupSeams seams{.backend = fake_backend()};
    // A name the shell reserves for itself is refused, and start-up ends fatally.
    seams.dialog_plugin_name = "window";
    EXPECT_EXIT(exit_with(std::move(seams)), testing::ExitedWithCode(101),
                "valid plugin: plugin name `window` is reserved by the shell");
}

TEST_F(StartupDeathTest, TheWindowCannotBeCreated) {
    // The fake refuses to make a window with this text, which start-up prefixes with its own
    // message.
    StartupSeams seams{.backend = fake_backend("no web view for you")};
    EXPECT_EXIT(exit_with(std::move(seams)), testing::ExitedWithCode(101),
                "Failed to setup app: no web view for you");
}

TEST_F(StartupDeathTest, OtherwiseTheEventLoopsExitCodeEndsTheProcess) {
    // An empty pattern matches any output, so only the exit code is checked; 0 and 3 show the
    // loop's code is passed through rather than fixed.
    EXPECT_EXIT(exit_with(StartupSeams{.backend = fake_backend("", 0)}), testing::ExitedWithCode(0),
                "");
    EXPECT_EXIT(exit_with(StartupSeams{.backend = fake_backend("", 3)}), testing::ExitedWithCode(3),
                "");
}

}  // namespace
}  // namespace kt::host
