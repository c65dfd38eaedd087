#pragma once
// Large blocks for memory the core allocates rarely and keeps, such as the
// slabs of the task record pool. A pass over a plan of 100k tasks reads tens
// of megabytes of records; on ordinary 4 KiB pages it spends much of that
// time on address translation (every page a TLB miss, and the hardware's
// prefetchers stop at page edges; under a hypervisor each miss is a
// two-level walk). Blocks are therefore multiples of 2 MiB, aligned to 2 MiB
// and offered to the system for huge pages. Where the platform has no such
// thing (WebAssembly), they are ordinary allocations.

#include <cstddef>
#include <vector>

namespace vx {

inline constexpr std::size_t kLargeBlock = std::size_t(2) << 20;

// At least `bytes` of memory (aligned to kLargeBlock where the system has huge
// pages, else as operator new aligns); throws std::bad_alloc.
void* allocateLarge(std::size_t bytes);
// Gives back a block allocateLarge(bytes) answered.
void freeLarge(void* block, std::size_t bytes) noexcept;
// Bytes currently held by large blocks (for memory figures: they are not part
// of the ordinary heap's statistics).
std::size_t largeBytesInUse() noexcept;

// Memory for arrays that come and go in large pieces, such as those of an
// analysis' result: a result for a plan of 100k tasks holds tens of
// megabytes, and fresh pages cost far more to touch than the work done in
// them. Natively, blocks of 256 KiB and more go back to a store when freed
// (64 MiB at most) and serve the next request of about their size; those of
// 2 MiB and more are large blocks. In WebAssembly the heap never hands
// memory back and a reused block costs nothing to touch, so these are
// ordinary allocations there.
void* takeReusableBlock(std::size_t bytes);
void giveReusableBlock(void* block, std::size_t bytes) noexcept;

template <class T>
struct ReusableAllocator {
    using value_type = T;
    ReusableAllocator() = default;
    template <class U>
    ReusableAllocator(ReusableAllocator<U> const&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(takeReusableBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { giveReusableBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(ReusableAllocator<U> const&) const noexcept
    {
        return true;
    }
};

template <class T>
using ReusableVector = std::vector<T, ReusableAllocator<T>>;

}  // namespace vx
