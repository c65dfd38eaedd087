#pragma once
// Runs that start with the processor's caches holding none of their data.
// A plan of 10k tasks and the reschedule's working memory (about 20 MB) stay
// in this machine's last-level cache from one run of a benchmark to the
// next, while those of 100k tasks (about 200 MB) never fit: compared warm,
// the two sizes measure the cache as much as the code. Walking a buffer
// well beyond the cache between runs puts every size on the same footing:
// its data comes from memory, as it does when a planner returns to a plan
// after other work.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace vx::bench {

// Larger than any last-level cache of the machines we measure on; past
// 128 MB a 10k reschedule here no longer gets slower.
inline constexpr std::size_t kEvictionBytes = std::size_t(256) << 20;

// Only reads: the lines it leaves in the caches are clean, so the timed run
// that follows does not pay for writing them back as it evicts them.
inline void evictCaches()
{
    static std::vector<unsigned char> const buffer(kEvictionBytes, 1);
    unsigned sum = 0;
    for (std::size_t i = 0; i < buffer.size(); i += 64) sum += buffer[i];
    benchmark::DoNotOptimize(sum);
}

// Runs `make` each iteration from empty caches; emptying them and releasing
// what was made lie outside the timing.
template <class Make>
void timeFromMemory(benchmark::State& state, Make&& make)
{
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        auto made = make();
        benchmark::DoNotOptimize(&made);
        state.PauseTiming();
        made = {};
        state.ResumeTiming();
    }
}

}  // namespace vx::bench
