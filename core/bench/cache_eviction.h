#pragma once
// Runs that start with the processor's caches holding none of their data.
// A plan of 10k tasks and the reschedule's working memory (about 20 MB) stay
// in this machine's last-level cache from one run of a benchmark to the
// next, while those of 100k tasks (well over 100 MB) never fit: compared warm,
// the two sizes measure the cache as much as the code. Walking a buffer
// well beyond the cache between runs puts every size on the same footing:
// its data comes from memory, as it does when a planner returns to a plan
// after other work.

#include "timing.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <vector>

namespace vx::bench {

// Larger than any last-level cache of the machines we measure on; past
// 128 MB a 10k reschedule here no longer gets slower.
inline constexpr std::size_t kEvictionBytes = std::size_t(256) << 20;

// Writing the buffer pushes every other line out of every level of cache;
// flushing it then writes the buffer's own lines back and drops them, so the
// timed run that follows finds caches that hold nothing, and no dirty line
// whose write-back it would pay for. (Reading a buffer alone was not enough
// here: a 10k reschedule after it ran nearly as fast as a warm one, as if
// the last-level cache kept streamed lines out.)
inline void evictCaches()
{
    static std::vector<unsigned char> buffer(kEvictionBytes, 1);
    for (std::size_t i = 0; i < buffer.size(); i += 64) ++buffer[i];
#if defined(__x86_64__) || defined(__i386__)
    for (std::size_t i = 0; i < buffer.size(); i += 64) _mm_clflush(&buffer[i]);
    _mm_mfence();
#endif
    benchmark::ClobberMemory();
}

// Runs `make` each iteration from empty caches; emptying them lies outside
// the timing, releasing what was made inside it, as in every headline figure.
template <class Make>
void timeFromMemory(benchmark::State& state, Make&& make)
{
    timeMaking(state, make, Release::timed, evictCaches);
}

}  // namespace vx::bench
