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

}  // namespace vx
