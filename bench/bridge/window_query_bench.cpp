// A window query's round trip beside get_version's, through the program's
// own application: the page calls plugin:window|inner_size (capability
// check, the window plugin, a query of the real GTK window) and get_version
// (the program's command table) in alternating blocks of one call at a time.
//
//   kestrin_bench_window_query [--rounds N] [--repeats N]
//
// Needs Xvfb or an X display.  Prints each kind's best and median block,
// in milliseconds per call, and the ratio of the best ones.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/program_page.h"

namespace kt::bench {
namespace {

constexpr const char* kPage = R"(<!doctype html><meta charset=utf-8><title>bench</title><script>
const ipc = window.__KESTRIN_IPC__;
const kinds = [
  ['get_version', () => ipc.invoke('get_version')],
  ['window_query', () => ipc.invoke('plugin:window|inner_size')],
];
async function block(call, rounds) {
  const start = performance.now();
  for (let i = 0; i < rounds; i++) await call();
  return (performance.now() - start) / rounds;
}
window.addEventListener('load', async () => {
  for (const [, call] of kinds) await block(call, 2000);
  const figures = {get_version: [], window_query: []};
  for (let r = 0; r < REPEATS; r++) {
    // Each kind goes first in every other repeat.
    const order = r % 2 === 0 ? kinds : [...kinds].reverse();
    for (const [name, call] of order) figures[name].push(await block(call, ROUNDS));
  }
  await ipc.invoke('test_report', figures);
});
</script>)";

int option(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    }
    return fallback;
}

struct Summary {
    double best = 0;
    double median = 0;
};

Summary summarise(std::vector<double> blocks) {
    std::ranges::sort(blocks);
    return {blocks.front(), blocks[blocks.size() / 2]};
}

}  // namespace
}  // namespace kt::bench

int main(int argc, char** argv) {
    using namespace kt;
    const int rounds = bench::option(argc, argv, "--rounds", 1000);
    const int repeats = std::max(1, bench::option(argc, argv, "--repeats", 20));
    if (!test::program_page_available()) {
        std::fprintf(stderr, "neither Xvfb nor an X display\n");
        return 1;
    }
    std::string page = bench::kPage;
    const std::string constants = "const ROUNDS = " + std::to_string(rounds) +
                                  ", REPEATS = " + std::to_string(repeats) + ";\n";
    page.insert(page.find("const ipc"), constants);

    test::ProgramPage program;
    test::ProgramPageRun run = program.run(page, {}, std::chrono::minutes(10));
    if (!run.reported) {
        std::fprintf(stderr, "the benchmark did not finish (exit code %d)\n", run.exit_code);
        return 1;
    }
    const auto version = bench::summarise(run.report.at("get_version").get<std::vector<double>>());
    const auto query = bench::summarise(run.report.at("window_query").get<std::vector<double>>());
    std::printf("%d calls one at a time, %d blocks of each, alternating:\n", rounds, repeats);
    std::printf("%-36s %10s %10s\n", "round trip", "best", "median");
    std::printf("%-36s %7.4f ms %7.4f ms\n", "get_version", version.best, version.median);
    std::printf("%-36s %7.4f ms %7.4f ms\n", "window query (inner_size)", query.best, query.median);
    std::printf("window query / get_version: %.3fx best, %.3fx median\n", query.best / version.best,
                query.median / version.median);
    return 0;
}
