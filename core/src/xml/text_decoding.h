#pragma once

// File bytes to UTF-8 text, choosing the encoding by the byte-order mark the
// way the page's decodeScheduleText does: FF FE is UTF-16 little-endian, FE FF
// UTF-16 big-endian, anything else UTF-8 (a leading EF BB BF is dropped).
// Decoding never fails: malformed sequences and lone surrogates become U+FFFD,
// one per maximal ill-formed subsequence, as the page's TextDecoder does, so
// that the core and the page see the very same characters.

#include <string>
#include <string_view>

namespace vx {

// Answers a view into `bytes` when they are already valid UTF-8 (after any
// byte-order mark), else decodes into `scratch` and answers a view of it.
// `checked` bytes from the start are known to be whole, valid UTF-8 (an
// Utf8Check of them said so) and are not checked again.
std::string_view decodeScheduleBytes(std::string_view bytes, std::string& scratch, std::size_t checked = 0);

// Checks bytes for valid UTF-8 while they arrive piece by piece, each piece
// right after it was copied and is still in the cache, so that the decoding
// above need not read a large file once more from memory. A sequence cut by
// the end of what arrived so far is checked again with the next piece.
class Utf8Check {
public:
    // The first `arrived` bytes are there (of `total` in all); checks those
    // after what was checked before.
    void extend(std::string_view arrived, std::size_t total);
    // How many bytes from the start are known to be valid UTF-8; always the
    // start of a sequence.
    std::size_t checked() const { return checked_; }

private:
    std::size_t checked_ = 0;
    bool faulty_ = false;
};

}  // namespace vx
