#pragma once
// Tests of single ASCII characters. Plan texts are UTF-8, whose multibyte
// sequences never hold ASCII bytes, so these hold byte by byte; and unlike
// <cctype> they depend on no locale.

namespace vx {

constexpr bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The value of a hexadecimal digit (either case), or -1.
constexpr int asciiHexValue(char c)
{
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace vx
