// Speed of the analyses on generated plans (tests/support/plan_generator.h;
// the argument is the plan's task count): date drivers, the quality check,
// and a comparison of two versions of which half the leaves changed (the
// changed version made from the plan by editing, and a copy of it in a list
// of its own). Each runs warm (repeated on the same plan) and the "Cold"
// variants run once in a fresh process, on memory never touched before. The
// release of each report is timed: the editor frees the one it replaces.

#include "analysis/date_drivers.h"
#include "analysis/quality_check.h"
#include "analysis/version_compare.h"
#include "cache_eviction.h"
#include "support/plan_generator.h"
#include "timing.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace vx;

Day const kToday = *dayFromCivil(2024, 3, 4);

// The same plan with every other leaf changed: moved a working day, longer,
// renamed or re-linked in turn, so every kind of field change appears.
ProjectRef const& changedVersionOf(std::size_t tasks)
{
    static std::map<std::size_t, ProjectRef> versions;
    auto& v = versions[tasks];
    if (v) return v;
    ProjectRef const& base = testing::sharedPlan(tasks);
    CalendarRef const calendar = engineCalendar(*base);
    TaskList::Editor editor(base->tasks);
    std::size_t leaf = 0;
    for (std::size_t row = 0; row < base->tasks.size(); ++row) {
        if (hasSubtasks(base->tasks, row)) continue;
        if (leaf++ % 2) continue;
        ProjectTask t = base->tasks[row];
        switch (leaf % 4) {
        case 1:
            if (auto s = t.start.day())
                t.start = withDate(t.start, addWorkingDays(*s, 1, calendar.get()), kDefaultStartTime);
            if (auto f = t.finish.day())
                t.finish = withDate(t.finish, addWorkingDays(*f, 1, calendar.get()), kDefaultFinishTime);
            break;
        case 2: t.estimatedHours = t.estimatedHours.value_or(0) + 8; break;
        case 3: t.name = t.name.str() + " (revised)"; break;
        default:
            if (!t.predecessorLinks.empty())
                t.predecessorLinks = t.predecessorLinks.with(0, [&] {
                    PredecessorLink l = t.predecessorLinks[0];
                    l.lagMinutes = l.lagMinutes.value_or(0) + 480;
                    return l;
                }());
            t.percentComplete = 25;
        }
        editor.set(row, makeTask(std::move(t)));
    }
    Project p = *base;
    p.tasks = editor.finish();
    v = makeProject(std::move(p));
    return v;
}

// The same changed version in a task list of its own, which does not know
// that its rows keep the uids of the plan's: every row is matched by looking
// its uid up, as for a version read from another file.
ProjectRef const& copiedVersionOf(std::size_t tasks)
{
    static std::map<std::size_t, ProjectRef> copies;
    auto& c = copies[tasks];
    if (c) return c;
    Project p = *changedVersionOf(tasks);
    p.tasks = TaskList(p.tasks.refs());
    c = makeProject(std::move(p));
    return c;
}

void BM_Drivers(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        DateDrivers d = analyzeDateDrivers(*plan);
        benchmark::DoNotOptimize(d.drives.size());
    }
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_Drivers)->Name("Analyses/Drivers")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Quality(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        QualityReport r = checkScheduleQuality(*plan, {}, kToday);
        benchmark::DoNotOptimize(r.summary.failed);
    }
    bench::countTasks(state, *plan);
}
BENCHMARK(BM_Quality)->Name("Analyses/Quality")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Compare(benchmark::State& state)
{
    auto const tasks = static_cast<std::size_t>(state.range(0));
    ProjectRef const& before = testing::sharedPlan(tasks);
    ProjectRef const& after = changedVersionOf(tasks);
    std::size_t changed = 0;
    for (auto _ : state) {
        ComparisonResult r = compareVersions(*before, *after);
        changed = r.tasks.size();
        benchmark::DoNotOptimize(changed);
    }
    state.counters["changed"] = static_cast<double>(changed);
    bench::countTasks(state, *before);
}
BENCHMARK(BM_Compare)->Name("Analyses/Compare")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CompareCopy(benchmark::State& state)
{
    auto const tasks = static_cast<std::size_t>(state.range(0));
    ProjectRef const& before = testing::sharedPlan(tasks);
    ProjectRef const& after = copiedVersionOf(tasks);
    for (auto _ : state) {
        ComparisonResult r = compareVersions(*before, *after);
        benchmark::DoNotOptimize(r.tasks.size());
    }
    bench::countTasks(state, *before);
}
BENCHMARK(BM_CompareCopy)->Name("Analyses/CompareCopy")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same from empty caches at both sizes (see cache_eviction.h): how the
// cost grows with the plan, apart from the 10k plan's staying in cache
// between warm runs.
void BM_DriversFromMemory(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    bench::timeFromMemory(state, [&] { return analyzeDateDrivers(*plan); });
    bench::countTasks(state, *plan);
}
void BM_QualityFromMemory(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    bench::timeFromMemory(state, [&] { return checkScheduleQuality(*plan, {}, kToday); });
    bench::countTasks(state, *plan);
}
void BM_CompareFromMemory(benchmark::State& state)
{
    auto const tasks = static_cast<std::size_t>(state.range(0));
    ProjectRef const& before = testing::sharedPlan(tasks);
    ProjectRef const& after = changedVersionOf(tasks);
    bench::timeFromMemory(state, [&] { return compareVersions(*before, *after); });
    bench::countTasks(state, *before);
}
BENCHMARK(BM_DriversFromMemory)
    ->Name("Analyses/DriversFromMemory")
    ->Arg(10000)
    ->Iterations(bench::iterations(40))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriversFromMemory)
    ->Name("Analyses/DriversFromMemory")
    ->Arg(100000)
    ->Iterations(bench::iterations(10))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QualityFromMemory)
    ->Name("Analyses/QualityFromMemory")
    ->Arg(10000)
    ->Iterations(bench::iterations(40))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QualityFromMemory)
    ->Name("Analyses/QualityFromMemory")
    ->Arg(100000)
    ->Iterations(bench::iterations(10))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareFromMemory)
    ->Name("Analyses/CompareFromMemory")
    ->Arg(10000)
    ->Iterations(bench::iterations(40))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareFromMemory)
    ->Name("Analyses/CompareFromMemory")
    ->Arg(100000)
    ->Iterations(bench::iterations(10))
    ->Unit(benchmark::kMillisecond);

// One run each, first thing in the process (the script gives each its own).
BENCHMARK(BM_Quality)->Name("Analyses/QualityCold")->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compare)->Name("Analyses/CompareCold")->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
