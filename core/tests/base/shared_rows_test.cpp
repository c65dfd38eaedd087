// Copies of a table share its chunks; a change copies only the changed row's
// chunk, and never shows through to another copy.

#include "base/shared_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vx {
namespace {

constexpr std::size_t kChunk = SharedRows<std::string>::kChunkRows;

// Row i holds its own number as text, so a row read from the wrong place shows at once.
SharedRows<std::string> numbered(std::size_t n)
{
    SharedRows<std::string> rows(n);
    for (std::size_t i = 0; i < n; ++i) rows.edit(i) = std::to_string(i);
    return rows;
}

TEST(SharedRows, ReadsInRowOrderAcrossChunks)
{
    // The sizes lie on both sides of a chunk's edge, where an iterator has to step into the next
    // chunk or stop.
    for (std::size_t n : {std::size_t {0}, std::size_t {1}, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 7}) {
        SCOPED_TRACE(n);
        SharedRows<std::string> const rows = numbered(n);
        ASSERT_EQ(rows.size(), n);
        EXPECT_EQ(rows.empty(), n == 0);
        std::size_t at = 0;
        for (std::string const& row : rows) EXPECT_EQ(row, std::to_string(at++));
        EXPECT_EQ(at, n);
        EXPECT_EQ(static_cast<std::size_t>(rows.end() - rows.begin()), n);
        // An empty table has no last row, and n - 1 would wrap round to a huge number.
        if (n == 0) continue;
        EXPECT_EQ(rows.back(), std::to_string(n - 1));
        // Random access, as the standard algorithms use it.
        auto found = std::lower_bound(rows.begin(), rows.end(), n - 1,
            [](std::string const& row, std::size_t want) { return std::stoul(row) < want; });
        EXPECT_EQ(found - rows.begin(), static_cast<std::ptrdiff_t>(n - 1));
        EXPECT_EQ(rows.begin()[static_cast<std::ptrdiff_t>(n / 2)], std::to_string(n / 2));
    }
}

TEST(SharedRows, AChangeCopiesOnlyItsChunkAndLeavesTheOtherCopyAlone)
{
    std::size_t const n = 4 * kChunk + 10;
    SharedRows<std::string> const before = numbered(n);
    SharedRows<std::string> after = before;
    for (std::size_t row = 0; row < n; ++row) ASSERT_TRUE(after.sharesRow(before, row)) << row;

    // This row lies in the second chunk, so there are chunks before and after it that must stay
    // shared. The next row is used below and has to be in the same chunk.
    std::size_t const changed = kChunk + 5;
    after.edit(changed) = "changed";
    EXPECT_EQ(after[changed], "changed");
    EXPECT_EQ(before[changed], std::to_string(changed));
    for (std::size_t row = 0; row < n; ++row) {
        bool const sameChunk = row / kChunk == changed / kChunk;
        EXPECT_EQ(after.sharesRow(before, row), !sameChunk) << row;
        EXPECT_EQ(after[row], row == changed ? "changed" : std::to_string(row));
    }
    // A second change in a chunk already its own copies nothing more.
    std::string const* own = &after[changed + 1];
    // The address of the row was taken after the first change. If this edit copied the chunk
    // again, the row would move and the address would differ.
    after.edit(changed + 1) = "again";
    EXPECT_EQ(&after[changed + 1], own);
    EXPECT_EQ(before[changed + 1], std::to_string(changed + 1));
}

TEST(SharedRows, ATableHeldOnceIsChangedInPlace)
{
    SharedRows<std::string> rows = numbered(kChunk + 3);
    std::string const* first = &rows[0];
    rows.edit(0) = "zero";
    EXPECT_EQ(&rows[0], first);
    {
        // While this copy lives, the chunks have two holders. Once it is gone the table holds them
        // alone again, so the next edit must write in place and leave row 0 at its old address.
        SharedRows<std::string> const copy = rows;  // let go again at once
    }
    rows.edit(1) = "one";
    EXPECT_EQ(&rows[0], first);
    EXPECT_EQ(rows[1], "one");
}

TEST(SharedRows, AnEmptyTableSharesNothing)
{
    SharedRows<std::string> const a;
    SharedRows<std::string> const b = numbered(2);
    // Row 0 is past the end of the empty table, so sharesRow has to answer false whichever side is
    // the empty one.
    EXPECT_FALSE(a.sharesRow(b, 0));
    EXPECT_FALSE(b.sharesRow(a, 0));
    EXPECT_EQ(a.begin(), a.end());
}

}  // namespace
}  // namespace vx
