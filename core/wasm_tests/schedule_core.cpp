// The schedule core compiled to WebAssembly, run under node. Without
// arguments it checks that generated plans reschedule soundly and that a
// small plan gets its hand-checked dates, as natively; with --bench it times
// the reschedule of a 100,000-task plan, the release of its result included,
// and the critical recheck of the plan just adopted, and prints `name: value`
// lines for make bench (--bench --smoke: one warm run instead of nine).

#include "model/plan_snapshot.h"
#include "schedule/reschedule.h"
#include "support/plain_checks.h"
#include "support/plan_generator.h"
#include "support/schedule_checks.h"
#include "view/chart_model.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vx;

Day const kToday = *dayFromCivil(2024, 1, 8);
using vx::test::check;

void checkGeneratedPlans()
{
    for (std::uint64_t seed : {1, 2}) {
        ProjectRef plan = testing::generatePlan({3000, seed});
        RescheduleResult r = rescheduleProject(plan, kToday);
        check(!r.summary.cyclic, "a generated plan has no cycle");
        check(testing::scheduleProblems(*r.project).empty(), "a rescheduled plan honours its links");
        ProjectRef settled = rescheduleProject(rescheduleProject(r.project, kToday).project, kToday).project;
        check(rescheduleProject(settled, kToday).project == settled, "a settled plan comes back as the same value");
        ChartModelRef model = buildChartModel(*settled);
        check(model->tasks.size() == settled->tasks.size(), "the chart has a row per task");
    }
}

void checkSmallPlan()
{
    // A 2-day task, then a 1-day task two working days after it, over a weekend.
    Project p;
    p.startDate = "2024-03-07T08:00:00";  // a Thursday
    ProjectTask a, b;
    a.uid = "1";
    a.estimatedHours = 16;
    b.uid = "2";
    b.estimatedHours = 8;
    b.predecessorLinks = {{"1", LinkType::FS, 2, 960}};
    p.tasks = TaskList({makeTask(a), makeTask(b)});
    RescheduleResult r = rescheduleProject(makeProject(p), kToday);
    check(r.project->tasks[0].finish.text() == "2024-03-08T17:00:00", "the first task ends on Friday");
    check(r.project->tasks[1].start.text() == "2024-03-13T08:00:00", "the second starts on Wednesday");
    check(r.summary.projectFinish == "2024-03-13", "the plan ends on Wednesday");
    check(addWorkingDays(*dayFromCivil(2024, 3, 8), 1'000'000'000, engineCalendar(p).get()) == kLastDay,
        "a huge step stops at the last day");
}

double millisSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::size_t volatile rescheduledTasks = 0;

// One reschedule, its result released before the clock stops.
double timedReschedule(ProjectRef const& plan)
{
    auto const t0 = std::chrono::steady_clock::now();
    {
        RescheduleResult r = rescheduleProject(plan, kToday);
        rescheduledTasks = r.project->tasks.size();
    }
    return millisSince(t0);
}

// One critical recheck of a plan adopted from `snapshot` just before the
// clock starts, as the page opens a file; the plans stay until it stops.
template <class Recheck>
double timedRecheck(std::string const& snapshot, Recheck&& recheck)
{
    ProjectRef adopted = readPlanSnapshot(snapshot).value();
    auto const t0 = std::chrono::steady_clock::now();
    CriticalRecheck const r = recheck(std::move(adopted));
    double const ms = millisSince(t0);
    rescheduledTasks = r.project->tasks.size();
    return ms;
}

double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

int bench(int warmRuns)
{
    ProjectRef plan = testing::generatePlan({100000, 1});
    if (plan->tasks.size() != 100000) {
        std::fprintf(stderr, "bench: the 100k plan holds %zu tasks\n", plan->tasks.size());
        return 1;
    }
    double const firstMs = timedReschedule(plan);
    std::vector<double> runs;
    for (int i = 0; i < warmRuns; ++i) runs.push_back(timedReschedule(plan));
    std::printf("reschedule_100k_wasm_ms: %.1f\n", median(runs));
    std::printf("reschedule_100k_wasm_first_ms: %.1f\n", firstMs);

    std::string snapshot;
    writePlanSnapshot(*plan, snapshot);
    std::vector<double> copied, inPlace;
    for (int i = 0; i < warmRuns; ++i) {
        copied.push_back(timedRecheck(snapshot, [](ProjectRef p) { return recheckCriticalPath(p, kToday); }));
        inPlace.push_back(
            timedRecheck(snapshot, [](ProjectRef p) { return recheckCriticalPathInPlace(std::move(p), kToday); }));
    }
    std::printf("recheck_100k_wasm_ms: %.1f\n", median(copied));
    std::printf("recheck_in_place_100k_wasm_ms: %.1f\n", median(inPlace));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bench") == 0) {
        bool const smoke = argc > 2 && std::strcmp(argv[2], "--smoke") == 0;
        return bench(smoke ? 1 : 9);
    }
    checkGeneratedPlans();
    checkSmallPlan();
    if (vx::test::checkFailures() == 0) std::printf("schedule core under WebAssembly: all checks passed\n");
    return vx::test::exitCode();
}
