// Lower-casing and collation: the rules resource names and the task table
// rely on, checked against what the page's script engine answers.

#include "base/unicode_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct LowerCase {
    char const* text;
    char const* lower;
};

TEST(LowerCaseText, MapsAsThePageDoesOutsideTurkicLocales)
{
    LowerCase const cases[] = {
        {"Ann BOB", "ann bob"}, {"ÄÖÜ Ærø", "äöü ærø"},
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},  // dotted capital I: i + combining dot
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "οδος"},  // capital sigma ending a word
        {"\xCE\xA3\xCE\x91", "σα"},  // not at the end
        {"\xCE\xA3", "σ"},  // no letter before it
        {"\xCE\x91\xCE\xA3.", "ας."},  // punctuation after the word
        {"\xCE\x91\xCE\xA3'\xCE\x92", "ασ'β"},  // an apostrophe does not end the word
        {"\xC7\x85", "\xC7\x86"},  // title-case DZ with caron
        {"\xE2\x85\xAB", "\xE2\x85\xBB"},  // Roman numeral twelve
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, four bytes
        {"K\xFF"
         "B",
            "k\xFF"
            "b"},  // invalid byte passes through
    };
    for (auto const& c : cases) EXPECT_EQ(vx::lowerCaseText(c.text), c.lower) << c.text;
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

struct Collated {
    char const* a;
    char const* b;
    int order;
};

TEST(CompareCollated, IgnoresCaseAndAccentsAndReadsNumbersByValue)
{
    Collated const cases[] = {
        {"Task 2", "Task 10", -1},
        {"alpha", "Alpha", 0},
        {"Émile", "emile", 0},
        {"straße", "STRASSE", 0},
        {"Ærø", "aero", 0},
        {"\xEF\xAC\x81le", "file", 0},  // ligature fi
        {"file01", "file1", 0},  // leading zeros do not count
        {"file0", "file", 1},
        {"a", "B", -1},
        {"9 nine", "10 ten", -1},
        {"10", "a", -1},  // digits before letters
        {"-dash", "1", -1},  // punctuation before digits
        {" x", "-x", -1},  // white space first
        {"zebra", "α", -1},  // Latin before Greek
        {"я", "中", -1},  // ideographs after every script
        {"", "a", -1},
        {"Task", "Task 1", -1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(sign(vx::compareCollated(c.a, c.b)), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(vx::compareCollated(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(CompareCollated, LongNumbersCompareByValueNotLength)
{
    EXPECT_LT(vx::compareCollated("v99999999999999999999", "v100000000000000000000"), 0);
    EXPECT_GT(vx::compareCollated("v123456789012345678902", "v123456789012345678901"), 0);
}

}  // namespace
