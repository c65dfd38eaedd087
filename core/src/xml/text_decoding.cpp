#include "xml/text_decoding.h"

#include "base/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vx {

namespace {

constexpr std::uint32_t replacement = 0xFFFD;

// Position of the first byte that is not plain ASCII. Files are mostly
// ASCII markup, so 32 bytes are checked at a time, then eight at a time.
std::size_t asciiPrefix(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos + 32 <= bytes.size()) {
        std::uint64_t words[4];
        std::memcpy(words, bytes.data() + pos, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) break;
        pos += 32;
    }
    while (pos + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + pos, 8);
        if (word & 0x8080808080808080ull) break;
        pos += 8;
    }
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
    return pos;
}

// Decodes UTF-8 from `pos` on into `out`, with the replacement rules of the
// Encoding Standard. With `out` null it only checks and stops at the first
// fault, answering its position (or the size when there is none).
std::size_t decodeUtf8(std::string_view bytes, std::size_t pos, std::string* out)
{
    std::uint32_t codePoint = 0;
    int needed = 0;
    int seen = 0;
    unsigned lower = 0x80, upper = 0xBF;
    std::size_t sequenceStart = pos;
    while (pos < bytes.size()) {
        if (needed == 0) {
            std::size_t const ascii = asciiPrefix(bytes.substr(pos)) + pos;
            if (out) out->append(bytes.data() + pos, ascii - pos);
            pos = ascii;
            if (pos == bytes.size()) break;
        }
        auto const b = static_cast<unsigned char>(bytes[pos]);
        if (needed == 0) {
            sequenceStart = pos;
            if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                codePoint = b & 0x1Fu;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;
                needed = 2;
                codePoint = b & 0x0Fu;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;
                needed = 3;
                codePoint = b & 0x07u;
            } else {
                if (!out) return pos;
                appendUtf8(*out, replacement);
            }
            ++pos;
            continue;
        }
        if (b < lower || b > upper) {
            // The byte is not consumed: it starts over as a new sequence.
            if (!out) return sequenceStart;
            codePoint = 0;
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            appendUtf8(*out, replacement);
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        codePoint = (codePoint << 6) | (b & 0x3Fu);
        ++pos;
        if (++seen == needed) {
            if (out) appendUtf8(*out, codePoint);
            codePoint = 0;
            needed = seen = 0;
        }
    }
    if (needed != 0) {
        if (!out) return sequenceStart;
        appendUtf8(*out, replacement);
    }
    return bytes.size();
}

void decodeUtf16(std::string_view bytes, bool bigEndian, std::string& out)
{
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2);
    auto const unitAt = [&](std::size_t i) -> std::uint32_t {
        auto const a = static_cast<unsigned char>(bytes[i]);
        auto const b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    std::size_t pos = 0;
    while (pos + 1 < bytes.size()) {
        std::uint32_t const unit = unitAt(pos);
        pos += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (pos + 1 < bytes.size()) {
                std::uint32_t const next = unitAt(pos);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    pos += 2;
                    appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                    continue;
                }
            }
            appendUtf8(out, replacement);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            appendUtf8(out, replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    // An odd byte at the end is an incomplete unit.
    if (pos < bytes.size()) appendUtf8(out, replacement);
}

}  // namespace

std::string_view decodeScheduleBytes(std::string_view bytes, std::string& scratch, std::size_t checked)
{
    if (bytes.size() >= 2) {
        auto const b0 = static_cast<unsigned char>(bytes[0]);
        auto const b1 = static_cast<unsigned char>(bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            decodeUtf16(bytes.substr(2), b0 == 0xFE, scratch);
            return scratch;
        }
    }
    checked = std::min(checked, bytes.size());
    // The mark is a whole sequence of its own, so what follows it that was
    // checked starts a sequence as well.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        checked = checked >= 3 ? checked - 3 : 0;
    }
    std::size_t const fault = decodeUtf8(bytes, checked, nullptr);
    if (fault == bytes.size()) return bytes;
    scratch.clear();
    scratch.reserve(bytes.size() + 16);
    scratch.append(bytes.data(), fault);
    decodeUtf8(bytes, fault, &scratch);
    return scratch;
}

void Utf8Check::extend(std::string_view arrived, std::size_t total)
{
    if (faulty_ || checked_ >= arrived.size()) return;
    std::size_t const fault = decodeUtf8(arrived, checked_, nullptr);
    // A fault in the last three bytes may be a sequence the next piece ends.
    bool const mayBeCut = arrived.size() < total && fault + 3 >= arrived.size();
    if (fault < arrived.size() && !mayBeCut) faulty_ = true;
    checked_ = fault;
}

}  // namespace vx
