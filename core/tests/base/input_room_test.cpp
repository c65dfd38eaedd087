#include "base/input_room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace vx {
namespace {

TEST(InputRoom, MakesRoomFollowedByZeroPaddingAndReusesIt)
{
    InputRoom room;
    EXPECT_EQ(room.data(), nullptr);
    Result<char*> first = room.make(100, 8);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(room.size(), 108u);
    std::fill(first.value(), first.value() + 108, 'x');

    // A smaller file reuses the room, with its padding zeroed where it now ends.
    Result<char*> second = room.make(40, 8);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), first.value());
    EXPECT_EQ(room.size(), 48u);
    EXPECT_TRUE(std::all_of(second.value() + 40, second.value() + 48, [](char c) { return c == '\0'; }));

    room.release();
    EXPECT_EQ(room.data(), nullptr);
    EXPECT_EQ(room.size(), 0u);
}

// A size whose padding would carry it past what an address can count is
// refused before anything is allocated; no room is left, and the next file
// gets room as usual.
TEST(InputRoom, RefusesASizeItCannotCountWithoutLeavingRoomBehind)
{
    InputRoom room;
    ASSERT_TRUE(room.make(100, 8).ok());
    std::size_t const tooLarge = std::numeric_limits<std::size_t>::max() - 4;
    Result<char*> refused = room.make(tooLarge, 8);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.code(), RefusalCode::NoRoom);
    EXPECT_EQ(refused.sentence(), noRoomSentence(tooLarge));
    EXPECT_EQ(room.data(), nullptr);
    EXPECT_EQ(room.size(), 0u);
    EXPECT_TRUE(room.make(10, 8).ok());
}

TEST(InputRoom, SaysHowLargeTheTextIs)
{
    struct Case {
        std::uint64_t bytes;
        char const* amount;
    };
    Case const cases[] = {
        {0, "0 MB"},
        {1'499'999, "1 MB"},
        {1'500'000, "2 MB"},
        {640'000'000, "640 MB"},
        {999'499'999, "999 MB"},
        {999'500'000, "1.0 GB"},
        {1'649'999'999, "1.6 GB"},
        {1'650'000'000, "1.7 GB"},
        {4'294'967'295, "4.3 GB"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(
            noRoomSentence(c.bytes), std::string("It is ") + c.amount + ", more than the reader has memory left for.")
            << c.bytes;
}

}  // namespace
}  // namespace vx
