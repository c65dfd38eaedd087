#pragma once
// Tables generated at build time from the Unicode Character Database
// (core/tools/gen_unicode_tables.py); only unicode_text.cpp reads them.

#include <cstddef>
#include <cstdint>

namespace vx::unicode_tables {

struct Range {
    char32_t first;
    char32_t last;
};

struct CodePointPair {
    char32_t from;
    char32_t to;
};

// A code point that maps to `count` code points of kExpansionPool from `offset`.
struct Expansion {
    char32_t codePoint;
    std::uint16_t offset;
    std::uint16_t count;
};

struct ClassRange {
    char32_t first;
    char32_t last;
    std::int8_t collationClass;
};

// Collation classes in primary order; marks and format characters are ignorable.
inline constexpr std::int8_t kIgnorable = -1;
inline constexpr std::int8_t kSpace = 0;
inline constexpr std::int8_t kPunctuation = 1;
inline constexpr std::int8_t kSymbol = 2;
inline constexpr std::int8_t kDigit = 3;
inline constexpr std::int8_t kLetter = 4;
inline constexpr std::int8_t kIdeograph = 5;

extern const CodePointPair kLowerCase[];  // simple lower case, sorted
extern const std::size_t kLowerCaseCount;
extern const Expansion kSpecialLowerCase[];  // unconditional full lower case
extern const std::size_t kSpecialLowerCaseCount;
extern const Expansion kCollationFold[];  // decomposed, folded, marks dropped (not ASCII)
extern const std::size_t kCollationFoldCount;
extern const char32_t kExpansionPool[];
extern const std::int8_t kAsciiCollationClasses[128];  // the classes of ASCII, at hand
extern const ClassRange kCollationClasses[];  // every code point not listed is a letter
extern const std::size_t kCollationClassesCount;
extern const Range kDecimalDigits[];  // runs of ten, each starting at digit 0
extern const std::size_t kDecimalDigitsCount;
extern const Range kCased[];
extern const std::size_t kCasedCount;
extern const Range kCaseIgnorable[];
extern const std::size_t kCaseIgnorableCount;

}  // namespace vx::unicode_tables
