#include "large_memory.h"

#include <atomic>
#include <cstdint>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#    include <sys/mman.h>
#    define VX_HUGE_PAGES 1
#endif

namespace vx {

namespace {

std::atomic<std::size_t> inUse{0};

std::size_t roundUp(std::size_t bytes)
{
    return (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
}

}  // namespace

void* allocateLarge(std::size_t bytes)
{
    std::size_t const size = roundUp(bytes == 0 ? 1 : bytes);
#ifdef VX_HUGE_PAGES
    // Map one block more than asked and cut the mapping down to an aligned
    // run: only whole, aligned 2 MiB ranges can be huge pages.
    std::size_t const mapped = size + kLargeBlock;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto const start = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t const aligned = (start + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    if (aligned > start) munmap(raw, aligned - start);
    std::size_t const tail = start + mapped - (aligned + size);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: without huge pages the block works as well, just slower.
    madvise(block, size, MADV_HUGEPAGE);
#else
    // Nothing to gain from alignment here: an ordinary block.
    void* block = ::operator new(size);
#endif
    inUse.fetch_add(size, std::memory_order_relaxed);
    return block;
}

std::size_t largeBytesInUse() noexcept
{
    return inUse.load(std::memory_order_relaxed);
}

}  // namespace vx
