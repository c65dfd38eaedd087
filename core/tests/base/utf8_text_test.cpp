/*
 * Checks the UTF-8 helpers: trimming white space, cutting a text at a number of UTF-16 units,
 * decoding and appending code points, and finding and erasing characters that XML cannot hold.
 * Trimming and decoding run from tables of labelled cases. Many inputs are cut short or malformed,
 * since the helpers must get through such bytes without reading past the end or losing them.
 */
#include "base/utf8_text.h"

#include "support/xml_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct TrimCase {
    char const* label;
    std::string_view text;
    std::string_view trimmed;
};

class TrimWhiteSpace : public testing::TestWithParam<TrimCase> { };

TEST_P(TrimWhiteSpace, TrimsWhatTheScriptEngineTrims)
{
    EXPECT_EQ(trimWhiteSpace(GetParam().text), GetParam().trimmed);
}

using namespace std::string_view_literals;

// The spaces of two and three bytes go as whole characters. Bytes that only begin like one, such
// as E2 80 with the third byte missing, are kept as they are.
INSTANTIATE_TEST_SUITE_P(Table, TrimWhiteSpace,
    testing::Values(TrimCase {"ascii", " \t\r\n a b \n", "a b"},
        TrimCase {"no_break_and_ideographic_space", "\xC2\xA0\xE3\x80\x80x\xEF\xBB\xBF", "x"},
        TrimCase {"all_space", " \xE2\x80\x89 ", ""}, TrimCase {"lone_lead_byte", "\xE2", "\xE2"},
        TrimCase {"cut_space_at_start", "\xE2\x80", "\xE2\x80"},
        TrimCase {"continuation_bytes_at_end", "a\x80\x80", "a\x80\x80"},
        TrimCase {"space_then_bad_byte", " \xFF ", "\xFF"}),
    testing_support::CaseLabel());

TEST(PrefixOfUtf16Units, CountsCharactersAsThePageDoes)
{
    // The second text is an accented letter of one unit, a character of two units and an x. A
    // limit of 2 would split the pair, so the cut comes before it, while 3 takes both.
    EXPECT_EQ(prefixOfUtf16Units("abc", 2), "ab");
    EXPECT_EQ(prefixOfUtf16Units("\xC3\xA9\xF0\x9F\x93\x85x", 2), "\xC3\xA9");
    EXPECT_EQ(prefixOfUtf16Units("\xC3\xA9\xF0\x9F\x93\x85x", 3), "\xC3\xA9\xF0\x9F\x93\x85");
    EXPECT_EQ(prefixOfUtf16Units("\xF0\x9F", 5), "\xF0\x9F");
}

struct CodePointCase {
    char const* label;
    std::string_view text;
    std::uint32_t codePoint;
    std::size_t length;
};

class CodePointAt : public testing::TestWithParam<CodePointCase> { };

TEST_P(CodePointAt, DecodesWellFormedUtf8AndReadsTheRestAsOneReplacementByte)
{
    std::size_t length = 0;
    EXPECT_EQ(codePointAt(GetParam().text, 0, length), GetParam().codePoint);
    EXPECT_EQ(length, GetParam().length);
}

// A malformed sequence gives U+FFFD and a length of 1, so a caller moves on by a single byte and
// tries again from the next. An overlong form counts as malformed too: C0 80 must not read as NUL.
INSTANTIATE_TEST_SUITE_P(Table, CodePointAt,
    testing::Values(CodePointCase {"ascii", "a", 0x61, 1}, CodePointCase {"two_bytes", "\xC3\xA9", 0xE9, 2},
        CodePointCase {"three_bytes", "\xE2\x98\xBA", 0x263A, 3},
        CodePointCase {"four_bytes", "\xF0\x9F\x93\x85", 0x1F4C5, 4},
        CodePointCase {"cut_short", "\xE2\x98", 0xFFFD, 1}, CodePointCase {"bad_continuation", "\xC3\x41", 0xFFFD, 1},
        CodePointCase {"lone_continuation", "\x80", 0xFFFD, 1}, CodePointCase {"overlong_nul", "\xC0\x80", 0xFFFD, 1},
        CodePointCase {"overlong_nul_three_bytes", "\xE0\x80\x80", 0xFFFD, 1},
        CodePointCase {"overlong_less_than", "\xE0\x80\xBC", 0xFFFD, 1},
        CodePointCase {"overlong_four_bytes", "\xF0\x8F\xBF\xBF", 0xFFFD, 1},
        CodePointCase {"five_byte_lead", "\xF8\x88\x80\x80\x80", 0xFFFD, 1}),
    testing_support::CaseLabel());

TEST(AppendUtf8, ReplacesWhatUtf8CannotCarry)
{
    std::string out;
    // The last two are a lone surrogate and a value above U+10FFFF. Each is written as U+FFFD.
    for (std::uint32_t c : {0x41u, 0xE9u, 0x263Au, 0x1F4C5u, 0xD800u, 0x110000u}) appendUtf8(out, c);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x98\xBA\xF0\x9F\x93\x85\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(UnwritableXmlChars, AreFoundAndErasedAndTheRestKept)
{
    EXPECT_FALSE(hasUnwritableXmlChars("tab\tline\ncr\r \xC3\xA9 \xEF\xBF\xBD \xEF\xBF"));
    // The length is given because the text starts with a NUL, at which a plain C string would end.
    std::string text("\0a\x01\x08\x0B\x0C\x0E\x1F", 8);
    EXPECT_TRUE(hasUnwritableXmlChars(text));
    eraseUnwritableXmlChars(text);
    EXPECT_EQ(text, "a");
    // U+FFFE and U+FFFF are erased as whole characters. The cut sequence at the end shares their
    // first two bytes but has to stay.
    text = "x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF";
    eraseUnwritableXmlChars(text);
    EXPECT_EQ(text, "xyz\xEF\xBF");
}

}  // namespace
}  // namespace vx
