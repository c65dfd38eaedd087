#include "export/chart_font.h"

#include "base/utf8_text.h"

#include <vector>

namespace vx {

namespace {

// The characters Windows-1252 places at bytes 128..159 (0 where it places none).
constexpr char32_t kHighControls[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Outside the code page a character is drawn as "?" in the PDF; it is
// measured at that width everywhere.
constexpr int kOutsideWidth = 556;

constexpr char const* kEllipsis = "\u2026";

}  // namespace

EmbeddedFont const& chartFont(FontWeight weight)
{
    return weight == FontWeight::bold ? kChartFontBold : kChartFontRegular;
}

std::optional<unsigned char> winAnsiByte(char32_t c)
{
    if ((c >= 32 && c <= 126) || (c >= 160 && c <= 255)) return static_cast<unsigned char>(c);
    if (c == '\t' || c == '\n' || c == '\r') return static_cast<unsigned char>(' ');
    if (c < 0x152) return std::nullopt;
    for (unsigned i = 0; i < 32; ++i)
        if (kHighControls[i] == c) return static_cast<unsigned char>(128 + i);
    return std::nullopt;
}

int characterWidth(char32_t c, FontWeight weight)
{
    auto const byte = winAnsiByte(c);
    if (!byte) return kOutsideWidth;
    int const width = chartFont(weight).widths[*byte];
    return width > 0 ? width : kOutsideWidth;
}

double textWidth(std::string_view text, double size, FontWeight weight)
{
    auto const& widths = chartFont(weight).widths;
    std::int64_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        auto const b = static_cast<unsigned char>(text[at]);
        if (b >= 32 && b < 127) {
            units += widths[b];
            ++at;
            continue;
        }
        std::size_t length = 1;
        units += characterWidth(codePointAt(text, at, length), weight);
        at += length;
    }
    return static_cast<double>(units) * size / 1000.0;
}

std::string fitText(std::string_view text, double room, double size, FontWeight weight)
{
    if (room <= 0) return {};
    if (textWidth(text, size, weight) <= room) return std::string(text);
    double const ellipsis = textWidth(kEllipsis, size, weight);
    if (ellipsis > room) return {};
    // The widths only grow with each character, so the longest prefix that
    // fits is the last one a single pass finds.
    double const limit = (room - ellipsis) * 1000.0 / size;
    std::int64_t units = 0;
    std::size_t keep = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        units += characterWidth(codePointAt(text, at, length), weight);
        if (static_cast<double>(units) > limit) break;
        at += length;
        keep = at;
    }
    std::string_view kept = text.substr(0, keep);
    kept.remove_suffix(trailingWhiteSpace(kept));
    std::string out(kept);
    out += kEllipsis;
    return out;
}

}  // namespace vx
