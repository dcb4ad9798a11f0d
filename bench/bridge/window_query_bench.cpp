// A window query's round trip beside get_version's, through the program's
// own application: the page calls plugin:window|inner_size (capability
// check, the window plugin, a query of the real GTK window) and get_version
// (the program's command table), one call at a time, the two kinds taking
// turns call by call so that both meet the same load on the machine.
//
//   kestrin_bench_window_query [--calls N]
//
// Needs Xvfb or an X display.  Each call is timed on its own (the page is
// cross-origin isolated, so the page's clock keeps its full precision);
// prints each kind's trimmed mean and median in milliseconds, and their
// ratios.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bridge/bench_options.h"
#include "bench/bridge/bench_pages.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/program_page.h"

namespace kt::bench {
namespace {

// The page location only moves on to the measuring page, which has the
// same origin (so its calls are local) and the isolation headers.
constexpr const char* kStartPage =
    R"(<!doctype html><script>location.href = '/bench.html';</script>)";

constexpr const char* kBenchPage =
    R"(<!doctype html><meta charset=utf-8><title>bench</title><script>
const ipc = window.__KESTRIN_IPC__;
const kinds = [
  ['get_version', () => ipc.invoke('get_version')],
  ['window_query', () => ipc.invoke('plugin:window|inner_size')],
];
window.addEventListener('load', async () => {
  const figures = {get_version: [], window_query: [], isolated: self.crossOriginIsolated === true};
  for (let i = 0; i < 2000; i++) for (const [, call] of kinds) await call();
  for (let i = 0; i < CALLS; i++) {
    // Each kind goes first in every other turn.
    const turn = i % 2 === 0 ? kinds : [kinds[1], kinds[0]];
    for (const [name, call] of turn) {
      const start = performance.now();
      await call();
      figures[name].push(performance.now() - start);
    }
  }
  await ipc.invoke('test_report', figures);
});
</script>)";

struct Summary {
    double median = 0;
    // The mean of the fastest nine tenths: the clock's steps average out,
    // and the stalls of a busy machine stay out.
    double trimmed_mean = 0;
};

Summary summarise(std::vector<double> calls) {
    std::ranges::sort(calls);
    const std::size_t kept = std::max<std::size_t>(1, calls.size() * 9 / 10);
    double sum = 0;
    for (std::size_t i = 0; i < kept; ++i) sum += calls[i];
    return {calls[calls.size() / 2], sum / static_cast<double>(kept)};
}

}  // namespace
}  // namespace kt::bench

int main(int argc, char** argv) {
    using namespace kt;
    const int calls = std::max(10, bench::option(argc, argv, "--calls", 20000));
    if (!test::program_page_available()) {
        std::fprintf(stderr, "neither Xvfb nor an X display\n");
        return 1;
    }
    std::string page = bench::kBenchPage;
    page.insert(page.find("const ipc"), "const CALLS = " + std::to_string(calls) + ";\n");

    test::ProgramPage program;
    test::HttpResponse response;
    response.body = std::move(page);
    response.headers = {{"Cross-Origin-Opener-Policy", bench::kOpenerPolicy},
                        {"Cross-Origin-Embedder-Policy", bench::kEmbedderPolicy}};
    program.server().serve("/bench.html", std::move(response));
    test::ProgramPageRun run = program.run(bench::kStartPage, {}, std::chrono::minutes(10));
    if (!run.reported) {
        std::fprintf(stderr, "the benchmark did not finish (exit code %d)\n", run.exit_code);
        return 1;
    }
    const auto version = bench::summarise(run.report.at("get_version").get<std::vector<double>>());
    const auto query = bench::summarise(run.report.at("window_query").get<std::vector<double>>());
    std::printf("%d calls of each, one at a time, taking turns%s:\n", calls,
                run.report.at("isolated").get<bool>() ? "" : " (timer not isolated)");
    std::printf("%-36s %13s %10s\n", "round trip", "trimmed mean", "median");
    std::printf("%-36s %10.4f ms %7.4f ms\n", "get_version", version.trimmed_mean, version.median);
    std::printf("%-36s %10.4f ms %7.4f ms\n", "window query (inner_size)", query.trimmed_mean,
                query.median);
    std::printf("window query / get_version: %.3fx trimmed mean, %.3fx median\n",
                query.trimmed_mean / version.trimmed_mean, query.median / version.median);
    return 0;
}
