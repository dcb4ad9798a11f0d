#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/commands/download/body_buffer.h"

namespace kt::download {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// Many growths, in place or by moving the mapping, keep every byte.
TEST(BodyBuffer, KeepsEveryByteAcrossGrowth) {
    for (std::optional<std::uint64_t> announced :
         {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(3 << 20)}) {
        BodyBuffer buffer(announced);
        std::vector<std::uint8_t> expected;
        for (int piece = 0; piece < 40; ++piece) {
            auto bytes = pattern(300'000 + piece * 1000, static_cast<std::uint8_t>(piece));
            buffer.append(bytes);
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        }
        ASSERT_EQ(buffer.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.bytes().begin()));
        EXPECT_GE(buffer.capacity(), buffer.size());
    }
}

// A server may announce anything: the announcement reserves at most a
// bounded amount, and an empty body maps nothing at all.
TEST(BodyBuffer, AnnouncedLengthReservesOnlyABoundedAmount) {
    BodyBuffer terabyte(std::uint64_t{1} << 40);
    EXPECT_EQ(terabyte.capacity(), 0u);
    terabyte.append(pattern(10, 1));
    EXPECT_EQ(terabyte.size(), 10u);
    EXPECT_LE(terabyte.capacity(), BodyBuffer::kMaxReserveFromAnnounced);

    BodyBuffer exact(5'000'000);
    exact.append(pattern(10, 2));
    EXPECT_GE(exact.capacity(), 5'000'000u);
}

// Past its limit a buffer takes nothing more, and says that the body did
// not fit.
TEST(BodyBuffer, ABodyPastTheLimitDoesNotFit) {
    BodyBuffer buffer(std::nullopt, 1000);
    buffer.append(pattern(600, 1));
    buffer.append(pattern(400, 2));
    EXPECT_TRUE(buffer.fits());
    EXPECT_TRUE(buffer.wants_more());
    EXPECT_EQ(buffer.size(), 1000u);
    buffer.append(pattern(1, 3));
    EXPECT_FALSE(buffer.fits());
    EXPECT_FALSE(buffer.wants_more());
    buffer.append(pattern(1, 4));
    EXPECT_EQ(buffer.size(), 1000u);
    EXPECT_EQ(BodyBuffer().wants_more(), true);
}

TEST(BodyBuffer, MovedBufferOwnsTheBytes) {
    BodyBuffer first;
    first.append(pattern(1000, 3));
    BodyBuffer second(std::move(first));
    EXPECT_EQ(first.size(), 0u);
    ASSERT_EQ(second.size(), 1000u);
    EXPECT_EQ(second.bytes()[999], pattern(1000, 3)[999]);
}

}  // namespace
}  // namespace kt::download
