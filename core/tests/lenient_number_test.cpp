/*
 * Runs one table of short texts through both the integer and the decimal reader and compares each
 * result with its own expected column, where NaN stands for a refusal.
 */
#include "lenient_number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

struct NumberCase {
    std::string_view text;
    double integer;  // NaN: not a number
    double decimal;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class LenientNumbers : public testing::TestWithParam<NumberCase> {};

// NaN compares unequal to everything, itself included, so a refused text has to be checked with
// isnan; EXPECT_EQ would fail even on the right answer.
void expectSame(double actual, double expected, std::string_view text)
{
    if (std::isnan(expected)) EXPECT_TRUE(std::isnan(actual)) << '"' << text << "\" gave " << actual;
    else EXPECT_EQ(actual, expected) << '"' << text << '"';
}

TEST_P(LenientNumbers, ReadAsTheFileMeansThem)
{
    NumberCase const& c = GetParam();
    expectSame(readLenientInteger(c.text), c.integer, c.text);
    expectSame(readLenientDecimal(c.text), c.decimal, c.text);
}

// Rows whose columns differ show the split: 2.5e3 stops at the point as an integer, giving 2, but
// is 2500 as a decimal, and 1e999 gives 1 against NaN, not infinity.
INSTANTIATE_TEST_SUITE_P(
    Table, LenientNumbers,
    testing::Values(NumberCase{"42", 42, 42}, NumberCase{"  -7", -7, -7}, NumberCase{"+3", 3, 3},
                    NumberCase{"12abc", 12, 12}, NumberCase{"1.5", 1, 1.5}, NumberCase{".5", nan, 0.5},
                    NumberCase{"5.", 5, 5}, NumberCase{"2.5e3", 2, 2500}, NumberCase{"1e", 1, 1},
                    NumberCase{"1e-2x", 1, 0.01}, NumberCase{"-.25", nan, -0.25}, NumberCase{"0x10", nan, nan},
                    NumberCase{"inf", nan, nan}, NumberCase{"Infinity", nan, nan}, NumberCase{"nan", nan, nan},
                    NumberCase{"1e999", 1, nan}, NumberCase{"", nan, nan}, NumberCase{"-", nan, nan},
                    NumberCase{".", nan, nan}, NumberCase{"abc", nan, nan}, NumberCase{"\xC2\xA0 9", 9, 9},
                    NumberCase{"12345678901234567890", 12345678901234567890.0, 12345678901234567890.0}));

}  // namespace
}  // namespace vx
