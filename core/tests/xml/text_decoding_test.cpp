#include "xml/text_decoding.h"

#include "support/xml_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vx {
namespace {

struct DecodeCase {
    char const* label;
    std::string_view bytes;
    std::string_view text;
};

class DecodeScheduleBytes : public testing::TestWithParam<DecodeCase> { };

TEST_P(DecodeScheduleBytes, ChoosesTheEncodingByItsMark)
{
    std::string scratch;
    EXPECT_EQ(decodeScheduleBytes(GetParam().bytes, scratch), GetParam().text);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(Table, DecodeScheduleBytes,
    testing::Values(DecodeCase {"utf8_plain", "<a>\xC3\xA9</a>"sv, "<a>\xC3\xA9</a>"sv},
        DecodeCase {"utf8_with_mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>"sv, "<a>\xC3\xA9</a>"sv},
        DecodeCase {"utf16le_with_mark", "\xFF\xFE<\0a\0>\0\xE9\0"sv, "<a>\xC3\xA9"sv},
        DecodeCase {"utf16be_with_mark", "\xFE\xFF\0<\0a\0>\0\xE9"sv, "<a>\xC3\xA9"sv},
        DecodeCase {"utf16le_surrogate_pair", "\xFF\xFE\x3D\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80"sv},
        DecodeCase {"utf16le_lone_surrogate_and_odd_byte", "\xFF\xFE\x3D\xD8x\0z"sv, "\xEF\xBF\xBDx\xEF\xBF\xBD"sv},
        DecodeCase {"utf16_without_mark_reads_as_utf8", "<\0a\0"sv, "<\0a\0"sv},
        DecodeCase {"single_ff_byte", "\xFF"sv, "\xEF\xBF\xBD"sv},
        DecodeCase {"cut_multibyte_at_end", "ab\xE2\x98"sv, "ab\xEF\xBF\xBD"sv},
        DecodeCase {"overlong_and_surrogate_bytes", "\xC0\xAFx\xED\xA0\x80y"sv,
            "\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy"sv},
        DecodeCase {"bad_continuation_restarts", "\xE2\x28\xA1"sv, "\xEF\xBF\xBD(\xEF\xBF\xBD"sv},
        DecodeCase {"empty", ""sv, ""sv}),
    testing_support::CaseLabel());

// A file checked piece by piece as it arrives decodes exactly as one checked
// whole, wherever the pieces end: inside a sequence, on a fault, or on the
// byte-order mark.
TEST(Utf8Check, PiecesDecodeAsTheWholeWhereverTheyEnd)
{
    std::string const valid = "<a>\xC3\xA9t\xE2\x82\xAC \xF0\x9F\x98\x80 plain</a>";
    std::vector<std::string> const files = {
        valid,
        "\xEF\xBB\xBF" + valid,
        "<a>\xC3\xA9\xE2\x28\xA1x\xF0\x9F\x98</a>",  // a bad continuation, then a cut sequence
        "ab\xE2\x98",  // cut short at the very end
        "\xFF\xFE<\0a\0",  // UTF-16: the check finds nothing of use
        "\xC0\xAF" + valid,
        "",
    };
    for (std::string const& file : files) {
        std::string wholeScratch;
        std::string const whole(decodeScheduleBytes(file, wholeScratch));
        for (std::size_t piece = 1; piece <= file.size() + 1; ++piece) {
            Utf8Check check;
            for (std::size_t end = std::min(piece, file.size());; end = std::min(end + piece, file.size())) {
                check.extend(std::string_view(file).substr(0, end), file.size());
                if (end == file.size()) break;
            }
            SCOPED_TRACE(testing::Message() << "file of " << file.size() << " bytes, pieces of " << piece);
            std::string scratch;
            EXPECT_EQ(decodeScheduleBytes(file, scratch, check.checked()), whole);
            // Valid files are checked to their end, however they were cut.
            if (file == valid || file == "\xEF\xBB\xBF" + valid)
                EXPECT_EQ(check.checked(), file.size());
            else
                EXPECT_LE(check.checked(), file.size());
        }
    }
    Utf8Check check;
    check.extend(valid, valid.size());
    EXPECT_EQ(check.checked(), valid.size());
}

// A check that stops at a fault does not go on past it.
TEST(Utf8Check, StopsAtTheFirstFault)
{
    std::string const file = "abc\xC3\x28 and later plain text that is valid";
    Utf8Check check;
    check.extend(std::string_view(file).substr(0, 10), file.size());
    EXPECT_EQ(check.checked(), 3u);
    check.extend(file, file.size());
    EXPECT_EQ(check.checked(), 3u);
}

}  // namespace
}  // namespace vx
