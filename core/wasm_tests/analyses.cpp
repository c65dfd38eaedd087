// The analyses under WebAssembly, as the page runs them: the texts' number
// forms, the date drivers, the quality check on a sound chain and the
// comparison of two versions, then all three on a generated 10k-task plan
// without a trap. Exits non-zero on the first failed check.

#include "analysis/date_drivers.h"
#include "analysis/quality_check.h"
#include "analysis/quality_texts.h"
#include "analysis/version_compare.h"
#include "support/plain_checks.h"
#include "support/plan_generator.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using vx::test::check;

// Builds one working day from 08:00 to 17:00 on `day`, written YYYY-MM-DD. The baseline is copied
// from the same dates, so a task starts out level with its plan until a caller overwrites a field.
vx::ProjectTask task(std::string const& uid, std::string const& day)
{
    vx::ProjectTask t;
    t.uid = uid;
    t.id = uid;
    t.name = "Task " + uid;
    t.start = day + "T08:00:00";
    t.finish = day + "T17:00:00";
    t.estimatedHours = 8;
    t.baselineStart = t.start;
    t.baselineFinish = t.finish;
    return t;
}

// A done week, then twenty one-day tasks in a chain from Monday 2024-03-11,
// each baselined and assigned; task `moved` saved two working days late.
vx::Project chain(int moved)
{
    using namespace vx;
    Project p;
    p.startDate = "2024-03-04T08:00:00";
    p.statusDate = "2024-03-08T08:00:00";
    ProjectResource crew;
    crew.uid = "1";
    crew.name = "Crew";
    p.resources = {crew};
    // Kept in a local for the whole function, because the loop passes only the bare pointer to
    // addWorkingDays.
    CalendarRef const week = defaultEngineCalendar(480);
    ProjectTask done = task("T0", "2024-03-04");
    // T0 stretches over Monday to Friday. Start, finish, baseline and actual dates all agree, so
    // the done week shows no slip; the finish must be set before actualFinish copies it below.
    done.finish = done.baselineFinish = "2024-03-08T17:00:00";
    done.estimatedHours = 40;
    done.percentComplete = 100;
    done.actualStart = done.start;
    done.actualFinish = done.finish;
    std::vector<TaskRef> refs {makeTask(done)};
    std::vector<Assignment> assignments;
    for (int i = 1; i <= 20; ++i) {
        std::string const uid = "T" + std::to_string(i);
        // The offset counts working days from Monday 11 March, so T1 gets 0 and T6 gets 5, which
        // is Monday 18 March. With `moved` at 20, T20 gets 21 instead of 19 and lands on Tuesday 9
        // April rather than Friday 5 April. A `moved` of 0 matches no task, since i starts at 1.
        Day const day = addWorkingDays(*dayFromCivil(2024, 3, 11), i - 1 + (i == moved ? 2 : 0), week.get());
        ProjectTask t = task(uid, dayKey(day));
        // T1 links back to the done T0, so the whole plan is one unbroken chain.
        t.predecessorLinks = {PredecessorLink {Text("T" + std::to_string(i - 1)), LinkType::FS, 0, 0}};
        refs.push_back(makeTask(t));
        // Refers to the crew by its resource uid. T0 gets no assignment, being complete already.
        assignments.push_back({uid, "1", 100});
    }
    p.tasks = renumberTasks(TaskList(std::move(refs)));
    p.assignments = std::move(assignments);
    return p;
}

// Reads the steady clock, so a change of the system time cannot distort a measurement; fractions
// of a millisecond are kept.
double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main()
{
    using namespace vx;
    // A negative lag is worded as a lead and loses its sign: -1.5 reads as 1.5.
    QualityItem const lead {"7", "Pour", "lag", -1.5, "Design"};
    check(qualityItemDetail(lead) == "Lead of 1.5 working days after Design", "lag in its shortest form");
    QualityCheck logic;
    logic.key = "logic";
    logic.status = CheckStatus::Fail;
    logic.threshold = {"max", 5};
    // Set by hand to agree with the counts below: 1 of 8 is 12.5%. The sentence prints all three
    // numbers, so they must be changed together.
    logic.metric = 12.5;
    logic.flagged = 1;
    logic.denominator = 8;
    check(checkResultSentence(logic) == "1 of 8 (12.5%); at most 5% allowed.", "result sentence");
    check(reportDateLabel("2025-01-05") == "Jan 5, 2025", "report date");

    Project const sound = chain(0);
    QualityReport const report = checkScheduleQuality(sound, {}, *dayFromCivil(2024, 3, 8));
    check(report.summary.passed == 14, "a sound chain passes every check");
    check(report.verdict.code == "sound", "verdict sound");
    // Picks the check by its position in the report, so this index has to follow any change in the
    // order of the checks.
    check(report.checks[11].metric == 600.0, "critical path test moves the finish 600 days");

    // Only the last task moves. Nothing follows it, so its two days reach the project finish and
    // no other task changes.
    Project const later = chain(20);
    DateDrivers const drivers = analyzeDateDrivers(later);
    DateDrive const* last = drivers.driveOf("T20");
    // The pointer is tested first, so a missing drive fails the check instead of trapping.
    check(last && last->reason == DriveReason::later && last->gapDays == 2, "saved two days after its link allows");

    // The earlier version goes first; the differences below are positive because `later` is the
    // second argument.
    ComparisonResult const r = compareVersions(sound, later);
    check(r.tasks.size() == 1 && r.count(ChangeCategory::datesMoved) == 1, "one task moved");
    // From Friday 5 April to Tuesday 9 April is four calendar days, of which the weekend takes
    // two.
    check(r.finish.workingDays == 2 && r.finish.calendarDays == 4, "finish two working days later");
    // The size is tested again because a failed check above does not stop the run, and tasks[0]
    // must not be read from an empty list.
    check(r.tasks.size() == 1 && r.tasks[0].savedDatesDisagree.size() == 1, "its saved dates disagree with its links");

    ProjectRef const big = testing::generatePlan({10000, 1});
    analyzeDateDrivers(*big);  // the first run grows the memory
    auto t0 = std::chrono::steady_clock::now();
    DateDrivers const bigDrivers = analyzeDateDrivers(*big);
    double const driversMs = msSince(t0);
    t0 = std::chrono::steady_clock::now();
    QualityReport const bigReport = checkScheduleQuality(*big, {}, *dayFromCivil(2024, 3, 4));
    double const qualityMs = msSince(t0);
    t0 = std::chrono::steady_clock::now();
    // The same plan stands on both sides, so any task reported as changed would come from the
    // comparison itself.
    ComparisonResult const same = compareVersions(*big, *big);
    double const compareMs = msSince(t0);
    std::size_t const bigLeaves = testing::leafCount(*big);
    check(big->tasks.size() == 10000 && bigLeaves > 8000, "a plan of 10,000 tasks, most of them leaves");
    check(bigDrivers.drives.size() == bigLeaves, "a drive per leaf");
    check(bigReport.checks.size() == 14 && bigReport.activityCount == static_cast<std::int64_t>(bigLeaves),
        "the check reads every leaf");
    check(same.tasks.empty() && same.matching.matchRate == 1, "a plan compared with itself");
    // The times are only printed; no check depends on them, so a slow machine cannot fail the run.
    std::printf(
        "10k plan: drivers %.1f ms, quality %.1f ms, self-comparison %.1f ms\n", driversMs, qualityMs, compareMs);

    if (vx::test::checkFailures() == 0) std::printf("analyses: all checks passed\n");
    return vx::test::exitCode();
}
