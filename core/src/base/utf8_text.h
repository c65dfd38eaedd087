#pragma once

// Small UTF-8 helpers shared by the XML reader, the notes cleaner and the
// writer. Texts in the core are UTF-8; the page sees the same characters, so
// wherever a rule speaks of "white space" or "characters" it means what the
// page's script engine means (JavaScript's trim and its UTF-16 units).

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Decodes the code point at `pos` and sets `length`. Texts are UTF-8, but a
// helper must not read past the text when they are not: a cut, malformed or
// overlong sequence reads as one U+FFFD byte.
std::uint32_t codePointAt(std::string_view text, std::size_t pos, std::size_t& length);

// Appends the UTF-8 form of a code point; surrogates and values past U+10FFFF
// become U+FFFD, since UTF-8 cannot carry them.
void appendUtf8(std::string& out, std::uint32_t codePoint);

// Length in bytes of the white space (as JavaScript's trim sees it) that
// starts, or ends, the text.
std::size_t leadingWhiteSpace(std::string_view text);
std::size_t trailingWhiteSpace(std::string_view text);

// The text without leading and trailing white space, as JavaScript's trim().
std::string_view trimWhiteSpace(std::string_view text);
std::string_view trimLeadingWhiteSpace(std::string_view text);

// The length in bytes of the character at `at` when XML cannot carry it in a
// document's text (U+0000 to U+0008, U+000B, U+000C, U+000E to U+001F,
// U+FFFE and U+FFFF), else 0. The writer leaves such characters out.
std::size_t unwritableXmlCharAt(std::string_view text, std::size_t at);
bool hasUnwritableXmlChars(std::string_view text);
// Removes those characters from the text where it lies.
void eraseUnwritableXmlChars(std::string& text);

// The longest prefix holding at most `units` UTF-16 code units (a character
// past U+FFFF counts two), so that "the first 100 characters" means what it
// means in the page.
std::string_view prefixOfUtf16Units(std::string_view text, std::size_t units);

}  // namespace vx
