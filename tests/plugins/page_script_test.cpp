/*
 * Checks the page scripts of the dialog, shell and opener plugins by running each scenario of a
 * Node.js harness against them. run_scenario writes the three scripts into a fresh temporary
 * folder, runs the harness on that folder, collects its combined output, and removes the folder. A
 * scenario passes when the harness exits with 0. Where node is not installed, the tests are
 * skipped rather than failed.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "shell/plugins/dialog/dialog_plugin.h"
#include "shell/plugins/opener/opener_plugin.h"
#include "shell/plugins/process_shell/shell_plugin.h"

namespace kt::shell {
namespace {

struct HarnessRun {
    int status = -1;
    std::string output;
};

bool node_available() {
    return std::system("command -v node >/dev/null 2>&1") == 0;
}

// Writes the plugins' page scripts where the harness finds them and runs
// one of its scenarios.
HarnessRun run_scenario(std::string_view scenario) {
    // mkdtemp replaces the trailing XXXXXX in place. On failure the default HarnessRun, with
    // status -1, makes the test fail.
    std::string folder = "/tmp/kestrin-scripts-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) return {};
    std::ofstream(folder + "/dialog.js") << (*build_dialog_plugin())->page_script();
    std::ofstream(folder + "/shell.js") << make_shell_plugin()->page_script();
    std::ofstream(folder + "/opener.js") << make_opener_plugin(true)->page_script();

    // KESTRIN_PAGE_SCRIPT_HARNESS must expand to a string literal, because it is joined to the
    // quotes beside it at compile time. Stderr is merged into the output so that a failing test
    // prints the harness's messages.
    const std::string command = "node '" KESTRIN_PAGE_SCRIPT_HARNESS "' '" + folder + "' " +
                                std::string(scenario) + " 2>&1";
    HarnessRun run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.output.append(buffer, got);
        int status = ::pclose(pipe);
        // A harness killed by a signal has no exit code, so it is recorded as -1 and counts as a
        // failure.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::remove_all(folder);
    return run;
}

class PageScripts : public ::testing::TestWithParam<std::string_view> {};

TEST_P(PageScripts, BehaveAsThePageRelyOn) {
    if (!node_available()) GTEST_SKIP() << "Node.js is not installed";
    HarnessRun run = run_scenario(GetParam());
    EXPECT_EQ(run.status, 0) << run.output;
}

// The scenario names are passed to the harness as its second argument, unquoted.
INSTANTIATE_TEST_SUITE_P(Scenarios, PageScripts,
                         ::testing::Values("dialog", "shell", "opener", "shell_and_opener"));

}  // namespace
}  // namespace kt::shell
