// The program's application showing a test page: the page's calls are
// local, reach the program's commands and plugins, and drive the test.

#include <gtest/gtest.h>

#include "tests/gtk/support/program_page.h"

namespace kt::test {
namespace {

// Runs a page in the program's application that calls a program command, a plugin command, a
// plugin command the page's ACL refuses, and test_step. test_step's answer comes from the lambda
// given to run, which reads n and adds one, so 41 becomes 42. The page sends the settled results
// through test_report, and the test checks each one.
TEST(ProgramPageTest, ThePageCallsTheProgramAndDrivesTheTest) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    ProgramPage program;
    ProgramPageRun run =
        program.run(R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const settle = p => p.then(v => ({ok: v}), e => ({error: String(e)}));
(async () => {
  const report = {
    version: await settle(ipc.invoke('get_version')),
    name: await settle(ipc.invoke('plugin:app|name')),
    ungranted: await settle(ipc.invoke('plugin:window|set_title', {title: 'x'})),
    step: await settle(ipc.invoke('test_step', {n: 41})),
  };
  await ipc.invoke('test_report', report);
})();
</script>)",
                    [](const Json& value) { return value.at("n").get<int>() + 1; });
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.report["version"], (Json{{"ok", "1.0.0"}}));
    EXPECT_EQ(run.report["name"], (Json{{"ok", "KestrinTessaline"}}));
    EXPECT_EQ(run.report["ungranted"],
              (Json{{"error", "Command plugin:window|set_title not allowed by ACL"}}));
    EXPECT_EQ(run.report["step"], (Json{{"ok", 42}}));
}

}  // namespace
}  // namespace kt::test
