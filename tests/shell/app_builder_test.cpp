/*
 * Tests AppBuilder: the order in which plugins are stored and initialised, how a repeated name
 * replaces an earlier plugin, which settings each plugin gets, how plugin and back-end failures
 * end the build, and what the first run creates. Each build goes through build(), which installs a
 * FakeBackend factory and a test context. RecordingPlugin writes into a shared Journal every time
 * it is initialised, so tests read order and settings from there.
 */
#include "shell/app/app_builder.h"

#include <gtest/gtest.h>

#include <regex>

#include "shell/support/fatal.h"
#include "tests/shell/support/fake_platform.h"
#include "tests/shell/support/test_context.h"

namespace kt::shell {
namespace {

using testing::FakeBackend;

// Records the order of initialisation and the settings it was given.
struct Journal {
    // Name plus tag, appended in the order of initialisation, so two plugins with the same name
    // can be told apart.
    std::vector<std::string> initialised;
    // Keyed by plugin name; the value is the settings dumped as compact JSON text.
    std::map<std::string, std::string> settings;
};

// Records itself before answering. A non-empty failure text then makes initialise fail, so a
// failed plugin still shows in the journal.
class RecordingPlugin final : public Plugin {
public:
    RecordingPlugin(std::string name, Journal& journal, std::string tag = "",
                    std::string failure = "")
        : name_(std::move(name))
        , tag_(std::move(tag))
        , failure_(std::move(failure))
        , journal_(journal) {}
    std::string_view name() const override { return name_; }
    std::expected<void, std::string> initialize(AppHandle&, const Json& settings) override {
        journal_.initialised.push_back(name_ + tag_);
        journal_.settings[name_] = settings.dump();
        if (!failure_.empty()) return std::unexpected(failure_);
        return {};
    }
    const CommandRegistry& commands() const override { return commands_; }

private:
    CommandRegistry commands_;
    std::string name_, tag_, failure_;
    // Held by reference, so the Journal must outlive the plugin.
    Journal& journal_;
};

// The factory runs inside build. If backend is given, it receives a raw pointer to the fake, which
// the application owns, so the pointer is good only while the app lives.
std::expected<std::unique_ptr<Application>, std::string> build(AppBuilder builder,
                                                               FakeBackend** backend = nullptr) {
    builder.backend([backend] {
        auto fake = std::make_unique<FakeBackend>();
        if (backend) *backend = fake.get();
        return std::expected<std::unique_ptr<Backend>, std::string>(std::move(fake));
    });
    return std::move(builder).build(testing::make_test_context());
}

TEST(AppBuilder, StoreHoldsTheApplicationsPluginsThenTheCoreOnesThenTheChannel) {
    Journal journal;
    AppBuilder builder;
    for (const char* name : {"clipboard-manager", "shell", "fs", "http", "dialog", "opener"}) {
        builder.plugin(std::make_unique<RecordingPlugin>(name, journal));
    }
    auto app = build(std::move(builder));
    ASSERT_TRUE(app) << app.error();
    // The application's own plugins come first in registration order, then the core ones, then
    // __channel__ last.
    EXPECT_EQ((*app)->plugin_names(),
              (std::vector<std::string>{"clipboard-manager", "shell", "fs", "http", "dialog",
                                        "opener", "path", "event", "window", "webview", "app",
                                        "resources", "image", "menu", "__channel__"}));
    // Only the six recording plugins write to the journal, so it shows they were initialised in
    // registration order.
    EXPECT_EQ(journal.initialised, (std::vector<std::string>{"clipboard-manager", "shell", "fs",
                                                             "http", "dialog", "opener"}));
}

TEST(AppBuilder, RegisteringANameAgainKeepsOnlyTheNewerPluginAtTheEnd) {
    Journal journal;
    AppBuilder builder;
    builder.plugin(std::make_unique<RecordingPlugin>("a", journal, "-old"))
        .plugin(std::make_unique<RecordingPlugin>("b", journal))
        .plugin(std::make_unique<RecordingPlugin>("a", journal, "-new"));
    // The older a is dropped and the newer one is appended, so b now comes first.
    ASSERT_EQ(builder.plugins().size(), 2u);
    EXPECT_EQ(builder.plugins()[0]->name(), "b");
    EXPECT_EQ(builder.plugins()[1]->name(), "a");
    ASSERT_TRUE(build(std::move(builder)));
    // Only a-new is initialised; a-old never ran.
    EXPECT_EQ(journal.initialised, (std::vector<std::string>{"b", "a-new"}));
}

TEST(AppBuilder, EachPluginReceivesItsOwnSettings) {
    Journal journal;
    AppBuilder builder;
    for (const char* name : {"shell", "fs", "dialog"}) {
        builder.plugin(std::make_unique<RecordingPlugin>(name, journal));
    }
    ASSERT_TRUE(build(std::move(builder)));
    EXPECT_EQ(journal.settings["shell"], R"({"open":"*"})");
    EXPECT_EQ(journal.settings["fs"], R"({"requireLiteralLeadingDot":false})");
    // A plugin with no settings in the test context gets JSON null.
    EXPECT_EQ(journal.settings["dialog"], "null");
}

TEST(AppBuilder, TheFirstFailingPluginEndsTheBuild) {
    Journal journal;
    AppBuilder builder;
    builder.plugin(std::make_unique<RecordingPlugin>("one", journal))
        .plugin(std::make_unique<RecordingPlugin>("two", journal, "", "bad pattern"))
        .plugin(std::make_unique<RecordingPlugin>("three", journal));
    auto app = build(std::move(builder));
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error(), "plugin `two` failed to initialise: bad pattern");
    // Three is never initialised, because the build stops at the first error.
    EXPECT_EQ(journal.initialised, (std::vector<std::string>{"one", "two"}));

    AppBuilder no_backend;
    // A back-end factory that fails: its error text must be carried in the build's error.
    no_backend.backend([] {
        return std::expected<std::unique_ptr<Backend>, std::string>(
            std::unexpected(std::string("no display")));
    });
    auto failed = std::move(no_backend).build(testing::make_test_context());
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("no display"), std::string::npos);
}

TEST(AppBuilder, TheReadyEventCreatesTheConfiguredWindowOnThePage) {
    FakeBackend* backend = nullptr;
    auto app = build(AppBuilder{}, &backend);
    ASSERT_TRUE(app);
    // With the fake back end, running returns 0 after the ready event has created the configured
    // window.
    EXPECT_EQ((*app)->run_until_exit(), 0);
    ASSERT_EQ(backend->windows.size(), 1u);
    const WindowSpec& spec = backend->windows[0]->spec;
    EXPECT_EQ(spec.config.label, "main");
    EXPECT_EQ(spec.config.width, 1366);
    EXPECT_EQ(spec.config.title, "Kestrin-Tessaline");
    EXPECT_EQ(spec.page_url, "https://kestrin.example/tool/index.html");
    // The bridge script first, with the document's fresh key, then the
    // plugins' scripts.
    std::vector<std::string> scripts = spec.page->scripts_for_next_document();
    ASSERT_FALSE(scripts.empty());
    // The first script embeds the document's key as 32 hexadecimal digits in quotes.
    EXPECT_TRUE(std::regex_search(scripts[0], std::regex("\"[0-9a-f]{32}\"")));
}

TEST(AppBuilder, AReleaseBuildGivesNoWindowDeveloperToolsEvenWhenItAsks) {
    // The tests are release builds.
    FakeBackend* backend = nullptr;
    AppContext context = testing::make_test_context();
    // The configuration asks for developer tools on its first window.
    context.config.app.windows[0].devtools = true;
    AppBuilder builder;
    builder.backend(testing::fake_backend_factory(backend));
    auto app = std::move(builder).build(std::move(context));
    ASSERT_TRUE(app);
    EXPECT_EQ((*app)->run_until_exit(), 0);
    ASSERT_EQ(backend->windows.size(), 1u);
    // The window is created anyway, just without developer tools.
    EXPECT_FALSE(backend->windows[0]->spec.developer_tools);
}

TEST(AppBuilder, AWindowThatCannotBeCreatedIsAFatalError) {
    FakeBackend* backend = nullptr;
    auto app = build(AppBuilder{}, &backend);
    ASSERT_TRUE(app);
    // The window error is set after the build, so the back end exists but creating the window
    // fails during the run.
    backend->window_error = "no web view";
    try {
        (*app)->run_until_exit();
        // Reached only if the run returned without throwing FatalError.
        FAIL() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.message(), "Failed to setup app: no web view");
    }
}

}  // namespace
}  // namespace kt::shell
