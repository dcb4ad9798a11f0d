// An event that the page emits to its own listener, beside a get_version
// round trip, through the program's own application (its plugins, grants
// and bridge) on a loopback page:
//   - one at a time: emit, wait until the listener has the event, next;
//     the time per event against the time per get_version call;
//   - 10,000 in a row, in blocks of 1,000: the time per event in each
//     block, which must not grow with the number delivered;
//   - 10,000 emitted at once: the time per event until the last arrives.
//
//   kestrin_bench_events [--rounds N] [--repeats N] [--runs N]
//
// Needs Xvfb or an X display.  The one-at-a-time figures come from
// --repeats blocks of --rounds calls of each kind, interleaved; the
// 10,000-event figures from --runs runs.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bridge/bench_options.h"
#include "shell/support/json.h"
#include "tests/gtk/support/program_page.h"

namespace kt::bench {
namespace {

constexpr const char* kPage = R"(<!doctype html><meta charset=utf-8><title>bench</title><script>
const ipc = window.__KESTRIN_IPC__;
const events = window.__KESTRIN_EVENTS__;
let arrived = null;
const listening = events.listen('bench', () => { const done = arrived; arrived = null; done(); });
const heard = () => new Promise(done => { arrived = done; });

async function versions(n) {
  const start = performance.now();
  for (let i = 0; i < n; i++) await ipc.invoke('get_version');
  return (performance.now() - start) / n;
}
async function emits(n) {
  const start = performance.now();
  for (let i = 0; i < n; i++) {
    const got = heard();
    events.emit('bench', i);
    await got;
  }
  return (performance.now() - start) / n;
}
async function burst(n) {
  let count = 0, finish;
  const all = new Promise(done => { finish = done; });
  const id = await events.listen('burst', () => { if (++count === n) finish(); });
  const start = performance.now();
  for (let i = 0; i < n; i++) events.emit('burst', i);
  await all;
  const perEvent = (performance.now() - start) / n;
  await events.unlisten('burst', id);
  return perEvent;
}

const median = list => [...list].sort((a, b) => a - b)[list.length >> 1];
window.addEventListener('load', async () => {
  await listening;
  await versions(2000);
  await emits(2000);
  // Short blocks of each kind, interleaved, so that both see the same
  // load of the machine.
  const version = [], emit = [];
  for (let r = 0; r < REPEATS; r++) {
    version.push(await versions(ROUNDS));
    emit.push(await emits(ROUNDS));
  }
  // 10,000 in a row, timed in blocks of 1,000; the best of each block
  // over the runs.
  const blocks = [];
  for (let r = 0; r < RUNS; r++) {
    for (let b = 0; b < 10; b++) {
      const ms = await emits(1000);
      blocks[b] = r === 0 ? ms : Math.min(blocks[b], ms);
    }
  }
  const bursts = [];
  for (let r = 0; r < RUNS; r++) bursts.push(await burst(10000));
  await ipc.invoke('test_report', {
    versionBest: Math.min(...version), versionMedian: median(version),
    emitBest: Math.min(...emit), emitMedian: median(emit),
    blocksMs: blocks, burstBest: Math.min(...bursts),
  });
});
</script>)";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace
}  // namespace kt::bench

int main(int argc, char** argv) {
    using namespace kt;
    const int rounds = bench::option(argc, argv, "--rounds", 200);
    const int repeats = bench::option(argc, argv, "--repeats", 30);
    const int runs = bench::option(argc, argv, "--runs", 5);
    if (!test::program_page_available()) {
        std::fprintf(stderr, "neither Xvfb nor an X display\n");
        return 1;
    }
    std::string page = bench::replaced(bench::kPage, "ROUNDS", std::to_string(rounds));
    page = bench::replaced(page, "REPEATS", std::to_string(repeats));
    page = bench::replaced(page, "RUNS", std::to_string(runs));
    test::ProgramPage program;
    test::ProgramPageRun run = program.run(page, {}, std::chrono::minutes(20));
    if (!run.reported) {
        std::fprintf(stderr, "the benchmark did not finish (exit code %d)\n", run.exit_code);
        return 1;
    }
    const Json& r = run.report;
    auto ms = [&](const char* key) { return r.at(key).get<double>(); };
    std::printf("%-44s %12s %12s\n", "one at a time, ms per call", "best", "median");
    std::printf("%-44s %12.4f %12.4f\n", "get_version round trip", ms("versionBest"),
                ms("versionMedian"));
    std::printf("%-44s %12.4f %12.4f\n", "event to its own listener", ms("emitBest"),
                ms("emitMedian"));
    std::printf("event / get_version: %.2fx (best), %.2fx (median)\n",
                ms("emitBest") / ms("versionBest"), ms("emitMedian") / ms("versionMedian"));
    const Json& blocks = r.at("blocksMs");
    std::printf("10,000 events in a row, ms per event in each block of 1,000:");
    for (const Json& block : blocks) std::printf(" %.4f", block.get<double>());
    std::printf("\n");
    const double first = blocks.front().get<double>();
    const double last = blocks.back().get<double>();
    std::printf("last block / first block: %.2fx, last block / get_version: %.2fx\n", last / first,
                last / ms("versionBest"));
    std::printf("%-44s %12.4f\n", "10,000 events emitted at once, ms per event", ms("burstBest"));
    return 0;
}
