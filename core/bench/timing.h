#pragma once
// The timing loop of benchmarks that make a plan, a model or an analysis each
// run, and the settings every benchmark shares: how long a quick smoke run
// lets each one go, and the plan size each figure reports beside itself.

#include "model/plan.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <type_traits>

namespace vx::bench {

// A smoke run (VENDRIX_BENCH_SMOKE set, as `make test` does) checks that every
// benchmark builds and runs: one short pass each, no figure worth reading.
inline bool smokeRun()
{
    static bool const smoke = [] {
        char const* flag = std::getenv("VENDRIX_BENCH_SMOKE");
        return flag != nullptr && *flag != '\0' && *flag != '0';
    }();
    return smoke;
}

// The iterations, or the least time, a benchmark asks for; one iteration or
// a millisecond in a smoke run.
inline int iterations(int wanted)
{
    return smokeRun() ? 1 : wanted;
}
inline double minTime(double seconds)
{
    return smokeRun() ? 0.001 : seconds;
}

// The task count beside each figure: the scripts check that a figure named
// for 10k or 100k tasks ran on a plan of exactly that many.
inline void countTasks(benchmark::State& state, Project const& plan)
{
    state.counters["tasks"] = static_cast<double>(plan.tasks.size());
}

// Whether what a run made is released inside the timing. The editor frees
// the value an edit replaces (the old chart model on every edit, an old plan
// when it falls off the undo history), so a figure of what the user waits
// for includes it; `untimed` gives the step alone, for a figure that says so.
enum class Release { timed, untimed };

struct NothingFirst {
    void operator()() const { }
};

// Runs `make` each iteration; `prepare`, when given, runs untimed before each.
template <class Make, class Prepare = NothingFirst>
void timeMaking(benchmark::State& state, Make&& make, Release release = Release::timed, Prepare&& prepare = {})
{
    for (auto _ : state) {
        if constexpr (!std::is_same_v<std::decay_t<Prepare>, NothingFirst>) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
        }
        auto made = make();
        benchmark::DoNotOptimize(&made);
        if (release == Release::untimed) state.PauseTiming();
        made = {};
        if (release == Release::untimed) state.ResumeTiming();
    }
}

}  // namespace vx::bench
