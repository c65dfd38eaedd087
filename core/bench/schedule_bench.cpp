// Speed and size of the schedule core on generated plans (see
// tests/support/plan_generator.h; the argument is the plan's task count):
// rescheduling, the critical-path recheck, the chart model, day arithmetic,
// and the memory a plan and its undo history hold. A result is released
// inside the timed part, as the editor frees the model and, later, the plan
// an edit replaces; BM_RescheduleBeforeRelease times the step alone.

#include "cache_eviction.h"
#include "heap_bytes.h"
#include "model/plan_snapshot.h"
#include "schedule/calendar.h"
#include "schedule/reschedule.h"
#include "support/plan_generator.h"
#include "timing.h"
#include "view/chart_model.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace vx;

Day const kToday = *dayFromCivil(2024, 1, 8);

using bench::Release;
using bench::timeMaking;

void BM_Reschedule(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    timeMaking(state, [&] { return rescheduleProject(plan, kToday); });
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_Reschedule)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reschedule with its result kept until the timing has stopped: what the
// step costs apart from freeing what it made.
void BM_RescheduleBeforeRelease(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    timeMaking(
        state, [&] { return rescheduleProject(plan, kToday); }, Release::untimed);
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_RescheduleBeforeRelease)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same from empty caches at both sizes: how the cost grows with the plan,
// apart from the 10k plan's staying in cache between warm runs.
void BM_RescheduleFromMemory(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    bench::timeFromMemory(state, [&] { return rescheduleProject(plan, kToday); });
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_RescheduleFromMemory)->Arg(10000)->Iterations(bench::iterations(40))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescheduleFromMemory)->Arg(100000)->Iterations(bench::iterations(10))->Unit(benchmark::kMillisecond);

// A plan that is already scheduled: nothing moves, the same value comes back.
void BM_RescheduleSettled(benchmark::State& state)
{
    ProjectRef plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    for (int i = 0; i < 3; ++i) plan = rescheduleProject(plan, kToday).project;
    timeMaking(state, [&] { return rescheduleProject(plan, kToday); });
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_RescheduleSettled)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A settled plan edited (one leaf's hours, by turns two values) and
// rescheduled, each edit from the plan the one before answered: read whole,
// or only the records the edit replaced, as the edit session asks.
void BM_RescheduleEdited(benchmark::State& state)
{
    auto const reach = static_cast<RescheduleReach>(state.range(1));
    ProjectRef plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    for (int i = 0; i < 3; ++i) plan = rescheduleProject(plan, kToday).project;
    std::size_t row = plan->tasks.size() / 3;
    while (plan->tasks[row].isSummary) ++row;
    std::size_t turn = 0;
    for (auto _ : state) {
        double const hours = turn++ % 2 == 0 ? 400 : 8;
        Project edited = *plan;
        edited.tasks =
            edited.tasks.set(row, makeTaskFrom(plan->tasks[row], [&](ProjectTask& t) { t.estimatedHours = hours; }));
        plan = rescheduleProject(makeProject(std::move(edited)), kToday, reach).project;
        benchmark::DoNotOptimize(plan);
    }
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_RescheduleEdited)
    ->Args({10000, static_cast<int>(RescheduleReach::wholePlan)})
    ->Args({10000, static_cast<int>(RescheduleReach::changedRecords)})
    ->Args({100000, static_cast<int>(RescheduleReach::changedRecords)})
    ->Unit(benchmark::kMillisecond);

// The first reschedule of a plan, run alone in a fresh process: memory never
// touched before and no uid index yet.
void BM_RescheduleCold(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    timeMaking(state, [&] { return rescheduleProject(plan, kToday); });
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_RescheduleCold)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecheckCriticalPath(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    timeMaking(state, [&] { return recheckCriticalPath(plan, kToday); });
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_RecheckCriticalPath)->Arg(100000)->Unit(benchmark::kMillisecond);

// The page's recheck of a plan just adopted from a snapshot, which nothing
// else holds: its records take their flags where they lie. Its release is
// timed, as the copies' release is above: each frees one record per task.
void BM_RecheckCriticalPathInPlace(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    std::string snapshot;
    writePlanSnapshot(*plan, snapshot);
    ProjectRef adopted;
    timeMaking(
        state, [&] { return recheckCriticalPathInPlace(std::move(adopted), kToday); }, Release::timed,
        [&] { adopted = readPlanSnapshot(snapshot).value(); });
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_RecheckCriticalPathInPlace)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ChartModel(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    timeMaking(state, [&] { return buildChartModel(*plan); });
    bench::countTasks(state, *plan);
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

using bench::heapBytesInUse;

// The heap a plan holds once built (counter MB). Run alone in a fresh process:
// task records come from a pool that keeps freed blocks, which an earlier
// benchmark would have filled.
void BM_ProjectMemory(benchmark::State& state)
{
    double mb = 0;
    for (auto _ : state) {
        std::size_t before = heapBytesInUse();
        ProjectRef plan = testing::generatePlan({static_cast<std::size_t>(state.range(0)), 9});
        mb = static_cast<double>(heapBytesInUse() - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(plan.get());
        bench::countTasks(state, *plan);
    }
    state.counters["MB"] = mb;
}
BENCHMARK(BM_ProjectMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// An undo history of 100 renames of a 10k-task plan, as a multiple of the
// plan's own size (counter ratio). Run alone in a fresh process, as above.
void BM_UndoHistoryMemory(benchmark::State& state)
{
    double ratio = 0;
    for (auto _ : state) {
        std::size_t before = heapBytesInUse();
        ProjectRef plan = testing::generatePlan({static_cast<std::size_t>(state.range(0)), 11});
        std::size_t one = heapBytesInUse() - before;
        std::vector<ProjectRef> history {plan};
        testing::SplitMix rng(3);
        for (int step = 0; step < 100; ++step) {
            Project next = *history.back();
            std::size_t row = rng.below(next.tasks.size());
            ProjectTask t = next.tasks[row];
            t.name = "Renamed task number " + std::to_string(step);
            next.tasks = next.tasks.set(row, makeTask(std::move(t)));
            history.push_back(makeProject(std::move(next)));
        }
        ratio = static_cast<double>(heapBytesInUse() - before) / static_cast<double>(one);
        benchmark::DoNotOptimize(history.data());
        bench::countTasks(state, *plan);
    }
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_UndoHistoryMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The engine alone on a plan's compact input, with its result reused: what a
// reschedule spends in the passes, apart from reading and writing records.
void BM_EngineOnly(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    EngineInput input = buildEngineInput(*plan, engineCalendar(*plan));
    ScheduleResult result;
    for (auto _ : state) {
        computeEngineSchedule(input, kToday, result);
        benchmark::DoNotOptimize(result.tasks.data());
    }
}
BENCHMARK(BM_EngineOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
