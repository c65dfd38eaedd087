#pragma once
// The memory the core holds, for the memory figures: the ordinary heap (its
// arena and its own mappings) and the large blocks, less the record blocks
// the pool keeps free for later records.

#include "base/large_memory.h"
#include "model/plan.h"

#include <malloc.h>

#include <cstddef>

namespace vx::bench {

inline std::size_t heapBytesInUse()
{
    struct mallinfo2 const info = mallinfo2();
    return info.uordblks + info.hblkhd + largeBytesInUse() - recordPoolUse().freeBytes;
}

}  // namespace vx::bench
