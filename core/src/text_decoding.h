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
std::string_view decodeScheduleBytes(std::string_view bytes, std::string& scratch);

}
