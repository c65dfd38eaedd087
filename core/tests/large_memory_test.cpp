#include "large_memory.h"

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

}  // namespace
}  // namespace vx
