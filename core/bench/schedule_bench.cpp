// Speed and size of the schedule core on generated plans (see
// tests/support/plan_generator.h): rescheduling, the critical-path recheck,
// the chart model, day arithmetic, and the memory a plan and its undo
// history hold.

#include "calendar.h"
#include "chart_model.h"
#include "reschedule.h"
#include "support/plan_generator.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>

namespace {

using namespace vx;

Day const kToday = *dayFromCivil(2024, 1, 8);

ProjectRef const& planOf(std::size_t leaves)
{
    static std::map<std::size_t, ProjectRef> plans;
    auto& p = plans[leaves];
    if (!p) p = testing::generatePlan({leaves, 1});
    return p;
}

void BM_Reschedule(benchmark::State& state)
{
    ProjectRef const& plan = planOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        RescheduleResult r = rescheduleProject(plan, kToday);
        benchmark::DoNotOptimize(r.project.get());
    }
}
BENCHMARK(BM_Reschedule)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A plan that is already scheduled: nothing moves, the same value comes back.
void BM_RescheduleSettled(benchmark::State& state)
{
    ProjectRef plan = planOf(static_cast<std::size_t>(state.range(0)));
    for (int i = 0; i < 3; ++i) plan = rescheduleProject(plan, kToday).project;
    for (auto _ : state) {
        RescheduleResult r = rescheduleProject(plan, kToday);
        benchmark::DoNotOptimize(r.project.get());
    }
}
BENCHMARK(BM_RescheduleSettled)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first reschedule in a fresh process, on memory never touched before.
void BM_RescheduleCold(benchmark::State& state)
{
    ProjectRef const& plan = planOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        RescheduleResult r = rescheduleProject(plan, kToday);
        benchmark::DoNotOptimize(r.project.get());
    }
}
BENCHMARK(BM_RescheduleCold)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecheckCriticalPath(benchmark::State& state)
{
    ProjectRef const& plan = planOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CriticalRecheck r = recheckCriticalPath(plan, kToday);
        benchmark::DoNotOptimize(r.project.get());
    }
}
BENCHMARK(BM_RecheckCriticalPath)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ChartModel(benchmark::State& state)
{
    ProjectRef const& plan = planOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        ChartModelRef m = buildChartModel(*plan);
        benchmark::DoNotOptimize(m.get());
    }
}
BENCHMARK(BM_ChartModel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Day arithmetic on calendars of 200 and 20,000 exception days.
void BM_AddWorkingDays(benchmark::State& state)
{
    std::vector<EngineCalendar::Exception> days;
    testing::SplitMix rng(5);
    Day base = *dayFromCivil(2020, 1, 1);
    for (std::int64_t i = 0; i < state.range(0); ++i)
        days.push_back({base + static_cast<Day>(rng.below(60000)), rng.chance(20)});
    EngineCalendar cal({1, 2, 3, 4, 5}, 8, days);
    std::int64_t n = 0;
    for (auto _ : state) {
        Day d = addWorkingDays(base + static_cast<Day>(n % 40000), (n % 300) - 100, &cal);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(inclusiveWorkingDays(base, d, &cal));
        ++n;
    }
}
BENCHMARK(BM_AddWorkingDays)->Arg(200)->Arg(20000);

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// The heap a plan holds once built (counter MB).
void BM_ProjectMemory(benchmark::State& state)
{
    double mb = 0;
    for (auto _ : state) {
        std::size_t before = heapInUse();
        ProjectRef plan = testing::generatePlan({static_cast<std::size_t>(state.range(0)), 9});
        mb = static_cast<double>(heapInUse() - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(plan.get());
    }
    state.counters["MB"] = mb;
}
BENCHMARK(BM_ProjectMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// An undo history of 100 renames of a 10k-task plan, as a multiple of the
// plan's own size (counter ratio).
void BM_UndoHistoryMemory(benchmark::State& state)
{
    double ratio = 0;
    for (auto _ : state) {
        std::size_t before = heapInUse();
        ProjectRef plan = testing::generatePlan({static_cast<std::size_t>(state.range(0)), 11});
        std::size_t one = heapInUse() - before;
        std::vector<ProjectRef> history{plan};
        testing::SplitMix rng(3);
        for (int step = 0; step < 100; ++step) {
            Project next = *history.back();
            std::size_t row = rng.below(next.tasks.size());
            ProjectTask t = next.tasks[row];
            t.name = "Renamed task number " + std::to_string(step);
            next.tasks = next.tasks.set(row, makeTask(std::move(t)));
            history.push_back(makeProject(std::move(next)));
        }
        ratio = static_cast<double>(heapInUse() - before) / static_cast<double>(one);
        benchmark::DoNotOptimize(history.data());
    }
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_UndoHistoryMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
