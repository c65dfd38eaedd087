#pragma once

// Numbers as Project XML files write them, read leniently: leading white space,
// an optional sign, digits (and for decimals an optional fraction and
// exponent); whatever follows the number is ignored. A text without leading
// digits is not a number. Hexadecimal ("0x10"), "inf", "nan" and values too
// large for a double ("1e999") are not numbers either, although the C library
// would read them: a file cannot mean them and they would poison sums.
//
// Not a number is answered as a quiet NaN; callers turn it into "missing".

#include <string_view>

namespace vx {

double readLenientInteger(std::string_view text);
double readLenientDecimal(std::string_view text);

}
