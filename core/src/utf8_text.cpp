/*
 * Measures and trims white space in UTF-8 text, cuts text to a length counted in UTF-16 units, and
 * encodes code points. The scanners move by byte offset and settle ASCII bytes directly, decoding
 * a whole character only for bytes of 0x80 and up. The trimming and cutting functions answer views
 * into the caller's buffer, so that buffer has to outlive the result.
 */
#include "utf8_text.h"

#include <algorithm>

namespace vx {

namespace {

// Decodes the code point at `pos` of valid UTF-8 and sets `length`.
std::uint32_t codePointAt(std::string_view text, std::size_t pos, std::size_t& length)
{
    auto const b0 = static_cast<unsigned char>(text[pos]);
    auto const byteAt = [&](std::size_t i) -> std::uint32_t {
        // A character cut off by the end of the text reads zero bits for its absent bytes, so no
        // byte past the view is touched.
        return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) & 0x3Fu : 0u;
    };
    if (b0 < 0x80) {
        length = 1;
        return b0;
    }
    if (b0 < 0xE0) {
        length = 2;
        return ((b0 & 0x1Fu) << 6) | byteAt(1);
    }
    if (b0 < 0xF0) {
        length = 3;
        return ((b0 & 0x0Fu) << 12) | (byteAt(1) << 6) | byteAt(2);
    }
    length = 4;
    return ((b0 & 0x07u) << 18) | (byteAt(1) << 12) | (byteAt(2) << 6) | byteAt(3);
}

// JavaScript's WhiteSpace and LineTerminator characters.
bool isWhiteSpaceCodePoint(std::uint32_t c)
{
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    switch (c) {
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isAsciiSpace(unsigned char c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

}

// Surrogates and values above 0x10FFFF are replaced first, so the branches below encode legal code
// points only. For example 0xE9 takes the two-byte branch: 0xE9 >> 6 is 3, giving C3, and its low
// six bits, 0x29, give A9.
void appendUtf8(std::string& out, std::uint32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Answers a count of bytes, not characters: a no-break space (C2 A0) adds 2.
std::size_t leadingWhiteSpace(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto const b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            if (!isAsciiSpace(b)) break;
            ++pos;
            continue;
        }
        std::size_t length = 0;
        if (!isWhiteSpaceCodePoint(codePointAt(text, pos, length))) break;
        pos += length;
    }
    return pos;
}

// Walks backwards a character at a time. The lead byte has to be found before decoding, because it
// alone tells the length.
std::size_t trailingWhiteSpace(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0) {
        auto const b = static_cast<unsigned char>(text[end - 1]);
        if (b < 0x80) {
            if (!isAsciiSpace(b)) break;
            --end;
            continue;
        }
        // Step back to the lead byte of the last character.
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        std::size_t length = 0;
        if (!isWhiteSpaceCodePoint(codePointAt(text, start, length))) break;
        end = start;
    }
    return text.size() - end;
}

std::string_view trimWhiteSpace(std::string_view text)
{
    if (text.empty()) return text;
    auto const first = static_cast<unsigned char>(text.front());
    auto const last = static_cast<unsigned char>(text.back());
    // Most values hold no surrounding space at all.
    if (first > 0x20 && first < 0x80 && last > 0x20 && last < 0x80) return text;
    // The prefix goes first: text made only of white space is then empty, and the suffix count is
    // 0.
    text.remove_prefix(leadingWhiteSpace(text));
    text.remove_suffix(trailingWhiteSpace(text));
    return text;
}

std::string_view trimLeadingWhiteSpace(std::string_view text)
{
    text.remove_prefix(leadingWhiteSpace(text));
    return text;
}

std::string_view prefixOfUtf16Units(std::string_view text, std::size_t units)
{
    std::size_t pos = 0;
    while (pos < text.size() && units > 0) {
        auto const b = static_cast<unsigned char>(text[pos]);
        std::size_t const length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // A four-byte character takes two UTF-16 units and is never split. With 2 units and "a"
        // before such a character, "a" leaves 1, the next costs 2, and the answer is "a".
        std::size_t const cost = length == 4 ? 2 : 1;
        if (cost > units) break;
        units -= cost;
        pos = std::min(text.size(), pos + length);
    }
    return text.substr(0, pos);
}

}
