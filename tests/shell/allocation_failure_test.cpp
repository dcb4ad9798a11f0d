// A failed allocation, in any form of operator new, ends the process with
// the size in the message, and no caller learns of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

// More than any machine can give, and a size that malloc refuses at once.
constexpr std::size_t kImpossible = SIZE_MAX / 2;
// Sanitizer builds may print a warning of their own first.
constexpr const char* kMessage = "memory allocation of 9223372036854775807 bytes failed\n$";

void* volatile sink;

TEST(AllocationFailureDeathTest, EveryFormOfNewStopsTheProcess) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(sink = ::operator new(kImpossible), kMessage);
    EXPECT_DEATH(sink = ::operator new[](kImpossible), kMessage);
    EXPECT_DEATH(sink = ::operator new(kImpossible, std::nothrow), kMessage);
    EXPECT_DEATH(sink = ::operator new[](kImpossible, std::nothrow), kMessage);
    EXPECT_DEATH(sink = ::operator new (kImpossible, std::align_val_t{64}), kMessage);
    EXPECT_DEATH(sink = ::operator new (kImpossible, std::align_val_t{64}, std::nothrow), kMessage);
    volatile std::size_t count = kImpossible;
    EXPECT_DEATH(sink = new char[count], kMessage);
}

TEST(AllocationFailureDeathTest, TheStopIsAnAbortNotExitCode101) {
    EXPECT_EXIT(sink = ::operator new(kImpossible), testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
