#include "base/large_memory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define VX_HUGE_PAGES 1
#endif

namespace vx {

namespace {

std::atomic<std::size_t> inUse {0};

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

void freeLarge(void* block, std::size_t bytes) noexcept
{
    if (!block) return;
    std::size_t const size = roundUp(bytes == 0 ? 1 : bytes);
    inUse.fetch_sub(size, std::memory_order_relaxed);
#ifdef VX_HUGE_PAGES
    munmap(block, size);
#else
    ::operator delete(block);
#endif
}

std::size_t largeBytesInUse() noexcept
{
    return inUse.load(std::memory_order_relaxed);
}

namespace {

#ifndef __EMSCRIPTEN__
// The store of freed reusable blocks, by size class: four classes to each
// doubling, so a block serves requests up to a fifth smaller than it.
class ReusableBlocks {
public:
    static constexpr std::size_t kFrom = std::size_t(256) << 10;
    static constexpr std::size_t kKept = std::size_t(64) << 20;  // bytes kept at most: two analyses of 100k tasks

    static std::size_t classOf(std::size_t bytes)
    {
        int const top = 63 - __builtin_clzll(bytes);
        std::size_t const base = std::size_t(1) << top;
        std::size_t const quarter = base / 4;
        std::size_t const step = (bytes - base + quarter - 1) / quarter;  // 0..4; 4 is the next doubling
        return static_cast<std::size_t>(top) * 5 + (step == 4 ? 5 : step);
    }
    static std::size_t bytesOf(std::size_t sizeClass)
    {
        std::size_t const base = std::size_t(1) << (sizeClass / 5);
        return base + base / 4 * (sizeClass % 5);  // classes k * 5 + 4 stay unused
    }

    void* take(std::size_t bytes)
    {
        std::size_t const c = classOf(bytes);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto& list = free_[c];
            if (!list.empty()) {
                void* block = list.back();
                list.pop_back();
                kept_ -= bytesOf(c);
                return block;
            }
        }
        return fresh(bytesOf(c));
    }
    void give(void* block, std::size_t bytes) noexcept
    {
        std::size_t const c = classOf(bytes);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (kept_ + bytesOf(c) <= kKept) {
                auto& list = free_[c];
                if (list.size() < list.capacity()) {
                    list.push_back(block);
                    kept_ += bytesOf(c);
                    return;
                }
            }
        }
        release(block, bytesOf(c));
    }

    ReusableBlocks()
    {
        for (auto& list : free_) list.reserve(8);
    }

private:
    // Blocks of a large block's size and more are large blocks (huge pages).
    static void* fresh(std::size_t bytes)
    {
        return bytes >= kLargeBlock ? allocateLarge(bytes) : ::operator new(bytes);
    }
    static void release(void* block, std::size_t bytes) noexcept
    {
        if (bytes >= kLargeBlock)
            freeLarge(block, bytes);
        else
            ::operator delete(block);
    }

    std::mutex mutex_;
    std::size_t kept_ = 0;
    std::array<std::vector<void*>, 64 * 5> free_;
};

ReusableBlocks& reusableBlocks()
{
    static ReusableBlocks* blocks = new ReusableBlocks();  // outlives every block, even at exit
    return *blocks;
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
void* takeReusableBlock(std::size_t bytes)
{
    return ::operator new(bytes);
}
void giveReusableBlock(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
#else
void* takeReusableBlock(std::size_t bytes)
{
    if (bytes < ReusableBlocks::kFrom) return ::operator new(bytes);
    return reusableBlocks().take(bytes);
}
void giveReusableBlock(void* block, std::size_t bytes) noexcept
{
    if (!block) return;
    if (bytes < ReusableBlocks::kFrom)
        ::operator delete(block);
    else
        reusableBlocks().give(block, bytes);
}
#endif

}  // namespace vx
