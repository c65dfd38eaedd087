/*
 * Feeds raw bytes to decodeScheduleBytes and compares the UTF-8 text it answers, one named table
 * row per case. A leading mark chooses UTF-8 or UTF-16 in either byte order and is left out of the
 * text; without a mark the bytes read as UTF-8. Broken sequences become U+FFFD instead of failing
 * the whole text.
 */
#include "text_decoding.h"

#include "xml_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct DecodeCase {
    char const* label;
    std::string_view bytes;
    std::string_view text;
};

class DecodeScheduleBytes : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeScheduleBytes, ChoosesTheEncodingByItsMark)
{
    std::string scratch;
    EXPECT_EQ(decodeScheduleBytes(GetParam().bytes, scratch), GetParam().text);
}

using namespace std::string_view_literals;

// The sv suffix keeps the zero bytes at which a char const* would end. In the surrogate pair, 3D
// D8 00 DE reads as the units D83D and DE00, so U+1F600, or F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeScheduleBytes,
    testing::Values(
        DecodeCase{"utf8_plain", "<a>\xC3\xA9</a>"sv, "<a>\xC3\xA9</a>"sv},
        DecodeCase{"utf8_with_mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>"sv, "<a>\xC3\xA9</a>"sv},
        DecodeCase{"utf16le_with_mark", "\xFF\xFE<\0a\0>\0\xE9\0"sv, "<a>\xC3\xA9"sv},
        DecodeCase{"utf16be_with_mark", "\xFE\xFF\0<\0a\0>\0\xE9"sv, "<a>\xC3\xA9"sv},
        DecodeCase{"utf16le_surrogate_pair", "\xFF\xFE\x3D\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80"sv},
        DecodeCase{"utf16le_lone_surrogate_and_odd_byte", "\xFF\xFE\x3D\xD8x\0z"sv, "\xEF\xBF\xBDx\xEF\xBF\xBD"sv},
        DecodeCase{"utf16_without_mark_reads_as_utf8", "<\0a\0"sv, "<\0a\0"sv},
        DecodeCase{"single_ff_byte", "\xFF"sv, "\xEF\xBF\xBD"sv},
        DecodeCase{"cut_multibyte_at_end", "ab\xE2\x98"sv, "ab\xEF\xBF\xBD"sv},
        DecodeCase{"overlong_and_surrogate_bytes", "\xC0\xAFx\xED\xA0\x80y"sv,
                   "\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy"sv},
        DecodeCase{"bad_continuation_restarts", "\xE2\x28\xA1"sv, "\xEF\xBF\xBD(\xEF\xBF\xBD"sv},
        DecodeCase{"empty", ""sv, ""sv}),
    testing_support::CaseLabel());

}  // namespace
}  // namespace vx
