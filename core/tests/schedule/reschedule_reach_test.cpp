// A reschedule that reads only the records an edit replaced must answer the
// very plan a reschedule of the whole plan answers: the same values, the same
// records kept, the same summary. Each check runs the whole-plan reschedule
// on a thread of its own, whose working memory is apart from the one the
// edits keep between steps.

#include "edit/edit_operations.h"
#include "schedule/reschedule.h"
#include "support/edit_test_support.h"
#include "support/plan_generator.h"
#include "support/random_edits.h"
#include "support/result_checks.h"
#include "support/sample_plans.h"
#include "support/xml_test_support.h"
#include "xml/project_xml_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace vx {
namespace {

Day const kToday = *dayFromCivil(2024, 1, 8);

RescheduleResult wholePlanApart(ProjectRef const& plan)
{
    return std::async(std::launch::async, [&] { return rescheduleProject(plan, kToday); }).get();
}

// The same answer in every respect an editor or a saved file can tell.
void expectSameAnswer(ProjectRef const& edited, RescheduleResult const& got, RescheduleResult const& want)
{
    ASSERT_EQ(got.summary.cyclic, want.summary.cyclic);
    EXPECT_EQ(got.summary.projectStart, want.summary.projectStart);
    EXPECT_EQ(got.summary.projectFinish, want.summary.projectFinish);
    EXPECT_EQ(got.summary.warnings, want.summary.warnings);
    EXPECT_EQ(got.summary.constraintViolations, want.summary.constraintViolations);
    EXPECT_EQ(got.summary.deadlineMisses, want.summary.deadlineMisses);
    EXPECT_EQ(got.summary.criticalCount, want.summary.criticalCount);
    ASSERT_EQ(got.project == edited, want.project == edited);
    ASSERT_TRUE(*got.project == *want.project);
    // A row the whole reschedule leaves alone keeps its record here too, so
    // undo steps share the same records.
    for (std::size_t row = 0; row < edited->tasks.size(); ++row) {
        bool const kept = want.project->tasks.ref(row) == edited->tasks.ref(row);
        ASSERT_EQ(got.project->tasks.ref(row) == edited->tasks.ref(row), kept) << "row " << row;
    }
}

struct Walk {
    std::size_t steps = 0;
    std::size_t readChanged = 0;  // steps that read only the changed records
};

// Edits `plan` `steps` times, each edit rescheduled both ways; every few steps
// the edit is one the kept state cannot follow (a link, an indent, an insert,
// the plan's start), which must read the whole plan.
Walk walkEdits(ProjectRef plan, std::uint64_t seed, std::size_t steps)
{
    testing::SplitMix rng(seed);
    Walk walk;
    plan = rescheduleProject(plan, kToday, RescheduleReach::changedRecords).project;
    for (std::size_t step = 0; step < steps; ++step) {
        EditOperation const op = test::randomEdit(*plan, rng, kToday);
        EditResult edit = test::tryEdit(plan, op);
        if (!edit.ok()) continue;
        ProjectRef edited = edit->project;
        if (rng.chance(8)) {
            // A change of the outline, the links or the plan's own dates.
            ProjectTask const& some = edited->tasks[rng.below(edited->tasks.size())];
            std::string const uid(some.uid.view());
            EditOperation const apart[] = {
                {IndentEdit {uid}},
                {InsertEdit {uid, Placement::after, std::string("New")}},
                {SetPredecessorsEdit {uid, {}}},
            };
            EditResult shaped = test::tryEdit(edited, apart[rng.below(std::size(apart))]);
            if (shaped.ok()) edited = shaped->project;
        }
        RescheduleResult got = rescheduleProject(edited, kToday, RescheduleReach::changedRecords);
        RescheduleResult want = wholePlanApart(edited);
        expectSameAnswer(edited, got, want);
        if (::testing::Test::HasFatalFailure()) return walk;
        ++walk.steps;
        if (got.reached == RescheduleReach::changedRecords) ++walk.readChanged;
        plan = got.project;
    }
    return walk;
}

TEST(RescheduleReach, ChangedRecordsAnswerTheWholePlansScheduleOnGeneratedPlans)
{
    struct Case {
        testing::PlanShape shape;
        std::size_t steps;
    };
    Case const cases[] = {
        {{300, 1, 20, 3}, 120},
        {{800, 2, 60, 4}, 120},
        {{1500, 3, 200, 5}, 80},
        {{2000, 4, 0, 2}, 60},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.shape.tasks);
        Walk walk = walkEdits(testing::generatePlan(c.shape), c.shape.seed * 31, c.steps);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_GE(walk.steps, c.steps / 2);
        // Most everyday edits keep the plan's shape: the kept state must serve them.
        EXPECT_GE(walk.readChanged * 10, walk.steps * 6);
    }
}

TEST(RescheduleReach, ChangedRecordsAnswerTheWholePlansScheduleOnFilesOfOtherPrograms)
{
    std::vector<test::SamplePlan> const samples = test::samplePlans();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        walkEdits(samples[i].plan, i + 1, 40);
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_GE(samples.size(), 10u);
}

// What the kept state cannot follow is read whole, and still answers right.
TEST(RescheduleReach, EditsOfThePlansFrameReadTheWholePlan)
{
    // A plan on its dates already: rescheduled again, it is the same value.
    ProjectRef base = testing::generatePlan({600, 9, 40, 4});
    for (int round = 0; round < 10; ++round) {
        ProjectRef next = rescheduleProject(base, kToday).project;
        if (next == base) break;
        base = next;
    }
    ASSERT_EQ(rescheduleProject(base, kToday).project, base);
    struct Case {
        char const* what;
        std::function<ProjectRef(ProjectRef const&)> change;
    };
    auto withPlan = [](ProjectRef const& plan, auto&& f) {
        Project next = *plan;
        f(next);
        return makeProject(std::move(next));
    };
    Case const cases[] = {
        {"day length", [&](ProjectRef const& p) { return withPlan(p, [](Project& n) { n.minutesPerDay = 420; }); }},
        {"calendar",
            [&](ProjectRef const& p) {
                return withPlan(p, [](Project& n) {
                    auto calendar = std::make_shared<ProjectCalendar>(*n.calendar);
                    calendar->workDays = {1, 2, 3, 4};
                    n.calendar = std::move(calendar);
                });
            }},
        {"outline level",
            [&](ProjectRef const& p) {
                std::size_t const row = p->tasks.size() - 1;
                return withPlan(p, [&](Project& n) {
                    n.tasks = n.tasks.set(row, makeTaskFrom(p->tasks[row], [](ProjectTask& t) { ++t.outlineLevel; }));
                });
            }},
        {"uid",
            [&](ProjectRef const& p) {
                return withPlan(p, [&](Project& n) {
                    n.tasks = n.tasks.set(5, makeTaskFrom(p->tasks[5], [](ProjectTask& t) { t.uid = "99999"; }));
                });
            }},
        {"links",
            [&](ProjectRef const& p) {
                return test::applied(p, {SetPredecessorsEdit {std::string(p->tasks[40].uid.view()), {}}});
            }},
        {"rows",
            [&](ProjectRef const& p) { return test::applied(p, {DeleteEdit {std::string(p->tasks[40].uid.view())}}); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The kept state describes `base` once it has answered it.
        ASSERT_EQ(rescheduleProject(base, kToday, RescheduleReach::changedRecords).project, base);
        ProjectRef const edited = c.change(base);
        RescheduleResult got = rescheduleProject(edited, kToday, RescheduleReach::changedRecords);
        EXPECT_EQ(got.reached, RescheduleReach::wholePlan);
        expectSameAnswer(edited, got, wholePlanApart(edited));
    }
    // Another day, or a plan the last reschedule did not answer, is read whole too.
    ProjectRef const moved = test::applied(base, {SetDurationEdit {std::string(base->tasks[30].uid.view()), 7}});
    ASSERT_EQ(rescheduleProject(base, kToday, RescheduleReach::changedRecords).project, base);
    EXPECT_EQ(
        rescheduleProject(moved, kToday + 1, RescheduleReach::changedRecords).reached, RescheduleReach::wholePlan);
    ASSERT_EQ(rescheduleProject(base, kToday, RescheduleReach::changedRecords).project, base);
    EXPECT_EQ(
        rescheduleProject(moved, kToday, RescheduleReach::changedRecords).reached, RescheduleReach::changedRecords);
}

// Work the page does between two edits: the engine's input built for the
// date drivers leaves the edit's kept state alone; a recheck of the critical
// path takes it, and the next edit reads the whole plan, still rightly.
TEST(RescheduleReach, OtherReadsOfThePlanBetweenEdits)
{
    ProjectRef base = testing::generatePlan({700, 12, 30, 4});
    for (int round = 0; round < 10 && rescheduleProject(base, kToday).project != base; ++round)
        base = rescheduleProject(base, kToday).project;
    ASSERT_EQ(rescheduleProject(base, kToday).project, base);
    std::size_t row = 70;
    while (base->tasks[row].isSummary || base->tasks[row].isMilestone || base->tasks[row].percentComplete > 0) ++row;
    ProjectRef const edited = test::applied(base, {SetDurationEdit {std::string(base->tasks[row].uid.view()), 9}});
    ASSERT_NE(edited, base);
    struct Case {
        char const* what;
        std::function<void()> between;
        RescheduleReach reached;
    };
    Case const cases[] = {
        {"nothing", [] {}, RescheduleReach::changedRecords},
        {"engine input", [&] { (void)buildEngineInput(*base, engineCalendar(*base)); },
            RescheduleReach::changedRecords},
        {"engine input kept by its caller",
            [&] {
                EngineInput kept;
                buildEngineInput(*base, engineCalendar(*base), kept);
            },
            RescheduleReach::changedRecords},
        {"critical path recheck", [&] { (void)recheckCriticalPath(base, kToday); }, RescheduleReach::wholePlan},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(rescheduleProject(base, kToday, RescheduleReach::changedRecords).project, base);
        c.between();
        RescheduleResult got = rescheduleProject(edited, kToday, RescheduleReach::changedRecords);
        EXPECT_EQ(got.reached, c.reached);
        expectSameAnswer(edited, got, wholePlanApart(edited));
    }
}

}  // namespace
}  // namespace vx
