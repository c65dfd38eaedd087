#include "base/input_room.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace vx {

InputRoom::~InputRoom()
{
    release();
}

void InputRoom::release() noexcept
{
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

Result<char*> InputRoom::make(std::size_t size, std::size_t padding)
{
    Refusal const noRoom {RefusalCode::NoRoom, noRoomSentence(size)};
    if (size > std::numeric_limits<std::size_t>::max() - padding) {
        release();
        return noRoom;
    }
    std::size_t const total = size + padding;
    if (total > capacity_) {
        // The old bytes are not wanted, and their memory may be what the new
        // room needs: they go first.
        release();
        data_ = static_cast<char*>(std::malloc(total));
        if (!data_) return noRoom;
        capacity_ = total;
    }
    size_ = total;
    std::memset(data_ + size, 0, padding);
    return data_;
}

std::string noRoomSentence(std::uint64_t bytes)
{
    // Whole megabytes below a gigabyte, else gigabytes to a tenth, rounded half up.
    std::string amount;
    if (bytes < 999'500'000) {
        amount = std::to_string((bytes + 500'000) / 1'000'000) + " MB";
    } else {
        std::uint64_t const tenths = (bytes + 50'000'000) / 100'000'000;
        amount = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
    }
    return "It is " + amount + ", more than the reader has memory left for.";
}

}  // namespace vx
