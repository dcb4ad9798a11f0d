/*
 * Builds the HTML pages for the bridge benchmarks by joining one shared JavaScript harness with a
 * short script for each page. page() puts the harness first and declares ROUNDS and TOTAL before
 * the page's script, so that script can hand its round-trip call to measure() and post the figures
 * once the load event fires. The pages differ only in how a call reaches the host and how the
 * figures go back: through __KESTRIN_IPC__, through a raw messageHandlers post, or through the
 * bare handlers.
 */
#include "bench/bridge/bench_pages.h"

namespace kt::bench {
namespace {

// `call(i)` is the round trip under test; `report(result)` sends the
// figures to the host.
constexpr const char* kHarness = R"JS(
const WARM_UP = 2000;
// Calls per second with `width` calls in flight, `total` in all.
async function inFlight(call, total, width) {
  const start = performance.now();
  await new Promise(resolve => {
    let next = 0, done = 0;
    const launch = () => {
      const i = next++;
      call(i).then(() => {
        if (++done === total) resolve();
        else if (next < total) launch();
      });
    };
    for (let k = 0; k < Math.min(width, total); k++) launch();
  });
  return total / ((performance.now() - start) / 1000);
}
async function measure(call, rounds, total) {
  for (let i = 0; i < WARM_UP; i++) await call(i);
  const start = performance.now();
  for (let i = 0; i < rounds; i++) await call(i);
  const serialMs = (performance.now() - start) / rounds;
  const perSecond = await inFlight(call, total, 100);
  const perSecondWide = await inFlight(call, total, 1000);
  return {serialMs, perSecond, perSecondWide, isolated: self.crossOriginIsolated === true};
}
)JS";

// The harness must precede the script that calls measure(); with rounds 500 and total 20000 the
// text reads const ROUNDS = 500, TOTAL = 20000; followed by a newline.
std::string page(const std::string& script, int rounds, int total) {
    // measure() first awaits WARM_UP (2000) calls that are not timed, then times ROUNDS calls one
    // after another, then TOTAL calls twice, with 100 and with 1000 in flight; in inFlight each
    // completion launches the next call until TOTAL have started.
    return "<!doctype html><meta charset=utf-8><title>bench</title><script>" +
           std::string(kHarness) + "const ROUNDS = " + std::to_string(rounds) +
           ", TOTAL = " + std::to_string(total) + ";\n" + script + "</script>";
}

}  // namespace

std::string bridge_page(int rounds, int total) {
    return page(R"JS(
const ipc = window.__KESTRIN_IPC__;
window.addEventListener('load', () =>
  measure(i => ipc.invoke('echo', {i}), ROUNDS, TOTAL).then(r => ipc.invoke('result', r)));
)JS",
                rounds, total);
}

// The message text is built by concatenation, so for i = 7 the payload reads {"i":7}; the callback
// and error numbers are the same fixed values for every call.
std::string raw_page(int rounds, int total) {
    return page(R"JS(
const raw = window.webkit.messageHandlers.kestrin;
const ipc = window.__KESTRIN_IPC__;
const call = i => raw.postMessage(
    '{"key":"k","cmd":"echo","callback":1,"error":2,"payload":{"i":' + i + '}}');
window.addEventListener('load', () =>
  measure(call, ROUNDS, TOTAL).then(r => ipc.invoke('result', r)));
)JS",
                rounds, total);
}

// Each call awaits the promise that postMessage returns, so measure() waits for the host's answer;
// the figures go out as JSON text, not as an object.
std::string bare_reply_page(int rounds, int total) {
    return page(R"JS(
const bare = window.webkit.messageHandlers.bare;
window.addEventListener('load', () =>
  measure(i => bare.postMessage(JSON.stringify({i})), ROUNDS, TOTAL)
    .then(r => window.webkit.messageHandlers.result.postMessage(JSON.stringify(r))));
)JS",
                rounds, total);
}

// Each call parks its resolve in waiting under a fresh id, and the host must call
// window.__reply(id, text) to settle it, which also drops the entry.
std::string bare_evaluate_page(int rounds, int total) {
    return page(R"JS(
const bare = window.webkit.messageHandlers.bare;
const waiting = new Map();
let lastId = 0;
window.__reply = (id, text) => { const resolve = waiting.get(id); waiting.delete(id); resolve(text); };
const call = i => new Promise(resolve => {
  const id = ++lastId;
  waiting.set(id, resolve);
  bare.postMessage(JSON.stringify({id, i}));
});
window.addEventListener('load', () =>
  measure(call, ROUNDS, TOTAL)
    .then(r => window.webkit.messageHandlers.result.postMessage(JSON.stringify(r))));
)JS",
                rounds, total);
}

// Unlike the other pages this carries no harness or counts; its only script sends one notice when
// load fires.
std::string startup_page(bool through_bridge) {
    std::string notify = through_bridge
                             ? "window.__KESTRIN_IPC__.invoke('loaded')"
                             : "window.webkit.messageHandlers.loaded.postMessage('loaded')";
    return "<!doctype html><meta charset=utf-8><title>start-up</title><p>start-up</p><script>"
           "window.addEventListener('load', () => " +
           notify + ");</script>";
}

}  // namespace kt::bench
