#pragma once
// The one font of the chart exports and how texts are measured in it.
//
// A regular and a bold sans-serif, cut down to the characters of the
// Windows-1252 code page (the PDF's WinAnsiEncoding), are built into the core
// from Debian's fonts-liberation2 (core/tools/gen_chart_font.py). Their
// widths are those of the classic Helvetica metrics the layout was designed
// around. The PDF embeds these programs, the page draws previews, pictures and
// printed sheets with the same programs, and the layout measures with their
// widths: a text fits wherever the layout measured it, in every output.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

enum class FontWeight : std::uint8_t { regular, bold };

struct EmbeddedFont {
    char const* postScriptName;
    std::string_view program;  // a TrueType font program
    // Advance widths in thousandths of an em, by Windows-1252 byte; 0 for the
    // bytes that name no character.
    std::array<std::uint16_t, 256> widths;
    int missingWidth;
    std::array<int, 4> bbox;  // thousandths of an em
    int ascent;
    int descent;
    int capHeight;
    int stemV;
    int weight;  // 400 or 700
};

extern EmbeddedFont const kChartFontRegular;
extern EmbeddedFont const kChartFontBold;
EmbeddedFont const& chartFont(FontWeight weight);

// The CSS family the page registers the built-in programs under, and the
// family list every picture names (the built-in font first).
inline constexpr char const* kChartFontFamily = "Liberation Sans";
inline constexpr char const* kChartFontFamilies = "Liberation Sans, Arial, Helvetica, sans-serif";

// The Windows-1252 byte of a character as the PDF writes it: 32..126 and
// 160..255 as themselves, the page's characters at 128..159 at their bytes,
// tab, line feed and carriage return as a space; nothing for any other
// character (the PDF writes "?").
std::optional<unsigned char> winAnsiByte(char32_t c);

// The advance of one character at size 1000: its width in the font, or 556
// for a character outside the code page (the width of the "?" it becomes).
int characterWidth(char32_t c, FontWeight weight);

// The width of a UTF-8 text at a size, in points.
double textWidth(std::string_view text, double size, FontWeight weight);

// The text as it fits in `room` points: the whole text when it fits; else
// the longest run of its leading characters that fits with "…" after it,
// trailing white space dropped; the empty text when not even "…" fits.
std::string fitText(std::string_view text, double room, double size, FontWeight weight);

}  // namespace vx
