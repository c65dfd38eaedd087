/*
 * Checks the two lenient readers, one for integers and one for decimals, on the same texts. A
 * table gives the answer wanted from each reader, with NaN for a text that holds no number, and
 * expectSame compares them. A second test builds random decimals and takes std::strtod as the
 * reference, so the readers must match it to the last bit.
 */
#include "base/lenient_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace vx {
namespace {

struct NumberCase {
    std::string_view text;
    double integer;  // NaN: not a number
    double decimal;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class LenientNumbers : public testing::TestWithParam<NumberCase> { };

// NaN is unequal to itself, so a plain EXPECT_EQ would fail even when both values are NaN.
void expectSame(double actual, double expected, std::string_view text)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << '"' << text << "\" gave " << actual;
    else
        EXPECT_EQ(actual, expected) << '"' << text << '"';
}

TEST_P(LenientNumbers, ReadAsTheFileMeansThem)
{
    NumberCase const& c = GetParam();
    expectSame(readLenientInteger(c.text), c.integer, c.text);
    expectSame(readLenientDecimal(c.text), c.decimal, c.text);
}

// The integer reader stops at the point or the exponent, so "2.5e3" gives 2 where the decimal
// reader gives 2500. "1e999" still holds the integer 1, but is too large for a double and reads as
// NaN.
INSTANTIATE_TEST_SUITE_P(Table, LenientNumbers,
    testing::Values(NumberCase {"42", 42, 42}, NumberCase {"  -7", -7, -7}, NumberCase {"+3", 3, 3},
        NumberCase {"12abc", 12, 12}, NumberCase {"1.5", 1, 1.5}, NumberCase {".5", nan, 0.5}, NumberCase {"5.", 5, 5},
        NumberCase {"2.5e3", 2, 2500}, NumberCase {"1e", 1, 1}, NumberCase {"1e-2x", 1, 0.01},
        NumberCase {"-.25", nan, -0.25}, NumberCase {"0x10", nan, nan}, NumberCase {"inf", nan, nan},
        NumberCase {"Infinity", nan, nan}, NumberCase {"nan", nan, nan}, NumberCase {"1e999", 1, nan},
        NumberCase {"", nan, nan}, NumberCase {"-", nan, nan}, NumberCase {".", nan, nan}, NumberCase {"abc", nan, nan},
        NumberCase {"\xC2\xA0 9", 9, 9},
        NumberCase {"12345678901234567890", 12345678901234567890.0, 12345678901234567890.0},
        // Plain digits of up to nine take a quicker way than the rest.
        NumberCase {"0", 0, 0}, NumberCase {"007", 7, 7}, NumberCase {"999999999", 999999999, 999999999},
        NumberCase {"1234567890", 1234567890, 1234567890}, NumberCase {"5 ", 5, 5}, NumberCase {"5/", 5, 5},
        NumberCase {"5:", 5, 5}));

// Short decimals take a quicker way than long ones; both round as a
// correctly rounding reader does.
TEST(LenientNumbers, DecimalsRoundAsTheTextSays)
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state >> 33);
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (next() % 4 == 0) text += '-';
        std::size_t const digits = 1 + next() % 18;
        // With 4 digits the point falls at 0 to 4. Both 0 and 4 leave it out, so a text never
        // starts or ends with a point.
        std::size_t const point = next() % (digits + 1);
        for (std::size_t d = 0; d < digits; ++d) {
            if (d == point && d > 0) text += '.';
            text += static_cast<char>('0' + next() % 10);
        }
        EXPECT_EQ(readLenientDecimal(text), std::strtod(text.c_str(), nullptr)) << text;
    }
    for (std::string_view text : {"0.1", "0.3", "1.0000000000001", "999999999999999", "0.000000000000001",
             "123456789.012345", "4.35", "2.675", "-0"}) {
        EXPECT_EQ(readLenientDecimal(text), std::strtod(std::string(text).c_str(), nullptr)) << text;
    }
    // EXPECT_EQ takes -0 and 0 as equal, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(readLenientDecimal("-0")));
}

}  // namespace
}  // namespace vx
