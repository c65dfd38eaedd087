#pragma once
// The timing loop of benchmarks that make a plan or an analysis each run.

#include <benchmark/benchmark.h>

#include <type_traits>

namespace vx::bench {

struct NothingFirst {
    void operator()() const { }
};

// Runs `make` each iteration, releasing what it made outside the timing (in
// the editor a previous plan lives on in the undo history and is released
// later). `prepare`, when given, runs untimed before each run.
template <class Make, class Prepare = NothingFirst>
void timeMaking(benchmark::State& state, Make&& make, Prepare&& prepare = {})
{
    for (auto _ : state) {
        if constexpr (!std::is_same_v<std::decay_t<Prepare>, NothingFirst>) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
        }
        auto made = make();
        benchmark::DoNotOptimize(&made);
        state.PauseTiming();
        made = {};
        state.ResumeTiming();
    }
}

}  // namespace vx::bench
