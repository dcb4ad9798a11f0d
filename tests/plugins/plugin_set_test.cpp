/*
 * Checks the plugin set as a whole. Each plugin must report the name under which grants and
 * settings are looked up, and each must initialise with the program's own settings for that name.
 * The clipboard and fs plugins must offer no page script. A second test checks that the clipboard
 * dispatches exactly six declared commands and leaves any other command unhandled and unanswered.
 */
#include <gtest/gtest.h>

#include "shell/plugins/clipboard/clipboard_plugin.h"
#include "shell/plugins/dialog/dialog_plugin.h"
#include "shell/plugins/fs/fs_plugin.h"
#include "shell/plugins/opener/opener_plugin.h"
#include "shell/plugins/process_shell/shell_plugin.h"
#include "tests/plugins/plugin_test_support.h"

namespace kt::shell::testing {
namespace {

// The names are what the capability table's keys and the configuration's
// plugin settings are looked up by.
TEST(PluginSet, EachPluginHasTheNameItIsGrantedUnder) {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_clipboard_plugin());
    plugins.push_back(make_shell_plugin());
    plugins.push_back(make_fs_plugin());
    // build_dialog_plugin returns a wrapped result, which is dereferenced here as a success.
    plugins.push_back(*build_dialog_plugin());
    plugins.push_back(make_opener_plugin(true));
    std::vector<std::string_view> names;
    for (const auto& plugin : plugins) names.push_back(plugin->name());
    EXPECT_EQ(names, (std::vector<std::string_view>{"clipboard-manager", "shell", "fs", "dialog",
                                                    "opener"}));

    FakeApp app;
    for (const auto& plugin : plugins) {
        // program_settings gives null for a plugin with no entry, and initialisation must accept
        // that too.
        auto initialized = plugin->initialize(app, program_settings(plugin->name()));
        EXPECT_TRUE(initialized) << plugin->name() << ": " << initialized.error();
    }
    // Indices follow the push order above: 0 is the clipboard and 2 is fs.
    EXPECT_TRUE(plugins[0]->page_script().empty());
    EXPECT_TRUE(plugins[2]->page_script().empty());
}

TEST(PluginSet, TheClipboardDeclaresItsSixGrantedCommands) {
    FakeApp app;
    auto plugin = make_clipboard_plugin();
    ASSERT_TRUE(plugin->initialize(app, Json()));
    EXPECT_EQ(plugin->commands().names(),
              (std::vector<std::string>{"clear", "read_image", "read_text", "write_html",
                                        "write_image", "write_text"}));
    // An undeclared command is not dispatched. After settle, no reply has arrived either, so
    // nothing answers it later.
    IssuedCall other = app.call(*plugin, "read_files", Json::object());
    EXPECT_FALSE(other.handled);
    app.settle();
    EXPECT_EQ(other.replies(), 0u);
}

}  // namespace
}  // namespace kt::shell::testing
