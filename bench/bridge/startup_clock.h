#pragma once

// Start-up is timed from just before the benchmark starts a program to the
// moment that program learns that its page has loaded.  The start instant
// travels on the command line as CLOCK_MONOTONIC nanoseconds, a clock that
// every process of the machine shares.

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kt::bench {

inline std::int64_t monotonic_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Writes the microseconds since `start_ns` (given as text) to standard output.
inline void report_since(const char* start_ns) {
    std::int64_t elapsed = monotonic_ns() - std::strtoll(start_ns, nullptr, 10);
    std::printf("%lld\n", static_cast<long long>(elapsed / 1000));
    std::fflush(stdout);
}

}  // namespace kt::bench
