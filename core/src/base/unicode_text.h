#pragma once
// Locale-independent text rules shared by the edits and the task query:
// lower-casing as the page's toLocaleLowerCase does outside Turkic locales,
// and a collation key that orders text the way the table sorts it (case and
// accents ignored, digit runs compared by value). Both come from tables built
// from the Unicode Character Database, so native and WebAssembly agree.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Lower-cases UTF-8 text: the simple case mapping, U+0130 to "i" plus a
// combining dot, and a capital sigma at the end of a word to the final form.
// Bytes that are not valid UTF-8 pass through unchanged.
std::string lowerCaseText(std::string_view text);

// Appends the collation key of UTF-8 text to `key`. Two texts compare as
// their keys do, element by element, a shorter prefix first.
void appendCollationKey(std::string_view text, std::vector<std::uint32_t>& key);

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compareCollated(std::string_view a, std::string_view b);

// Compares two collation keys.
int compareCollationKeys(std::uint32_t const* a, std::size_t aSize, std::uint32_t const* b, std::size_t bSize);

}  // namespace vx
