#pragma once

// Room in the core's memory for bytes the page places there to be read where
// they lie (a file on its way to the reader), kept from one file to the next
// so that the next file of about that size touches no fresh memory.
//
// Making room can fail: the WebAssembly module's memory stops growing at its
// ceiling, and the core is built without exceptions, so an unchecked
// allocation that fails answers no memory at all, which the page would then
// write over. The room is therefore made with a checked allocation, and a
// refusal (NoRoom) leaves no room behind.

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

class InputRoom {
public:
    InputRoom() = default;
    InputRoom(InputRoom const&) = delete;
    InputRoom& operator=(InputRoom const&) = delete;
    ~InputRoom();

    // Room for `size` bytes followed by `padding` zero bytes; answers where
    // the first byte goes. Refused when memory cannot hold them all.
    Result<char*> make(std::size_t size, std::size_t padding);
    // Gives the memory back (the bytes in it are no longer wanted).
    void release() noexcept;

    // The room made last, its padding included; null and 0 when there is none.
    char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The reason a text of `bytes` bytes cannot be taken in, in the words of the
// open error: "It is 1.6 GB, more than the reader has memory left for."
std::string noRoomSentence(std::uint64_t bytes);

}  // namespace vx
