#include "base/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vx {
namespace {

TEST(LargeMemory, BlocksAreWholeLargeBlocksAndCounted)
{
    for (std::size_t bytes : {std::size_t(1), kLargeBlock - 1, kLargeBlock, kLargeBlock + 1}) {
        std::size_t const before = largeBytesInUse();
        auto* block = static_cast<unsigned char*>(allocateLarge(bytes));
        ASSERT_NE(block, nullptr);
        std::size_t const held = largeBytesInUse() - before;
        EXPECT_EQ(held % kLargeBlock, 0u) << bytes;
        EXPECT_GE(held, bytes);
        EXPECT_LT(held, bytes + kLargeBlock);
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        // Only aligned runs can become huge pages.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargeBlock, 0u);
#endif
        // Every byte asked for is there to write.
        std::memset(block, 0xA5, bytes);
        EXPECT_EQ(block[bytes - 1], 0xA5);
    }
}

TEST(LargeMemory, FreedBlocksAreNoLongerCounted)
{
    std::size_t const before = largeBytesInUse();
    void* block = allocateLarge(3 * kLargeBlock);
    EXPECT_EQ(largeBytesInUse() - before, 3 * kLargeBlock);
    freeLarge(block, 3 * kLargeBlock);
    EXPECT_EQ(largeBytesInUse(), before);
}

// Each path of the reusable blocks (ordinary, kept, large) hands out memory
// that holds what is asked for, and takes it back at a size a little smaller
// than another block of its class was asked with (ASan checks the bounds).
TEST(LargeMemory, ReusableBlocksHoldWhatIsAsked)
{
    for (std::size_t bytes : {std::size_t(1000), std::size_t(300) << 10, 3 * kLargeBlock}) {
        auto* block = static_cast<unsigned char*>(takeReusableBlock(bytes));
        std::memset(block, 0x5A, bytes);
        giveReusableBlock(block, bytes);
        std::size_t const smaller = bytes - bytes / 10;
        auto* again = static_cast<unsigned char*>(takeReusableBlock(smaller));
        std::memset(again, 0xA5, smaller);
        EXPECT_EQ(again[smaller - 1], 0xA5) << bytes;
        giveReusableBlock(again, smaller);
    }
}

}  // namespace
}  // namespace vx
