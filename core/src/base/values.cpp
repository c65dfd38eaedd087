/*
 * Implements the shared text value, a hash index over texts, and the rules for rounding, clamping
 * and printing numbers. Text keeps short strings inside its 16 bytes and longer ones in a counted
 * block; byte 15 tells which, and copying and releasing check it before they touch a count.
 * TextIndex packs its keys into one string and probes a slot table from hashText, so assign and
 * find have to derive slot and tag in the same way.
 */
#include "base/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vx {

double roundHalf(double x)
{
    return std::floor(x + 0.5);
}

std::int64_t clampToInt64(double x)
{
    if (std::isnan(x)) return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (x >= kLimit) return std::numeric_limits<std::int64_t>::max();
    // -2^63 itself fits, so only values below it are clamped.
    if (x < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

// The characters follow this header in the same allocation, so one pointer reaches the count, the
// size and the text.
struct Text::Heap {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size;
    char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
};

Text::Text(std::string_view s)
{
    std::memset(bytes_, 0, sizeof bytes_);
    // Lengths 0 to 14 stay inline; 15 bytes and more go to a block. Zeroing the unused bytes first
    // lets operator== settle equal inline texts with one memcmp.
    if (s.size() < kTag) {
        if (!s.empty()) std::memcpy(bytes_, s.data(), s.size());
        bytes_[kTag] = static_cast<unsigned char>(s.size());
        return;
    }
    void* raw = ::operator new(sizeof(Heap) + s.size());
    Heap* h = ::new (raw) Heap {{1}, static_cast<std::uint32_t>(s.size())};
    std::memcpy(h->chars(), s.data(), s.size());
    std::memcpy(bytes_, &h, sizeof h);
    bytes_[kTag] = kHeapTag;
}

Text::Heap* Text::heap() const noexcept
{
    Heap* h;
    std::memcpy(&h, bytes_, sizeof h);
    return h;
}

Text::Text(Text const& other) noexcept
{
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    // Relaxed order is enough: `other` holds a count of its own, so the block cannot be freed
    // while this one is added.
    if (onHeap()) heap()->refs.fetch_add(1, std::memory_order_relaxed);
}

Text::Text(Text&& other) noexcept
{
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    // The count moves along with the address; the zeroed source is an empty inline text that has
    // nothing to release.
    std::memset(other.bytes_, 0, sizeof other.bytes_);
}

Text& Text::operator=(Text const& other) noexcept
{
    // Without this test a self-assignment would zero bytes_ in release() and then copy the zeros
    // back.
    if (this != &other) {
        if (other.onHeap()) other.heap()->refs.fetch_add(1, std::memory_order_relaxed);
        release();
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    }
    return *this;
}

Text& Text::operator=(Text&& other) noexcept
{
    if (this != &other) {
        release();
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memset(other.bytes_, 0, sizeof other.bytes_);
    }
    return *this;
}

Text::~Text()
{
    release();
}

void Text::release() noexcept
{
    if (onHeap()) releaseCounted(heap());
    std::memset(bytes_, 0, sizeof bytes_);
}

// The view of an inline text points into the Text object itself, so it is good only while that
// object lives unchanged.
std::string_view Text::view() const noexcept
{
    if (onHeap()) {
        Heap* h = heap();
        return {h->chars(), h->size};
    }
    return {reinterpret_cast<char const*>(bytes_), bytes_[kTag]};
}

bool operator==(Text const& a, Text const& b) noexcept
{
    // Settles equal inline texts and copies of one block. Two blocks with the same characters
    // differ in address and need the comparison below.
    if (std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_) == 0) return true;
    return a.view() == b.view();
}

std::size_t hashText(std::string_view s) noexcept
{
    // FNV-1a over the bytes, then a full avalanche (the MurmurHash3
    // finalizer): uids are runs of similar digits, and without the mixing
    // their low bits cluster in the table.
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

std::size_t Text::hash() const noexcept
{
    return hashText(view());
}

namespace {

std::uint32_t tagOf(std::uint64_t h)
{
    // The slot comes from the low bits, the tag from the high half. Where size_t has 32 bits the
    // tag is 0 for every key and the key comparison alone decides.
    return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace

void TextIndex::assign(std::vector<std::string_view> const& keys)
{
    size_ = keys.size();
    repeats_ = false;
    std::size_t total = 0;
    for (auto k : keys) total += k.size();
    bytes_.clear();
    bytes_.reserve(total);
    offsets_.clear();
    offsets_.reserve(keys.size() + 1);
    offsets_.push_back(0);
    for (auto k : keys) {
        bytes_.append(k);
        offsets_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }
    // A power of two lets a mask pick the slot, and room for twice the keys leaves free slots,
    // which end the probing here and in find(). 8 keys give 16 slots, 9 give 32.
    std::size_t cap = 16;
    while (cap < keys.size() * 2) cap <<= 1;
    slots_.assign(cap, Slot {0, 0});
    mask_ = cap - 1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::uint64_t h = hashText(keys[i]);
        std::uint32_t tag = tagOf(h);
        std::size_t slot = h & mask_;
        while (true) {
            Slot& s = slots_[slot];
            if (s.at == 0) {
                s = {tag, static_cast<std::int32_t>(i + 1)};
                break;
            }
            if (s.tag == tag && key(static_cast<std::size_t>(s.at - 1)) == keys[i]) {
                repeats_ = true;  // the first one stays
                break;
            }
            slot = (slot + 1) & mask_;
        }
    }
}

std::int64_t TextIndex::find(std::string_view k, std::size_t hash) const noexcept
{
    if (slots_.empty()) return -1;
    std::uint64_t h = hash;
    std::uint32_t tag = tagOf(h);
    std::size_t slot = h & mask_;
    while (true) {
        Slot const& s = slots_[slot];
        if (s.at == 0) return -1;
        if (s.tag == tag && key(static_cast<std::size_t>(s.at - 1)) == k) return s.at - 1;
        slot = (slot + 1) & mask_;
    }
}

std::string shortestNumberText(double x)
{
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    if (x == 0) return "0";
    // Shortest significant digits that read back as the same double.
    char digits[40];
    // 17 significant digits always identify a double, so the loop leaves by its break with the
    // right text in `digits`.
    int precision = 1;
    for (; precision <= 17; ++precision) {
        std::snprintf(digits, sizeof digits, "%.*e", precision - 1, x);
        if (std::strtod(digits, nullptr) == x) break;
    }
    // digits now reads [-]d.ddde[+-]xx; lay it out as the script engine does.
    std::string text(digits);
    bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    std::size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') mantissa += text[i];
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    int k = static_cast<int>(mantissa.size());
    int n = exponent + 1;  // position of the decimal point
    std::string out;
    // With k digits and the point after place n: 100 has k 1, n 3 and gets two zeros; 7.5 has k 2,
    // n 1; 0.00025 has n -3 and gets three zeros after the point; 1.5e-7 has n -6 and takes the
    // exponent form.
    if (k <= n && n <= 21) {
        out = mantissa + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out = mantissa.substr(0, static_cast<std::size_t>(n)) + "." + mantissa.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-n), '0') + mantissa;
    } else {
        out = mantissa.substr(0, 1);
        if (k > 1) out += "." + mantissa.substr(1);
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(n - 1 >= 0 ? n - 1 : 1 - n);
    }
    return negative ? "-" + out : out;
}

}  // namespace vx
