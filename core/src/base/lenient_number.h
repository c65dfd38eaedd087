#pragma once

// Numbers as Project XML files write them, read leniently: leading white space,
// an optional sign, digits (and for decimals an optional fraction and
// exponent); whatever follows the number is ignored. A text without leading
// digits is not a number. Hexadecimal ("0x10"), "inf", "nan" and values too
// large for a double ("1e999") are not numbers either, although the C library
// would read them: a file cannot mean them and they would poison sums.
//
// Not a number is answered as a quiet NaN; callers turn it into "missing".

#include <optional>
#include <string_view>

namespace vx {

namespace detail {
double readLenientIntegerOutOfLine(std::string_view text);
}

// Inline for the usual value, a few plain digits: files hold one such number
// in most of their elements.
inline double readLenientInteger(std::string_view text)
{
    if (!text.empty() && text.size() <= 9) {
        int value = 0;
        for (char const c : text) {
            auto const digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
            if (digit > 9) return detail::readLenientIntegerOutOfLine(text);
            value = value * 10 + static_cast<int>(digit);
        }
        return value;
    }
    return detail::readLenientIntegerOutOfLine(text);
}
double readLenientDecimal(std::string_view text);

// A text as the script engine's Number(text) reads it: trimmed, decimal with
// an optional sign and exponent, 0x/0o/0b integers, or Infinity; a blank text
// reads as 0. Nothing when the text is not a number. (What the page stored
// or typed is read as the page itself would read it.)
std::optional<double> readScriptNumber(std::string_view text);

}  // namespace vx
