#pragma once

// Runs a check in a fresh process of the test binary: for what a library
// reads from the environment once per process (GLib's folders, GIO's proxy
// resolver), so that the check can set the environment before the first
// read.  The check returns the empty text when all is well, else what was
// wrong; the test fails with that text.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace kt::test {

inline void expect_in_fresh_process(const std::function<std::string()>& check) {
    // A re-run of the test binary, not a fork: nothing the parent read is
    // carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string mismatch = check();
            std::fputs(mismatch.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(mismatch.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace kt::test
