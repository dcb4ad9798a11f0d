// Building the whole application context, and checking one granted and one
// refused call against its capability table.

#include <benchmark/benchmark.h>

#include "shell/acl/call_check.h"
#include "src/config/app_context.h"

namespace {

using namespace kt;

void BM_BuildAppContext(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration times the whole build; DoNotOptimize keeps the compiler from dropping the
        // unused context.
        shell::AppContext context = config::build_app_context();
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

// The context is built once, outside the timed loop, so only check_call is measured. The lambda
// returns the same "main" label that is passed as the web view label, and it is called on every
// check.
void check(benchmark::State& state, const char* command) {
    shell::AppContext context = config::build_app_context();
    const std::string label = "main";
    auto caller = shell::CallerContext::local();
    for (auto _ : state) {
        auto decision = shell::check_call(
            context.capability_table, command, [&] { return label; }, label, caller);
        benchmark::DoNotOptimize(decision);
    }
}

void BM_CheckGrantedCall(benchmark::State& state) {
    check(state, "plugin:fs|mkdir");
}
void BM_CheckRefusedCall(benchmark::State& state) {
    check(state, "plugin:window|set_title");
}
BENCHMARK(BM_CheckGrantedCall)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CheckRefusedCall)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
