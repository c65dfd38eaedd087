/*
 * Decodes and encodes UTF-8, measures and trims white space, cuts a text by UTF-16 units and drops
 * characters that XML cannot carry. The white space functions test ASCII bytes directly and send
 * the rest through codePointAt; trimming then narrows the view by the lengths they return. Nothing
 * here keeps state, and the returned views point into the caller's text, so they live no longer
 * than it does.
 */
#include "base/utf8_text.h"

#include <algorithm>

namespace vx {

namespace {

// JavaScript's WhiteSpace and LineTerminator characters.
bool isWhiteSpaceCodePoint(std::uint32_t c)
{
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    switch (c) {
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

bool isAsciiSpace(unsigned char c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

}  // namespace

// `pos` must lie inside the text, since its byte is read unchecked. The malformed cases return
// with `length` still 1, so a caller that steps by it moves on one byte and can pick up again at
// the next character.
std::uint32_t codePointAt(std::string_view text, std::size_t pos, std::size_t& length)
{
    auto const b0 = static_cast<unsigned char>(text[pos]);
    length = 1;
    if (b0 < 0x80) return b0;
    std::size_t const need = b0 >= 0xF8 ? 0 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (need == 0 || pos + need > text.size()) return 0xFFFD;
    // Keeps the payload bits of the lead byte; each later byte adds six more. For E2 80 A8 the
    // value goes 2, 0x80, 0x2028.
    std::uint32_t c = b0 & (need == 2 ? 0x1Fu : need == 3 ? 0x0Fu : 0x07u);
    for (std::size_t i = 1; i < need; ++i) {
        auto const b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (b & 0x3Fu);
    }
    // An overlong form would let "\xC0\x80" pass for a NUL or "\xE0\x80\xBC"
    // for a "<" past every check made on the bytes: it reads as malformed.
    std::uint32_t const least = need == 2 ? 0x80u : need == 3 ? 0x800u : 0x10000u;
    if (c < least) return 0xFFFD;
    length = need;
    return c;
}

void appendUtf8(std::string& out, std::uint32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC comes out as E2 82 AC.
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
        // A sequence cut short by the end of the text is no white space.
        if (!isWhiteSpaceCodePoint(codePointAt(text, pos, length)) || pos + length > text.size()) break;
        pos += length;
    }
    return pos;
}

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
        // The decoded character must end exactly at `end`. In E3 80 80 80 the step back reaches
        // E3, which decodes to U+3000 with length 3, so the last byte is a stray one and the
        // trimming stops there.
        if (!isWhiteSpaceCodePoint(codePointAt(text, start, length)) || start + length != end) break;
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
    // The second measurement runs on what the first one left: an all-blank text is empty by then
    // and gives 0, so no byte is removed twice.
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
        std::size_t const cost = length == 4 ? 2 : 1;
        // A character that costs two units is kept whole or left out. With 2 units, "a" followed
        // by U+1F600 leaves one unit after the "a", so only the "a" is returned.
        if (cost > units) break;
        units -= cost;
        pos = std::min(text.size(), pos + length);
    }
    return text.substr(0, pos);
}

std::size_t unwritableXmlCharAt(std::string_view text, std::size_t at)
{
    auto const c = static_cast<unsigned char>(text[at]);
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r' ? 0 : 1;
    // U+FFFE is EF BF BE and U+FFFF is EF BF BF; masking off the lowest bit matches both.
    if (c == 0xEF && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[at + 2]) & 0xFE) == 0xBE)
        return 3;  // U+FFFE, U+FFFF
    return 0;
}

bool hasUnwritableXmlChars(std::string_view text)
{
    for (std::size_t at = 0; at < text.size(); ++at)
        if (unwritableXmlCharAt(text, at) != 0) return true;
    return false;
}

void eraseUnwritableXmlChars(std::string& text)
{
    // `kept` never passes `at`, so bytes move down without overwriting any that are still to be
    // read.
    std::size_t kept = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (std::size_t const skip = unwritableXmlCharAt(text, at)) {
            at += skip;
        } else {
            text[kept++] = text[at++];
        }
    }
    text.resize(kept);
}

}  // namespace vx
