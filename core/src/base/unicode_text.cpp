/*
 * Lower-cases UTF-8 text and builds sort keys from it, keeping going when bytes are invalid. Both
 * jobs decode bytes into code points and look these up in sorted tables by binary search.
 * Lower-casing decodes the whole text first, because a capital sigma depends on its neighbours,
 * then writes UTF-8 again. Sort keys are built in one pass: non-ASCII characters are folded
 * through a table, and a builder turns each code point into class-tagged integers, gathering
 * digits into numbers. Two keys are then compared element by element.
 */
#include "base/unicode_text.h"

#include "base/unicode_tables.h"

#include <algorithm>

namespace vx {
namespace {

namespace ut = unicode_tables;

// Valid text may itself contain U+FFFD, so a failed decode is told by length 0, not by this value.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `pos`; answers the code point and its length,
// or length 0 when the bytes there are not valid UTF-8.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// `pos` must lie inside the text. Length 0 would stall a loop, so callers step one byte on in that
// case.
Decoded decodeAt(std::string_view text, std::size_t pos)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char const b0 = byte(pos);
    if (b0 < 0x80) return {b0, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    // The smallest code point that needs this many bytes; anything below it is an overlong form.
    // The bytes C0 80 decode to 0, which is under 0x80, and are refused.
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        return {kReplacement, 0};
    }
    if (pos + length > text.size()) return {kReplacement, 0};
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char const b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return {kReplacement, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 0};
    return {cp, length};
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The ranges must be sorted and must not overlap: the search finds the first range starting after
// `cp`, so only the one before it can hold `cp`.
bool inRanges(ut::Range const* ranges, std::size_t count, char32_t cp)
{
    ut::Range const* end = ranges + count;
    auto it = std::upper_bound(ranges, end, cp, [](char32_t c, ut::Range const& r) { return c < r.first; });
    return it != ranges && cp <= (it - 1)->last;
}

char32_t simpleLower(char32_t cp)
{
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    ut::CodePointPair const* end = ut::kLowerCase + ut::kLowerCaseCount;
    auto it =
        std::lower_bound(ut::kLowerCase, end, cp, [](ut::CodePointPair const& p, char32_t c) { return p.from < c; });
    return (it != end && it->from == cp) ? it->to : cp;
}

ut::Expansion const* findExpansion(ut::Expansion const* table, std::size_t count, char32_t cp)
{
    ut::Expansion const* end = table + count;
    auto it = std::lower_bound(table, end, cp, [](ut::Expansion const& e, char32_t c) { return e.codePoint < c; });
    return (it != end && it->codePoint == cp) ? it : nullptr;
}

// The code points of UTF-8 text, invalid bytes kept as markers so that
// lower-casing can copy them through.
struct CodePoints {
    std::vector<char32_t> points;
    std::vector<std::size_t> offsets;  // byte offset of each point
    std::vector<std::uint8_t> lengths;  // 0 for an invalid byte
};

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

// A capital sigma is final when a cased letter comes before it and none after
// it, skipping case-ignorable characters on both sides.
bool isFinalSigma(CodePoints const& cps, std::size_t at)
{
    auto cased = [](char32_t c) { return inRanges(ut::kCased, ut::kCasedCount, c); };
    auto ignorable = [](char32_t c) { return inRanges(ut::kCaseIgnorable, ut::kCaseIgnorableCount, c); };
    bool before = false;
    // The test comes before the decrement, so this visits at - 1 down to 0 and does nothing for a
    // sigma at the start. An invalid byte ends the scan and counts as not cased.
    for (std::size_t i = at; i-- > 0;) {
        if (cps.lengths[i] != 0 && ignorable(cps.points[i])) continue;
        before = cps.lengths[i] != 0 && cased(cps.points[i]);
        break;
    }
    if (!before) return false;
    for (std::size_t i = at + 1; i < cps.points.size(); ++i) {
        if (cps.lengths[i] != 0 && ignorable(cps.points[i])) continue;
        return !(cps.lengths[i] != 0 && cased(cps.points[i]));
    }
    return true;
}

std::int8_t collationClass(char32_t cp)
{
    ut::ClassRange const* end = ut::kCollationClasses + ut::kCollationClassesCount;
    auto it = std::upper_bound(
        ut::kCollationClasses, end, cp, [](char32_t c, ut::ClassRange const& r) { return c < r.first; });
    if (it != ut::kCollationClasses && cp <= (it - 1)->last) return (it - 1)->collationClass;
    return ut::kLetter;
}

// Only for code points of the digit class: others could leave no range before `it`. The remainder
// lets one range hold several runs of ten; with a range starting at 0x0660, 0x0663 gives 3.
int digitValue(char32_t cp)
{
    if (cp < 0x80) return cp - '0';
    ut::Range const* end = ut::kDecimalDigits + ut::kDecimalDigitsCount;
    auto it = std::upper_bound(ut::kDecimalDigits, end, cp, [](char32_t c, ut::Range const& r) { return c < r.first; });
    return static_cast<int>((cp - (it - 1)->first) % 10);
}

// A key element: the class in the top byte, the value below it. Digit runs
// become one element with the count of significant digits, then one element
// per digit, so that longer numbers sort later and leading zeros do not count.
constexpr std::uint32_t element(std::int8_t cls, std::uint32_t value)
{
    return (static_cast<std::uint32_t>(cls) << 24) | value;
}

// Appends to a key the caller owns, which must outlive the builder. Call `finish` after the last
// code point.
class KeyBuilder {
public:
    explicit KeyBuilder(std::vector<std::uint32_t>& key)
        : key_(key)
    {
    }

    void add(char32_t cp)
    {
        std::int8_t const cls = cp < 0x80 ? ut::kAsciiCollationClasses[cp] : collationClass(cp);
        // Returning before endNumber matters: an ignorable character between two digits does not
        // split their number.
        if (cls == ut::kIgnorable) return;
        if (cls == ut::kDigit) {
            addDigit(digitValue(cp));
            return;
        }
        endNumber();
        key_.push_back(element(cls, cls == ut::kLetter ? simpleLower(cp) : cp));
    }

    // A number at the end of the text has nothing after it to close it; without this its count
    // would stay 0 and 9 would sort after 10.
    void finish() { endNumber(); }

private:
    void addDigit(int value)
    {
        if (!inNumber_) {
            inNumber_ = true;
            // An index rather than a pointer, since later push_backs may move the key's storage.
            // The element pushed here holds the place of the count until endNumber.
            lengthAt_ = key_.size();
            key_.push_back(element(ut::kDigit, 0));
        }
        // No digit is stored yet if only the count follows lengthAt_. So "007" becomes count 1 and
        // 7, "0" becomes count 0 alone, and "100" keeps its later zeros.
        if (value == 0 && key_.size() == lengthAt_ + 1) return;  // a leading zero
        key_.push_back(element(ut::kDigit, static_cast<std::uint32_t>(value)));
    }

    void endNumber()
    {
        if (!inNumber_) return;
        // The extra 1 is the count element itself: for "42" at the start of a key, size 3 - 0 - 1
        // gives 2.
        key_[lengthAt_] = element(ut::kDigit, static_cast<std::uint32_t>(key_.size() - lengthAt_ - 1));
        inNumber_ = false;
    }

    std::vector<std::uint32_t>& key_;
    bool inNumber_ = false;
    std::size_t lengthAt_ = 0;
};

}  // namespace

std::string lowerCaseText(std::string_view text)
{
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string out;
    out.reserve(text.size());
    if (ascii) {
        for (char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        return out;
    }
    CodePoints cps;
    for (std::size_t pos = 0; pos < text.size();) {
        Decoded const d = decodeAt(text, pos);
        cps.points.push_back(d.codePoint);
        cps.offsets.push_back(pos);
        cps.lengths.push_back(static_cast<std::uint8_t>(d.length));
        pos += d.length == 0 ? 1 : d.length;
    }
    for (std::size_t i = 0; i < cps.points.size(); ++i) {
        char32_t const cp = cps.points[i];
        if (cps.lengths[i] == 0) {
            // An invalid byte is copied from the source unchanged, so lower-casing loses nothing
            // of a damaged text.
            out += text[cps.offsets[i]];
        } else if (cp == kCapitalSigma) {
            appendUtf8(out, isFinalSigma(cps, i) ? kFinalSigma : kSmallSigma);
        } else if (auto const* special = findExpansion(ut::kSpecialLowerCase, ut::kSpecialLowerCaseCount, cp)) {
            for (std::size_t k = 0; k < special->count; ++k) appendUtf8(out, ut::kExpansionPool[special->offset + k]);
        } else {
            appendUtf8(out, simpleLower(cp));
        }
    }
    return out;
}

// Elements go after whatever `key` already holds. Invalid bytes enter the key as U+FFFD, so texts
// differing only in which invalid byte they hold get equal keys.
void appendCollationKey(std::string_view text, std::vector<std::uint32_t>& key)
{
    KeyBuilder builder(key);
    for (std::size_t pos = 0; pos < text.size();) {
        auto const c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            builder.add(c);
            ++pos;
            continue;
        }
        Decoded const d = decodeAt(text, pos);
        pos += d.length == 0 ? 1 : d.length;
        if (auto const* fold = findExpansion(ut::kCollationFold, ut::kCollationFoldCount, d.codePoint)) {
            for (std::size_t k = 0; k < fold->count; ++k) builder.add(ut::kExpansionPool[fold->offset + k]);
        } else {
            builder.add(d.codePoint);
        }
    }
    builder.finish();
}

// Sizes count elements, not bytes. When one key is the beginning of the other, the shorter sorts
// first.
int compareCollationKeys(std::uint32_t const* a, std::size_t aSize, std::uint32_t const* b, std::size_t bSize)
{
    std::size_t const n = std::min(aSize, bSize);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return aSize == bSize ? 0 : (aSize < bSize ? -1 : 1);
}

// An answer of 0 means equal keys, not equal texts: "A7" and "a07" compare as equal. Both keys are
// built anew on each call, so for many comparisons it is cheaper to keep the keys and use
// compareCollationKeys.
int compareCollated(std::string_view a, std::string_view b)
{
    std::vector<std::uint32_t> keyA;
    std::vector<std::uint32_t> keyB;
    appendCollationKey(a, keyA);
    appendCollationKey(b, keyB);
    return compareCollationKeys(keyA.data(), keyA.size(), keyB.data(), keyB.size());
}

}  // namespace vx
