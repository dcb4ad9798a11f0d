#pragma once

// What the bridge benchmarks share besides their pages: their options and
// the median of a series of figures.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kt::bench {

// The number after `name` on the command line, or `fallback`.
inline int option(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    }
    return fallback;
}

// The middle value, or the mean of the two middle ones; 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace kt::bench
