#include "base/lenient_number.h"

#include "base/ascii.h"
#include "base/utf8_text.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vx {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Skips white space and the sign; answers the position of the first digit (or
// dot), whether the number is negative, or npos when a hexadecimal prefix
// follows.
std::size_t startOfDigits(std::string_view text, bool& negative)
{
    std::size_t pos = leadingWhiteSpace(text);
    negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
        return std::string_view::npos;
    return pos;
}

double finished(double value, bool negative)
{
    if (!std::isfinite(value)) return notANumber;
    return negative ? -value : value;
}

double parsedDecimal(std::string_view text)
{
    double value = 0;
    auto const result = fast_float::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

std::optional<double> readInteger(std::string_view digits, int base)
{
    if (digits.empty()) return std::nullopt;
    double value = 0;
    for (char c : digits) {
        int d = -1;
        if (isAsciiDigit(c))
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0 || d >= base) return std::nullopt;
        value = value * base + d;
    }
    return value;
}

}  // namespace

double detail::readLenientIntegerOutOfLine(std::string_view text)
{
    bool negative = false;
    std::size_t const begin = startOfDigits(text, negative);
    if (begin == std::string_view::npos) return notANumber;
    std::size_t end = begin;
    while (end < text.size() && isAsciiDigit(text[end])) ++end;
    if (end == begin) return notANumber;
    // Short runs are exact in integer arithmetic; longer ones go through the
    // decimal reader so that huge values round as a double would.
    if (end - begin <= 15) {
        double value = 0;
        for (std::size_t i = begin; i < end; ++i) value = value * 10 + (text[i] - '0');
        return finished(value, negative);
    }
    double value = 0;
    fast_float::from_chars(text.data() + begin, text.data() + end, value);
    return finished(value, negative);
}

double readLenientDecimal(std::string_view text)
{
    bool negative = false;
    std::size_t const begin = startOfDigits(text, negative);
    if (begin == std::string_view::npos) return notANumber;
    std::size_t end = begin;
    std::size_t digits = 0;
    while (end < text.size() && isAsciiDigit(text[end])) ++end, ++digits;
    if (end < text.size() && text[end] == '.') {
        std::size_t fractionEnd = end + 1;
        while (fractionEnd < text.size() && isAsciiDigit(text[fractionEnd])) ++fractionEnd, ++digits;
        // "5." reads as 5 and ".5" as 0.5, but a lone "." is not a number.
        end = fractionEnd;
    }
    if (digits == 0) return notANumber;
    std::size_t const mantissaEnd = end;
    // An exponent counts only when digits follow it; "1e" reads as 1.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        std::size_t exponentEnd = exponent;
        while (exponentEnd < text.size() && isAsciiDigit(text[exponentEnd])) ++exponentEnd;
        if (exponentEnd > exponent) end = exponentEnd;
    }
    // Up to 15 digits without an exponent (durations, costs, units): the
    // digits as a whole number are exact, and so is a power of ten up to
    // 10^22, so one division rounds exactly as the decimal reader would.
    if (digits <= 15 && end == mantissaEnd) {
        static constexpr double powersOfTen[] = {
            1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        double whole = 0;
        std::size_t fractionDigits = 0;
        bool inFraction = false;
        for (std::size_t i = begin; i < end; ++i) {
            if (text[i] == '.') {
                inFraction = true;
                continue;
            }
            whole = whole * 10 + (text[i] - '0');
            if (inFraction) ++fractionDigits;
        }
        return finished(whole / powersOfTen[fractionDigits], negative);
    }
    double value = 0;
    auto const result = fast_float::from_chars(text.data() + begin, text.data() + end, value);
    if (result.ec != std::errc() || result.ptr != text.data() + end) return notANumber;
    return finished(value, negative);
}

// A text as the script engine's Number(text) reads it: trimmed, decimal with
// an optional sign and exponent, 0x/0o/0b integers, or Infinity; a blank text
// reads as 0. Nothing when the text is not a number.
std::optional<double> readScriptNumber(std::string_view text)
{
    text = trimWhiteSpace(text);
    if (text.empty()) return 0.0;
    if (text.size() > 2 && text[0] == '0') {
        char const p = static_cast<char>(text[1] | 0x20);
        int const base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 0;
        if (base != 0) return readInteger(text.substr(2), base);
    }
    std::string_view body = text;
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // Digits, an optional fraction, an optional exponent; at least one digit
    // before the exponent.
    std::size_t pos = 0;
    std::size_t mantissaDigits = 0;
    while (pos < body.size() && isAsciiDigit(body[pos])) ++pos, ++mantissaDigits;
    if (pos < body.size() && body[pos] == '.') {
        ++pos;
        while (pos < body.size() && isAsciiDigit(body[pos])) ++pos, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
        ++pos;
        if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) ++pos;
        std::size_t const start = pos;
        while (pos < body.size() && isAsciiDigit(body[pos])) ++pos;
        if (pos == start) return std::nullopt;
    }
    if (pos != body.size()) return std::nullopt;
    // fast_float wants a digit or a dot first and no sign; both hold here.
    double const value = parsedDecimal(body);
    return negative ? -value : value;
}

}  // namespace vx
