#pragma once
// Large blocks for memory the core allocates rarely and keeps for good, such as the
// slabs of the task record pool. A pass over a plan of 100k tasks reads tens
// of megabytes of records; on ordinary 4 KiB pages it spends much of that
// time on address translation (every page a TLB miss, and the hardware's
// prefetchers stop at page edges; under a hypervisor each miss is a
// two-level walk). Blocks are therefore multiples of 2 MiB, aligned to 2 MiB
// and offered to the system for huge pages. Where the platform has no such
// thing (WebAssembly), they are ordinary allocations.

#include <cstddef>

namespace vx {

inline constexpr std::size_t kLargeBlock = std::size_t(2) << 20;

// At least `bytes` of memory (aligned to kLargeBlock where the system has huge
// pages, else as operator new aligns); throws std::bad_alloc.
void* allocateLarge(std::size_t bytes);
// Bytes currently held by large blocks (for memory figures: they are not part
// of the ordinary heap's statistics).
std::size_t largeBytesInUse() noexcept;

}  // namespace vx
