#include "schedule/reschedule.h"
#include "support/plan_generator.h"
#include "support/schedule_input.h"

#include <gtest/gtest.h>

#include <functional>

namespace vx {
namespace {

Day D(char const* ymd)
{
    return *parseLocalDate(ymd);
}

Day const kToday = D("2024-03-04");

// Builds plans row by row.
struct PlanBuilder {
    Project p;
    std::vector<TaskRef> rows;
    PlanBuilder() { p.startDate = "2024-03-04T08:00:00"; }
    ProjectTask& task(char const* uid, int level = 1, std::optional<double> hours = 8.0)
    {
        ProjectTask t;
        t.uid = uid;
        t.id = uid;
        t.name = std::string("Task ") + uid;
        t.outlineLevel = level;
        t.estimatedHours = hours;
        pending.push_back(t);
        return pending.back();
    }
    // A leaf task written with these times.
    ProjectTask& timed(char const* uid, std::optional<double> hours, char const* start, char const* finish)
    {
        ProjectTask& t = task(uid, 1, hours);
        t.start = start;
        t.finish = finish;
        return t;
    }
    void link(char const* from, char const* to, LinkType type = LinkType::FS, double lagDays = 0,
        std::optional<std::int64_t> lagMinutes = std::nullopt)
    {
        for (auto& t : pending)
            if (t.uid == to) t.predecessorLinks = t.predecessorLinks.pushed({from, type, lagDays, lagMinutes});
    }
    ProjectRef build()
    {
        std::vector<TaskRef> refs;
        for (auto& t : pending) refs.push_back(makeTask(t));
        p.tasks = renumberTasks(TaskList(std::move(refs)));
        return makeProject(p);
    }
    std::vector<ProjectTask> pending;
};

ProjectTask const& byUid(Project const& p, char const* uid)
{
    return p.tasks[static_cast<std::size_t>(taskIndex(p.tasks, uid))];
}

// A task's start and finish as texts.
std::pair<std::string, std::string> spanOf(Project const& p, char const* uid)
{
    ProjectTask const& t = byUid(p, uid);
    return {t.start.text(), t.finish.text()};
}

using Span = std::pair<std::string, std::string>;

std::vector<std::string> predsOf(ScheduleInput const& input, char const* id)
{
    std::vector<std::string> out;
    for (auto const& t : input.tasks)
        if (t.id == id)
            for (auto const& l : t.predecessors)
                out.push_back(l.predecessorId.str() + linkTypeCode(l.type) + std::to_string(l.lag) + "/" +
                    std::to_string(static_cast<long long>(l.lagMinutes.value_or(-1))));
    return out;
}

TEST(BuildScheduleInput, SummaryLinksBindEveryLeaf)
{
    PlanBuilder b;
    b.task("A", 1);
    b.task("A1", 2);
    b.task("A2", 2);
    b.task("B", 1);
    b.task("B1", 2);
    b.task("B2", 2);
    b.link("A", "B");
    ProjectRef p = b.build();
    ScheduleInput input = buildScheduleInput(*p, engineCalendar(*p));
    ASSERT_EQ(input.tasks.size(), 4u);  // summaries never reach the engine
    EXPECT_EQ(predsOf(input, "B1"), (std::vector<std::string> {"A1FS0/0", "A2FS0/0"}));
    EXPECT_EQ(predsOf(input, "B2"), (std::vector<std::string> {"A1FS0/0", "A2FS0/0"}));
    EXPECT_TRUE(predsOf(input, "A1").empty());
}

TEST(BuildScheduleInput, FirstOfTwoEqualLinksWinsAndLagsConvert)
{
    PlanBuilder b;
    b.task("S", 1);
    b.task("S1", 2);
    b.task("T", 1);
    b.link("S1", "T", LinkType::FS, 0.5);  // 240 minutes from days
    b.link("S", "T", LinkType::FS, 3);  // the same leaf pair and type: dropped
    b.link("S1", "T", LinkType::SS, 2, 600);  // minutes win over days
    b.link("ghost", "T");  // no such task: binds nothing
    b.link("S1", "S1");  // a task never links to itself
    ProjectRef p = b.build();
    ScheduleInput input = buildScheduleInput(*p, engineCalendar(*p));
    EXPECT_EQ(predsOf(input, "T"), (std::vector<std::string> {"S1FS1/240", "S1SS2/600"}));
    EXPECT_TRUE(predsOf(input, "S1").empty());
}

// Links find their tasks by the exact uid text, whatever its form: numbers
// written differently are different uids, the first of two equal uids wins,
// and large or non-numeric uids are found as well as small ones.
TEST(BuildScheduleInput, LinksFindTheirTasksByExactUid)
{
    PlanBuilder b;
    for (char const* uid : {"7", "007", "x1", "4000000000", "2000", "12", "12", "0"}) b.task(uid);
    b.task("T");
    for (char const* from : {"7", "007", "x1", "4000000000", "2000", "12", "0", "07", "8", "+7"}) b.link(from, "T");
    ProjectRef p = b.build();
    ScheduleInput input = buildScheduleInput(*p, engineCalendar(*p));
    ASSERT_EQ(input.tasks.size(), 9u);
    std::vector<std::pair<std::string, std::int64_t>> found;
    for (auto const& l : input.tasks[8].predecessors) found.emplace_back(l.predecessorId.str(), l.predecessorIndex);
    using Found = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(found, (Found {{"7", 0}, {"007", 1}, {"x1", 2}, {"4000000000", 3}, {"2000", 4}, {"12", 5}, {"0", 7}}));
}

// The compact input and the one with a list per task schedule alike.
TEST(BuildScheduleInput, CompactFormSchedulesAlike)
{
    ProjectRef p = testing::generatePlan({800, 4});
    CalendarRef cal = engineCalendar(*p);
    EngineInput compact = buildEngineInput(*p, cal);
    ScheduleInput listed = buildScheduleInput(*p, cal);
    ASSERT_EQ(compact.tasks.size(), listed.tasks.size());
    std::size_t links = 0;
    for (auto const& t : listed.tasks) links += t.predecessors.size();
    EXPECT_EQ(compact.links.size(), links);
    EXPECT_GT(links, 0u);
    Day today = *dayFromCivil(2024, 1, 8);
    EXPECT_EQ(computeEngineSchedule(compact, today).tasks, computeSchedule(listed, today).tasks);

    // Built into a kept input, again and again, from plans of other sizes.
    EngineInput kept;
    for (std::size_t tasks : {300u, 800u, 50u}) {
        ProjectRef other = tasks == 800 ? p : testing::generatePlan({tasks, 6});
        CalendarRef otherCal = engineCalendar(*other);
        buildEngineInput(*other, otherCal, kept);
        EngineInput fresh = buildEngineInput(*other, otherCal);
        ASSERT_EQ(kept.tasks.size(), fresh.tasks.size()) << tasks;
        EXPECT_EQ(kept.ids, fresh.ids);
        EXPECT_EQ(kept.links.size(), fresh.links.size());
        EXPECT_EQ(computeEngineSchedule(kept, today).tasks, computeEngineSchedule(fresh, today).tasks);
    }
}

TEST(BuildScheduleInput, ProgressPinsStartsAndNamesTheCalendar)
{
    PlanBuilder b;
    b.p.minutesPerDay = 450;
    auto& started = b.task("started");
    started.percentComplete = 30;
    started.start = "2024-03-06T08:00:00";
    auto& manual = b.task("manual");
    manual.isManual = true;
    manual.start = "2024-03-07";
    auto& done = b.task("done");
    done.percentComplete = 100;
    b.task("todo").start = "2024-03-01";  // lowers the project start
    auto& ms = b.task("ms");
    ms.isMilestone = true;
    ProjectRef p = b.build();
    ScheduleInput input = buildScheduleInput(*p, engineCalendar(*p));
    EXPECT_EQ(input.calendarName, "Mon-Fri, 7.5h");
    EXPECT_EQ(input.projectStart, D("2024-03-01"));
    EXPECT_EQ(input.statusDate, input.projectStart);
    EXPECT_EQ(input.tasks[0].actualStart, D("2024-03-06"));
    EXPECT_EQ(input.tasks[0].status, TaskStatus::IN_PROGRESS);
    EXPECT_EQ(input.tasks[0].originalDurationMinutes, 480);
    EXPECT_EQ(input.tasks[1].actualStart, D("2024-03-07"));
    EXPECT_EQ(input.tasks[1].status, TaskStatus::TODO);
    EXPECT_EQ(input.tasks[2].status, TaskStatus::DONE);
    EXPECT_FALSE(input.tasks[3].actualStart);
    EXPECT_EQ(input.tasks[4].originalDurationMinutes, 0);
}

TEST(Reschedule, WritesDatesKeepingTimesOfDay)
{
    PlanBuilder b;
    auto& a = b.task("a", 1, 16);
    a.start = "2024-03-04T09:00:00";
    a.finish = "2024-03-04T18:00:00";
    auto& c = b.task("c", 1, 8);
    c.start = "2024-03-05T09:00:00";  // the link moves it to 2024-03-06
    b.task("d", 1, 8);  // no times: the defaults
    b.link("a", "c");
    b.link("c", "d");
    ProjectRef p = b.build();
    RescheduleResult r = rescheduleProject(p, kToday);
    EXPECT_EQ(byUid(*r.project, "a").finish.text(), "2024-03-05T18:00:00");
    EXPECT_EQ(byUid(*r.project, "c").start.text(), "2024-03-06T09:00:00");
    EXPECT_EQ(byUid(*r.project, "c").finish.text(), "2024-03-06T17:00:00");
    EXPECT_EQ(byUid(*r.project, "d").start.text(), "2024-03-07T08:00:00");
    EXPECT_EQ(byUid(*r.project, "d").totalSlackMinutes, 0);
    EXPECT_TRUE(byUid(*r.project, "d").isCritical);
    EXPECT_EQ(r.project->endDate.text(), "2024-03-07T17:00:00");
    EXPECT_EQ(r.summary.projectStart, "2024-03-04");
    EXPECT_EQ(r.summary.projectFinish, "2024-03-07");
    EXPECT_EQ(r.summary.criticalCount, 3);
    EXPECT_FALSE(r.summary.cyclic);
}

// A task that lasts nothing (its file said so) is placed as a milestone is:
// it adds no working day to the chain behind it, and keeps lasting nothing.
TEST(Reschedule, ZeroLengthTasksAddNoDay)
{
    PlanBuilder b;
    b.task("a", 1, 8);
    b.timed("z", 0.0, "2024-03-05T08:00:00", "2024-03-05T08:00:00");
    b.task("m", 1, std::nullopt).isMilestone = true;
    b.task("c", 1, 8);
    b.link("a", "z");
    b.link("z", "m");
    b.link("m", "c");
    RescheduleResult r = rescheduleProject(b.build(), kToday);
    EXPECT_EQ(spanOf(*r.project, "z"), Span("2024-03-05T08:00:00", "2024-03-05T08:00:00"));
    ProjectTask const& z = byUid(*r.project, "z");
    EXPECT_EQ(z.estimatedHours, 0.0);
    EXPECT_FALSE(z.isMilestone);
    EXPECT_EQ(byUid(*r.project, "c").start.text(), "2024-03-05T08:00:00");
    EXPECT_EQ(r.summary.projectFinish, "2024-03-05");
    // And so when the critical path is checked on the plan as read.
    EXPECT_EQ(recheckCriticalPath(r.project, kToday).project->tasks[1].totalSlackMinutes, 0);
}

// The engine places tasks on whole working days and the reschedule keeps each
// task's own times of day; where the day it gives cannot carry them in order,
// they become the day's usual times. A task that takes time finishes after
// it starts; one that takes none finishes when it starts.
TEST(Reschedule, NoTaskFinishesBeforeItStarts)
{
    PlanBuilder b;
    b.timed("p", 4, "2024-03-04T08:00:00", "2024-03-04T12:00:00");  // finishes at noon
    // A day from after lunch to noon the next day; a day written from one
    // midnight to the next; a milestone written ending before it starts.
    b.timed("t", 8, "2024-03-04T13:00:00", "2024-03-05T12:00:00");
    b.timed("n", 8, "2024-03-04T00:00:00", "2024-03-04T00:00:00");
    b.timed("m", std::nullopt, "2024-03-04T17:00:00", "2024-03-04T02:30:00").isMilestone = true;
    b.link("p", "t");
    b.link("t", "m");
    RescheduleResult r = rescheduleProject(b.build(), kToday);
    EXPECT_EQ(spanOf(*r.project, "t"), Span("2024-03-05T08:00:00", "2024-03-05T17:00:00"));
    EXPECT_EQ(spanOf(*r.project, "n"), Span("2024-03-04T08:00:00", "2024-03-04T17:00:00"));
    EXPECT_EQ(spanOf(*r.project, "m"), Span("2024-03-06T17:00:00", "2024-03-06T17:00:00"));
    // Times that fit the day stay.
    EXPECT_EQ(spanOf(*r.project, "p"), Span("2024-03-04T08:00:00", "2024-03-04T12:00:00"));
}

TEST(Reschedule, AnUnchangedPlanIsTheSameValue)
{
    PlanBuilder b;
    b.task("S", 1);
    b.task("a", 2, 16);
    b.task("b", 2, 8);
    b.task("c", 1, 80);  // longer than the chain: its dates and slack stay
    b.link("a", "b");
    ProjectRef p = b.build();
    ProjectRef once = rescheduleProject(p, kToday).project;
    ASSERT_NE(once, p);
    EXPECT_EQ(rescheduleProject(once, kToday).project, once);
    EXPECT_EQ(recheckCriticalPath(once, kToday).project, once);

    // Moving one task renews it, its successor and its summary, nothing else.
    Project edited = *once;
    ProjectTask a = byUid(edited, "a");
    a.estimatedHours = 24;
    edited.tasks = edited.tasks.set(1, makeTask(a));
    ProjectRef twice = rescheduleProject(makeProject(edited), kToday).project;
    EXPECT_EQ(twice->tasks.ref(3), once->tasks.ref(3));
    EXPECT_NE(twice->tasks.ref(2), once->tasks.ref(2));
    EXPECT_NE(twice->tasks.ref(0), once->tasks.ref(0));
    EXPECT_EQ(byUid(*twice, "b").start.text(), "2024-03-07T08:00:00");
}

TEST(Reschedule, SummariesRollUp)
{
    struct Case {
        std::optional<double> hours1, hours2;
        double pct1, pct2;
        double expected;
    };
    Case const cases[] = {
        {8, 24, 50, 100, 88},  // (8*50 + 24*100) / 32 = 87.5
        {0, 40, 100, 25, 25},  // 0 hours weigh nothing
    };
    for (auto const& c : cases) {
        PlanBuilder b;
        b.task("S", 1);
        auto& l1 = b.task("l1", 2, c.hours1);
        l1.percentComplete = c.pct1;
        l1.start = "2024-03-04";
        l1.finish = "2024-03-05";
        auto& l2 = b.task("l2", 2, c.hours2);
        l2.percentComplete = c.pct2;
        l2.start = "2024-03-04";
        l2.finish = "2024-03-08";
        ProjectRef p = b.build();
        ProjectRef r = rescheduleProject(p, kToday).project;
        ProjectTask const& s = byUid(*r, "S");
        EXPECT_EQ(s.percentComplete, c.expected);
        EXPECT_EQ(s.start.text(), "2024-03-04T08:00:00");
        EXPECT_EQ(s.finish.text(), "2024-03-08T17:00:00");
        EXPECT_EQ(s.estimatedHours, 40);
    }
    std::vector<ProjectTask const*> none;
    EXPECT_EQ(weightedPercentComplete(none), 0);
    ProjectTask half, full;
    half.percentComplete = 50;
    full.percentComplete = 100;
    EXPECT_EQ(weightedPercentComplete({&half, &full}), 75);  // no hours anywhere: the plain mean
    half.estimatedHours = 0.0;
    EXPECT_EQ(weightedPercentComplete({&half, &full}), 75);
}

TEST(Reschedule, NestedSummariesTakeTheirWholeSubtree)
{
    PlanBuilder b;
    b.task("top", 1);
    b.task("mid", 2);
    b.task("x", 3, 16);
    b.task("y", 2, 8);
    b.task("z", 1, 40);
    b.link("x", "y");
    ProjectRef r = rescheduleProject(b.build(), kToday).project;
    EXPECT_EQ(byUid(*r, "mid").finish.text(), "2024-03-05T17:00:00");
    EXPECT_EQ(byUid(*r, "top").finish.text(), "2024-03-06T17:00:00");
    EXPECT_EQ(byUid(*r, "top").estimatedHours, 24);
    EXPECT_EQ(byUid(*r, "top").totalSlackMinutes, 2 * 480);  // smallest leaf slack
    EXPECT_FALSE(byUid(*r, "top").isCritical);
}

TEST(Reschedule, StartedAndManualLeavesKeepTheirStartAndLength)
{
    // Started (30 %) or manual leaves of unknown hours once shrank to one day
    // and lost their finish, also after a new finish was set by hand.
    struct Case {
        double pct;
        bool manual;
        std::optional<double> hours;
        char const* finish;
    };
    Case const cases[] = {
        {30, false, std::nullopt, "2024-03-08T17:00:00"}, {0, true, std::nullopt, "2024-03-08T17:00:00"},
        {30, false, 8.0, "2024-03-05T17:00:00"},  // known hours: one day from its start
    };
    for (auto const& c : cases) {
        PlanBuilder b;
        b.task("pred", 1, 80);
        auto& t = b.task("t", 1, c.hours);
        t.percentComplete = c.pct;
        t.isManual = c.manual;
        t.start = "2024-03-05T08:00:00";
        t.finish = "2024-03-08T17:00:00";
        b.link("pred", "t");
        ProjectRef r = rescheduleProject(b.build(), kToday).project;
        EXPECT_EQ(byUid(*r, "t").start.text(), "2024-03-05T08:00:00") << c.pct;
        EXPECT_EQ(byUid(*r, "t").finish.text(), c.finish) << c.pct;
    }
}

TEST(Reschedule, ACycleLeavesThePlanAsItWas)
{
    PlanBuilder b;
    b.task("a");
    b.task("b");
    b.link("a", "b");
    b.link("b", "a");
    ProjectRef p = b.build();
    RescheduleResult r = rescheduleProject(p, kToday);
    EXPECT_EQ(r.project, p);
    EXPECT_TRUE(r.summary.cyclic);
    EXPECT_EQ(r.summary.criticalCount, 0);
    EXPECT_EQ(r.summary.warnings.back(), "Circular dependency detected - schedule may be incomplete");
    CriticalRecheck c = recheckCriticalPath(p, kToday);
    EXPECT_TRUE(c.fellBack);
    EXPECT_EQ(c.project, p);
}

TEST(Reschedule, EmptyPlanTakesToday)
{
    Project empty;
    RescheduleResult r = rescheduleProject(makeProject(empty), D("2024-05-01"));
    EXPECT_EQ(r.summary.warnings, std::vector<std::string> {"Project has no tasks"});
    EXPECT_EQ(r.project->startDate.text(), "2024-05-01T08:00:00");
}

// A plan whose file marked the wrong tasks critical and wrote no slack: a
// recheck changes the flags of most of its records.
ProjectRef misflaggedPlan()
{
    PlanBuilder b;
    b.task("S", 1);
    auto& a = b.task("a", 2, 16);
    a.start = "2024-03-04T08:00:00";
    a.finish = "2024-03-05T17:00:00";
    a.isCritical = true;
    auto& c = b.task("c", 2, 8);  // its link would move it to 03-06
    c.start = "2024-03-04T08:00:00";
    c.finish = "2024-03-04T17:00:00";
    c.isCritical = true;
    auto& d = b.task("d", 1, 8);
    d.start = "2024-03-11T08:00:00";
    d.finish = "2024-03-11T17:00:00";
    b.link("a", "c");
    return b.build();
}

TEST(RecheckCriticalPath, NeverMovesADate)
{
    ProjectRef p = misflaggedPlan();
    CriticalRecheck r = recheckCriticalPath(p, kToday);
    EXPECT_FALSE(r.fellBack);
    EXPECT_EQ(r.fileCriticalCount, 2);
    for (std::size_t i = 0; i < p->tasks.size(); ++i) {
        if (!p->tasks[i].start.day()) continue;  // the undated summary takes its leaves' span (below)
        EXPECT_EQ(r.project->tasks[i].start, p->tasks[i].start);
        EXPECT_EQ(r.project->tasks[i].finish, p->tasks[i].finish);
        EXPECT_EQ(r.project->tasks[i].estimatedHours, p->tasks[i].estimatedHours);
    }
    EXPECT_TRUE(byUid(*r.project, "d").isCritical);  // the last to finish
    EXPECT_FALSE(byUid(*r.project, "c").isCritical);
    EXPECT_EQ(byUid(*r.project, "c").totalSlackMinutes, 5 * 480);
    EXPECT_EQ(byUid(*r.project, "S").totalSlackMinutes, 3 * 480);
    EXPECT_EQ(r.criticalCount, 1);
}

std::vector<ProjectTask> valuesOf(TaskList const& tasks)
{
    return {tasks.begin(), tasks.end()};
}

// A plan just read is held by no one but its reader: the recheck writes the
// flags into its own records and answers what a recheck into copies answers.
TEST(RecheckCriticalPathInPlace, WritesAPlanHeldAloneWhereItLies)
{
    ProjectRef const copied = recheckCriticalPath(misflaggedPlan(), kToday).project;
    ProjectRef fresh = misflaggedPlan();
    ASSERT_TRUE(fresh->tasks.heldAlone());
    Project const* const given = fresh.get();
    std::vector<ProjectTask const*> records;
    for (ProjectTask const& t : fresh->tasks) records.push_back(&t);

    CriticalRecheck const r = recheckCriticalPathInPlace(std::move(fresh), kToday);
    EXPECT_EQ(valuesOf(r.project->tasks), valuesOf(copied->tasks));
    EXPECT_EQ(r.criticalCount, 1);
    EXPECT_EQ(r.fileCriticalCount, 2);
    for (std::size_t row = 0; row < records.size(); ++row) EXPECT_EQ(&r.project->tasks[row], records[row]);
    // Whatever knew the plan given by its identity does not take the answer for it.
    EXPECT_NE(r.project.get(), given);
}

// Anything else that holds the plan, its task list or a record of it sees
// none of them change: the recheck then writes copies, as recheckCriticalPath.
TEST(RecheckCriticalPathInPlace, LeavesAPlanHeldElsewhereAsItWas)
{
    struct Case {
        char const* why;
        // Holds a part of the plan, and answers that part's tasks as they are now.
        std::function<std::function<std::vector<ProjectTask>()>(ProjectRef const&)> hold;
    };
    Case const cases[] = {
        {"another hold of the plan", [](ProjectRef const& p) { return [p] { return valuesOf(p->tasks); }; }},
        {"another plan over its task list",
            [](ProjectRef const& p) {
                Project other = *p;
                other.name = "Other";
                ProjectRef kept = makeProject(std::move(other));
                return [kept] { return valuesOf(kept->tasks); };
            }},
        {"a list that shares its records but one",
            [](ProjectRef const& p) {
                TaskList kept = p->tasks.set(0, makeTaskFrom(p->tasks[0], [](ProjectTask& t) { t.name = "New"; }));
                return [kept] { return valuesOf(kept); };
            }},
        {"a hold of one record",
            [](ProjectRef const& p) {
                TaskRef kept = p->tasks.ref(2);
                return [kept] { return std::vector<ProjectTask> {*kept}; };
            }},
    };
    ProjectRef const copied = recheckCriticalPath(misflaggedPlan(), kToday).project;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.why);
        ProjectRef plan = misflaggedPlan();
        auto const seen = c.hold(plan);
        std::vector<ProjectTask> const before = seen();
        CriticalRecheck const r = recheckCriticalPathInPlace(std::move(plan), kToday);
        EXPECT_EQ(seen(), before);
        EXPECT_EQ(valuesOf(r.project->tasks), valuesOf(copied->tasks));
    }
}

// A plan whose flags all hold is answered as it was given.
TEST(RecheckCriticalPathInPlace, AnswersAPlanWhoseFlagsHoldAsItIs)
{
    ProjectRef settled = recheckCriticalPath(misflaggedPlan(), kToday).project;
    Project const* const given = settled.get();
    EXPECT_EQ(recheckCriticalPathInPlace(std::move(settled), kToday).project.get(), given);
}

// Some programs write summaries without dates. The plan as a document opens
// it gives them their leaves' span, so a view lists them (and keeps listing
// the same rows) from the start, not only after the first reschedule.
TEST(RecheckCriticalPath, GivesUndatedSummariesTheirLeavesSpan)
{
    struct Case {
        char const* why;
        char const* start;  // the summary's own, as written
        char const* finish;
        std::optional<double> hours;
        char const* wantStart;
        char const* wantFinish;
        std::optional<double> wantHours;
    };
    Case const cases[] = {
        {"no dates", "", "", std::nullopt, "2024-03-04T08:00:00", "2024-03-12T17:00:00", 56},
        {"only a start", "2024-03-05T08:00:00", "", std::nullopt, "2024-03-04T08:00:00", "2024-03-12T17:00:00", 56},
        {"hours kept", "", "", 10, "2024-03-04T08:00:00", "2024-03-12T17:00:00", 10},
        {"both dates stay", "2024-03-01T09:00:00", "2024-03-20T16:00:00", std::nullopt, "2024-03-01T09:00:00",
            "2024-03-20T16:00:00", std::nullopt},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.why);
        PlanBuilder b;
        {
            auto& top = b.task("S", 1, c.hours);  // set before the next row: rows move as they are added
            top.start = c.start;
            top.finish = c.finish;
        }
        b.task("P", 2);  // an inner summary, undated too
        {
            auto& a = b.task("a", 3, 16);
            a.start = "2024-03-04T08:00:00";
            a.finish = "2024-03-05T17:00:00";
        }
        {
            auto& z = b.task("z", 2, 8);
            z.start = "2024-03-12T08:00:00";
            z.finish = "2024-03-12T17:00:00";
        }
        ProjectRef const p = b.build();
        ProjectRef const rechecked = recheckCriticalPath(p, kToday).project;
        ProjectTask const& s = byUid(*rechecked, "S");
        EXPECT_EQ(s.start.text(), c.wantStart);
        EXPECT_EQ(s.finish.text(), c.wantFinish);
        EXPECT_EQ(s.estimatedHours, c.wantHours);
        EXPECT_EQ(byUid(*rechecked, "P").start.text(), "2024-03-04T08:00:00");
        EXPECT_EQ(byUid(*rechecked, "P").finish.text(), "2024-03-05T17:00:00");
        // The leaves keep their records' dates.
        EXPECT_EQ(byUid(*rechecked, "a").start, byUid(*p, "a").start);
        // A reschedule afterwards moves none of the summaries' days.
        ProjectRef const after = rescheduleProject(rechecked, kToday).project;
        EXPECT_EQ(byUid(*after, "P").finish.day(), byUid(*rechecked, "P").finish.day());
    }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(Reschedule, AbsurdPlansStayBounded)
{
    PlanBuilder b;
    auto cal = std::make_shared<ProjectCalendar>();
    cal->workDays = {7};  // no real weekday: Monday to Friday instead
    // 20,000 one-day exceptions, only the budget's worth taken.
    std::vector<CalendarException> exceptions;
    for (int i = 0; i < 20000; ++i) {
        CalendarException e;
        e.from = e.to = DateText::ofDay(D("2024-03-04") + 1 + i * 2);
        exceptions.push_back(e);
    }
    cal->exceptions = std::move(exceptions);
    b.p.calendar = cal;
    b.task("huge", 1, 8.0 * 1e9);  // a billion working days
    b.task("after", 1, 8);
    b.link("huge", "after");
    b.task("future", 1, 8).start = "12024-03-05";  // past year 9999: no date
    auto& bad = b.task("bad", 1, 8);
    bad.start = "2024-02-30T08:00:00";  // not a real day: no date
    bad.finish = "2024-03-06T17:00:00";
    b.task("done", 1, 8).percentComplete = 120;  // more than done is done
    ProjectRef p = b.build();
    RescheduleResult r = rescheduleProject(p, kToday);
    ASSERT_FALSE(r.summary.cyclic);
    EXPECT_EQ(byUid(*r.project, "huge").finish.text(), "9999-12-31T17:00:00");
    EXPECT_EQ(byUid(*r.project, "after").start.text(), "9999-12-31T08:00:00");
    EXPECT_EQ(byUid(*r.project, "future").start.text(), "2024-03-04T08:00:00");
    EXPECT_EQ(byUid(*r.project, "bad").start.text(), "2024-03-04T08:00:00");
    EXPECT_FALSE(byUid(*r.project, "done").isCritical);
    EXPECT_EQ(r.summary.projectFinish, "9999-12-31");
    // The weekend still does not work; the exceptions took days off.
    CalendarRef engine = engineCalendar(*r.project);
    EXPECT_EQ(engine->workDays(), (std::vector<int> {1, 2, 3, 4, 5}));
    EXPECT_EQ(engine->exceptions().size(), 20000u);
}

TEST(Rounding, HalvesGoUp)
{
    for (auto [x, rounded] : {std::pair {2.5, 3.0}, {-2.5, -2.0}, {-0.5, 0.0}, {0.49, 0.0}, {-1.51, -2.0}})
        EXPECT_EQ(roundHalf(x), rounded) << x;
    // A lag of -1.5 days in minutes becomes -1 working day, not -2.
    PlanBuilder b;
    b.task("a", 1, 16);
    b.task("c", 1, 8);
    b.link("a", "c", LinkType::FS, -1.5);
    ProjectRef r = rescheduleProject(b.build(), kToday).project;
    EXPECT_EQ(byUid(*r, "c").start.text(), "2024-03-05T08:00:00");
}

}  // namespace
}  // namespace vx
