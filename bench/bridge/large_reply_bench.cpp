// A large answer through the bridge: `read_file` of a file of N MiB beside
// a command that answers with N MiB of bytes it already holds, both from
// the page of a real web view, each timed from the call to its answer in
// the page.  The second is what moving the bytes through the bridge costs;
// the first should cost little more.
//
//   kestrin_bench_large_reply [--size-mib N] [--repeats N]
//
// Needs Xvfb or an X display, and about 3 GiB of memory for 100 MiB.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bridge/bench_options.h"
#include "shell/ipc/bridge.h"
#include "shell/ipc/bytes.h"
#include "shell/platform/backend.h"
#include "shell/plugins/fs/fs_plugin.h"
#include "shell/support/fatal.h"
#include "src/config/capability_grants.h"
#include "src/config/main_window.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_app.h"

namespace kt::bench {
namespace {

// Times each kind of call `REPEATS` times, one after the other, and
// reports the fastest of each with the lengths received.
constexpr const char* kPage = R"JS(
const ipc = window.__KESTRIN_IPC__;
async function timed(call) {
  const start = performance.now();
  const answer = await call();
  return {ms: performance.now() - start, length: answer.length};
}
window.addEventListener('load', async () => {
  const best = {bytes: {ms: Infinity}, readFile: {ms: Infinity}};
  for (let r = 0; r < REPEATS; r++) {
    for (const [kind, call] of [['bytes', () => ipc.invoke('bytes')],
                                ['readFile', () => ipc.invoke('plugin:fs|read_file', {path: PATH})]]) {
      const figures = await timed(call);
      if (figures.ms < best[kind].ms) best[kind] = figures;
    }
  }
  ipc.invoke('result', best);
});
)JS";

}  // namespace
}  // namespace kt::bench

int main(int argc, char** argv) {
    using namespace kt;
    const std::size_t size = static_cast<std::size_t>(bench::option(argc, argv, "--size-mib", 100))
                             << 20;
    const int repeats = bench::option(argc, argv, "--repeats", 3);
    if (!test::ensure_display()) {
        std::fprintf(stderr, "neither Xvfb nor an X display\n");
        return 1;
    }
    test::use_private_profile();

    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    test::TempDir dir;
    const std::string path = dir.file("large.bin");
    test::write_file(path, std::string(bytes.begin(), bytes.end()));

    test::LoopbackHttpServer server;
    test::HttpResponse page;
    page.body = "<!doctype html><meta charset=utf-8><title>large</title><script>const REPEATS = " +
                std::to_string(repeats) + ", PATH = " + Json(path).dump() + ";\n" + bench::kPage +
                "</script>";
    server.serve("/large.html", std::move(page));

    auto backend = shell::create_platform_backend();
    if (!backend) {
        std::fprintf(stderr, "%s\n", backend.error().c_str());
        return 1;
    }
    test::TestApp app(config::build_resolution("main"), &(*backend)->main_thread());
    auto fs = shell::make_fs_plugin();
    if (auto initialized = fs->initialize(app, Json()); !initialized) {
        std::fprintf(stderr, "%s\n", initialized.error().c_str());
        return 1;
    }
    Json result;
    std::shared_ptr<shell::WebViewWindow> window;
    shell::Bridge bridge(
        app, shell::Url::parse(server.url("/")).value(),
        [&](std::string_view name) -> const shell::Plugin* {
            return name == "fs" ? fs.get() : nullptr;
        },
        [&](shell::CommandCall call, shell::AsyncRuntime&) {
            if (call.command_name == "bytes") {
                call.reply_channel.resolve_bytes(shell::Bytes(bytes));
                return true;
            }
            if (call.command_name != "result") return false;
            result = std::get<Json>(call.arguments);
            call.reply_channel.resolve(nullptr);
            (*backend)->main_thread().post([&] { window->close(); });
            return true;
        });

    int code = 0;
    {
        test::Watchdog watchdog(**backend, std::chrono::minutes(10));
        code = (*backend)->run_event_loop([&] {
            window = test::open_bridge_window(
                **backend, config::main_window_configuration(), server.url("/large.html"),
                [&](shell::PageMessage message, std::shared_ptr<shell::ReplySink> sink) {
                    bridge.on_page_message(std::move(message), std::move(sink));
                });
        });
    }
    if (code != 0 || result.is_null()) {
        std::fprintf(stderr, "the benchmark did not finish (exit code %d)\n", code);
        return 1;
    }
    const double bytes_ms = result["bytes"]["ms"].get<double>();
    const double read_ms = result["readFile"]["ms"].get<double>();
    std::printf("answer of %zu MiB, page to page, best of %d\n", size >> 20, repeats);
    std::printf("%-44s %10.1f ms  (%s bytes)\n", "bytes the host holds, through the bridge",
                bytes_ms, result["bytes"]["length"].dump().c_str());
    std::printf("%-44s %10.1f ms  (%s bytes)\n", "read_file of a file of that size", read_ms,
                result["readFile"]["length"].dump().c_str());
    std::printf("read_file / bridge: %.2fx the time\n", read_ms / bytes_ms);
    return 0;
}
