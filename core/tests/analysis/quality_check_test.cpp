// The 14-point quality check, its structure checks and its verdict.

#include "analysis/quality_check.h"

#include "schedule/calendar.h"
#include "support/analyses_support.h"
#include "support/plan_generator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

namespace vx {

// Runs the schedule quality check on small hand-built plans and compares its numbered checks,
// structure checks, verdict and source-field gaps with worked values. Most tests begin with
// soundPlan, a plan that passes the fourteen numbered checks, change a few rows, pass it through
// run and pick one result with checkOf. Because the starting plan passes, a changed outcome can be
// traced to the edit. The expected percentages, floats and dates hang on that plan's dates and
// task count, so altering it shifts the numbers in many tests. The printers at the top shape the
// failure messages of googletest.
void PrintTo(CheckStatus s, std::ostream* os)
{
    *os << checkStatusName(s);
}

// googletest finds PrintTo by argument-dependent lookup, so these overloads stand in vx next to
// the types they print. Moved into the unnamed namespace below they would not be found, and
// failures would show a fallback form of the value.
void PrintTo(QualityItem const& i, std::ostream* os)
{
    *os << "{" << i.taskId << ", " << i.title << ", " << i.detail << ", "
        << (i.value ? std::to_string(*i.value) : "none") << ", " << i.relatedTitle.value_or("none") << "}";
}

void PrintTo(QualityVerdict const& v, std::ostream* os)
{
    *os << v.code << " failed " << v.failed << " drivers " << ::testing::PrintToString(v.drivers);
}

namespace {

using testing::D;
using testing::PlanRows;
using Strings = std::vector<std::string>;

// The check sees this date both as the status date inside soundPlan and as the default `today` of
// run. Chain dates, critical path length and due baselines in the expectations count from it.
Day const kStatus = D("2024-03-08");  // a Friday
Day const kChainStart = D("2024-03-11");  // the Monday after

// A done, baselined week, then `open` one-day tasks in a finish-to-start chain
// from the status date, each baselined on its own dates and assigned. Every
// check passes on it.
PlanRows soundPlan(int open = 20)
{
    // Yields open + 1 activities and `open` links, as D is the predecessor of T1. With the default
    // 20 the chain fills four working weeks, from Monday 2024-03-11 to Friday 2024-04-05, which is
    // the project finish the tests expect.
    PlanRows p;
    p.plan().statusDate = "2024-03-08T08:00:00";
    ProjectResource crew;
    crew.uid = "1";
    crew.name = "Crew";
    p.plan().resources = {crew};
    // D is the one completed task and the one whose baseline falls due by the status date. That
    // makes baseline execution 1 of 1, and its link gives T1 a predecessor, so only the last task
    // of the chain lacks a link.
    auto& done = p.add("D", "2024-03-04", "2024-03-08");
    done.estimatedHours = 40;
    done.percentComplete = 100;
    done.actualStart = done.start;
    done.actualFinish = done.finish;
    done.baselineStart = done.start;
    done.baselineFinish = done.finish;
    CalendarRef const week = defaultEngineCalendar(480);
    std::vector<Assignment> assignments;
    std::string previous = "D";
    for (int i = 1; i <= open; ++i) {
        std::string const uid = "T" + std::to_string(i);
        // Counts working days, not calendar days, so weekends are skipped: T5 lands on Friday
        // 2024-03-15 and T6 on Monday 2024-03-18. The dates then agree with a chain of one-day
        // tasks without gaps.
        std::string const day = dayKey(addWorkingDays(kChainStart, i - 1, week.get()));
        auto& t = p.add(uid.c_str(), day.c_str(), day.c_str());
        t.estimatedHours = 8;
        t.baselineStart = t.start;
        t.baselineFinish = t.finish;
        p.link(previous.c_str(), uid.c_str());
        // D gets no assignment. The resources check still passes, since it looks at incomplete
        // tasks only.
        assignments.push_back({uid, "1", 100});
        previous = uid;
    }
    p.plan().assignments = std::move(assignments);
    return p;
}

// A check of the report, numbered or structure, by its key.
QualityCheck checkOf(QualityReport const& r, std::string_view key)
{
    // Numbered checks are searched first and returned whole. A structure check is copied into the
    // StructureCheck base of a fresh QualityCheck, so callers handle one type, but what
    // QualityCheck adds, such as `number` and `facts`, stays at its default. Don't read those from
    // a structure result.
    for (auto const& c : r.checks)
        if (c.key == key) return c;
    QualityCheck out;
    for (auto const& c : r.structure)
        if (c.key == key) static_cast<StructureCheck&>(out) = c;
    // An unknown key records a failure and still returns a default check, so the test goes on and
    // its later expectations fail too. Read the "no check" message first.
    if (out.key.empty()) ADD_FAILURE() << "no check " << key;
    return out;
}

// `today` matters only when the plan has no status date of its own; soundPlan sets one, so most
// tests can leave it out. `gaps` names the fields the source could not supply, and by default
// there are none.
QualityReport run(PlanRows const& rows, QualityGaps gaps = {}, Day today = kStatus)
{
    return checkScheduleQuality(rows.build(), gaps, today);
}

// Keeps the order of the items, so comparing the result also checks their order. Values and
// related titles are left out; tests that care about those compare whole QualityItem objects.
Strings details(StructureCheck const& c)
{
    Strings out;
    for (auto const& i : c.items) out.push_back(i.taskId + ":" + i.detail);
    return out;
}

TEST(QualityCheck, ASoundPlanPassesEveryCheck)
{
    QualityReport const r = run(soundPlan());
    // An ASSERT, because the loop below indexes the vector up to 13 and would run past the end if
    // checks were missing.
    ASSERT_EQ(r.checks.size(), 14u);
    Strings const keys = {"logic", "leads", "lags", "relationshipTypes", "hardConstraints", "highFloat",
        "negativeFloat", "highDuration", "invalidDates", "resources", "missedTasks", "criticalPathTest", "cpli", "bei"};
    Strings const units = {"percent", "percent", "percent", "percent", "percent", "percent", "percent", "percent",
        "percent", "percent", "percent", "days", "ratio", "ratio"};
    for (std::size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(r.checks[i].number, static_cast<int>(i + 1));
        EXPECT_EQ(r.checks[i].key, keys[i]);
        EXPECT_EQ(r.checks[i].unit, units[i]);
        EXPECT_EQ(r.checks[i].status, CheckStatus::Pass) << keys[i] << " " << r.checks[i].reason;
    }
    // The summary counts passed, failed and not assessed, in that order, over the fourteen
    // numbered checks. The structure checks are not part of it.
    EXPECT_EQ(r.summary, (QualitySummary {14, 0, 0}));
    EXPECT_EQ(r.verdict, (QualityVerdict {"sound", 0, {}}));
    EXPECT_EQ(r.statusDate, kStatus);
    EXPECT_TRUE(r.statusDateSet);
    EXPECT_EQ(r.projectFinish, D("2024-04-05"));
    EXPECT_EQ(r.calendarUsed, "Mon-Fri, 8h");
    // Twenty open tasks plus D give 21 activities. The 20 relationships are the link from D to T1
    // and the 19 links inside the chain.
    EXPECT_EQ(r.activityCount, 21);
    EXPECT_EQ(r.incompleteCount, 20);
    EXPECT_EQ(r.relationshipCount, 20);

    // Exactly at the threshold passes: the last task has no successor, 1 of 20.
    QualityCheck const logic = checkOf(r, "logic");
    EXPECT_EQ(logic.metric, 5);
    EXPECT_EQ(logic.flagged, 1);
    EXPECT_EQ(logic.denominator, 20);
    EXPECT_EQ(details(logic), Strings {"T20:no_successor"});

    QualityCheck const test = checkOf(r, "criticalPathTest");
    // The test lengthens one critical task by 600 days and measures how far the project finish
    // moves. Every open task of the chain drives the finish, so delaying T1 by 600 moves it by the
    // full 600.
    EXPECT_EQ(test.metric, 600);
    EXPECT_EQ(test.flagged, 0);
    EXPECT_EQ(test.denominator, 1);
    EXPECT_EQ(test.threshold, (QualityThreshold {"equals", 600}));
    // The delayed task is listed as an item even though the check passes and flags nothing, so
    // here the number of items and `flagged` differ.
    EXPECT_EQ(details(test), Strings {"T1:test_task"});
    EXPECT_EQ(std::get<CriticalPathTestFacts>(test.facts), (CriticalPathTestFacts {"T1", 600, 600}));

    QualityCheck const cpli = checkOf(r, "cpli");
    EXPECT_EQ(cpli.metric, 1);
    // The length of 21 days counts the status date, Friday 8 March, and the twenty chain days up
    // to 5 April. The latest baseline finish equals the computed one, so the float is 0 and the
    // index is (21 + 0) / 21 = 1.
    EXPECT_EQ(std::get<CpliFacts>(cpli.facts), (CpliFacts {21, 0, D("2024-04-05"), D("2024-04-05")}));
    QualityCheck const bei = checkOf(r, "bei");
    EXPECT_EQ(bei.metric, 1);
    EXPECT_EQ(bei.denominator, 1);
    EXPECT_EQ(std::get<BeiFacts>(bei.facts), (BeiFacts {1, 1}));
}

// Each check passing and failing on a small change of the sound plan.
struct Outcome {
    char const* name;
    char const* key;
    std::function<void(PlanRows&)> change;
    CheckStatus status;
    // Compared exactly, so the expected number must be the rounded one the report shows, such as
    // 19 for 4 of 21. An empty value stands for a check that was not assessed.
    std::optional<double> metric;
    std::int64_t flagged;
    std::int64_t denominator;
    Strings items;  // "uid:detail", in order
};

// Builds a new plan for every case, so one case's change can't leak into the next. A caller can
// pass another `base` when soundPlan is the wrong start.
void expectOutcomes(
    std::vector<Outcome> const& cases, std::function<PlanRows()> const& base = [] { return soundPlan(); })
{
    for (auto const& c : cases) {
        PlanRows rows = base();
        c.change(rows);
        QualityReport const r = run(rows);
        QualityCheck const check = checkOf(r, c.key);
        EXPECT_EQ(check.status, c.status) << c.name << " " << check.reason;
        EXPECT_EQ(check.metric, c.metric) << c.name;
        EXPECT_EQ(check.flagged, c.flagged) << c.name;
        EXPECT_EQ(check.denominator, c.denominator) << c.name;
        EXPECT_EQ(details(check), c.items) << c.name;
    }
}

TEST(QualityCheck, LogicLeadsLagsAndRelationshipTypes)
{
    // Links are stored on the successor. Clearing T11's list therefore takes away its predecessor
    // and also T10's successor, which is why one edit flags two tasks.
    auto unlink = [](PlanRows& p, char const* uid) { p[uid].predecessorLinks = {}; };
    expectOutcomes({
        {"logic: a task with no links, and a break in the chain", "logic",
            [&](PlanRows& p) {
                unlink(p, "T11");
                // F is open, so it raises the denominator from 20 to 21. A task with neither side
                // linked is reported once as no_links, not once for each missing side: four
                // flagged tasks give 4 / 21, shown as 19.
                p.add("F", "2024-03-11", "2024-03-11");
            },
            CheckStatus::Fail, 19, 4, 21, {"T10:no_successor", "T11:no_predecessor", "T20:no_successor", "F:no_links"}},
        {"leads: one negative lag fails", "leads",
            [](PlanRows& p) {
                // The old link has to go before the new one is added. Otherwise T5 would keep both
                // links and the denominator would be 21 instead of 20.
                p["T5"].predecessorLinks = {};
                p.link("T4", "T5", LinkType::FS, -1.5);
            },
            CheckStatus::Fail, 5, 1, 20, {"T5:lag"}},
        {"lags: one positive lag in twenty passes", "lags",
            [](PlanRows& p) {
                p["T5"].predecessorLinks = {};
                // The last argument gives the lag in minutes, where the one before it gives days.
                // With a day of 480 minutes, 240 is half a day, and it still counts as a lag.
                p.link("T4", "T5", LinkType::FS, 0, 240);
            },
            CheckStatus::Pass, 5, 1, 20, {"T5:lag"}},
        {"lags: two fail", "lags",
            [](PlanRows& p) {
                for (char const* uid : {"T5", "T6"}) p[uid].predecessorLinks = {};
                p.link("T4", "T5", LinkType::FS, 1);
                p.link("T5", "T6", LinkType::FS, 2);
            },
            CheckStatus::Fail, 10, 2, 20, {"T5:lag", "T6:lag"}},
        {"relationship types: two of twenty are not finish-to-start", "relationshipTypes",
            [](PlanRows& p) {
                for (char const* uid : {"T5", "T6"}) p[uid].predecessorLinks = {};
                p.link("T4", "T5", LinkType::SS);
                p.link("T5", "T6", LinkType::FF);
            },
            CheckStatus::Pass, 90, 2, 20, {"T5:START_TO_START", "T6:FINISH_TO_FINISH"}},
        {"relationship types: three are too many", "relationshipTypes",
            [](PlanRows& p) {
                for (char const* uid : {"T5", "T6", "T7"}) p[uid].predecessorLinks = {};
                p.link("T4", "T5", LinkType::SS);
                p.link("T5", "T6", LinkType::FF);
                p.link("T6", "T7", LinkType::SF);
            },
            CheckStatus::Fail, 85, 3, 20, {"T5:START_TO_START", "T6:FINISH_TO_FINISH", "T7:START_TO_FINISH"}},
    });

    // Lag items carry the lag in days to one decimal and the predecessor's title.
    PlanRows rows = soundPlan();
    rows["T5"].predecessorLinks = {};
    // Minus 700 minutes over a 480-minute day is -1.458 days, which rounds to the expected -1.5.
    rows.link("T4", "T5", LinkType::FS, 0, -700);
    QualityItem const lead = checkOf(run(rows), "leads").items.at(0);
    EXPECT_EQ(lead, (QualityItem {"T5", "Task T5", "lag", -1.5, "Task T4"}));
}

// The finish-to-start share is judged unrounded: 359 of 399 shows as 90 but
// is below it.
TEST(QualityCheck, RelationshipTypesAtTheEdgeOfNinetyPercent)
{
    struct Case {
        int links;
        int other;
        CheckStatus status;
        double metric;
    };
    // Of 1000 links, 899 finish-to-start ones give 89.9 and fail, while 900 give exactly 90 and
    // pass. The third row has 359 of 399, or 89.97 %, which rounds to 90 in the report but must
    // still fail. A check that compared the rounded metric would break only this row.
    Case const cases[] = {
        {1000, 101, CheckStatus::Fail, 89.9},
        {1000, 100, CheckStatus::Pass, 90},
        {399, 40, CheckStatus::Fail, 90},
    };
    for (auto const& c : cases) {
        PlanRows rows = soundPlan(c.links);
        for (int i = 1; i <= c.other; ++i) {
            std::string const uid = "T" + std::to_string(i + 1);
            // Replaces the link into the next task instead of adding one, so the number of links
            // stays at `c.links`. The link from D to T1 is never touched and stays
            // finish-to-start.
            rows[uid.c_str()].predecessorLinks = {};
            rows.link(("T" + std::to_string(i)).c_str(), uid.c_str(), LinkType::SS);
        }
        QualityCheck const check = checkOf(run(rows), "relationshipTypes");
        EXPECT_EQ(check.status, c.status) << c.links << " " << c.other;
        EXPECT_EQ(check.metric, c.metric) << c.links << " " << c.other;
        EXPECT_EQ(check.flagged, c.other);
    }
}

TEST(QualityCheck, ConstraintsFloatAndDuration)
{
    // Pins the task to the start it already has, so the constraint is counted without moving the
    // computed schedule.
    auto mustStart = [](PlanRows& p, char const* uid) {
        p[uid].constraintType = Constraint::MSO;
        p[uid].constraintDate = p[uid].start;
    };
    expectOutcomes({
        {"hard constraints: one in twenty passes", "hardConstraints", [&](PlanRows& p) { mustStart(p, "T3"); },
            CheckStatus::Pass, 5, 1, 20, {"T3:MSO"}},
        {"hard constraints: each hard kind with a date counts, soft ones and undated ones do not", "hardConstraints",
            [&](PlanRows& p) {
                mustStart(p, "T3");
                p["T4"].constraintType = Constraint::FNLT;
                p["T4"].constraintDate = "2024-05-01T17:00:00";
                p["T5"].constraintType = Constraint::SNLT;
                p["T5"].constraintDate = "2024-05-01T08:00:00";
                // MFO is a hard kind, but without a date it fixes nothing and is not counted. SNET
                // on T7 has a date but is a soft kind. That leaves three of twenty, or 15 %.
                p["T6"].constraintType = Constraint::MFO;
                p["T7"].constraintType = Constraint::SNET;
                p["T7"].constraintDate = p["T7"].start;
            },
            CheckStatus::Fail, 15, 3, 20, {"T3:MSO", "T4:FNLT", "T5:SNLT"}},
        {"negative float: a deadline before the computed finish", "negativeFloat",
            [](PlanRows& p) { p["T20"].deadline = "2024-04-03T17:00:00"; }, CheckStatus::Fail, 100, 20, 20,
            {"T1:float", "T2:float", "T3:float", "T4:float", "T5:float", "T6:float", "T7:float", "T8:float", "T9:float",
                "T10:float", "T11:float", "T12:float", "T13:float", "T14:float", "T15:float", "T16:float", "T17:float",
                "T18:float", "T19:float", "T20:float"}},
    });

    // High float, ranked largest first: two short tasks beside a long one.
    PlanRows rows;
    rows.plan().statusDate = "2024-03-11T08:00:00";
    // Has no finish date; its 60 days of work set the project finish that the float of the other
    // tasks is measured against.
    rows.add("Long", "2024-03-11", "").estimatedHours = 60 * 8;
    rows.add("Short", "2024-03-11", "2024-03-11").estimatedHours = 8;
    rows.add("Shorter", "2024-03-12", "2024-03-12").estimatedHours = 8;
    rows.add("Near", "2024-03-11", "").estimatedHours = 25 * 8;  // 35 days of float
    QualityReport const r = run(rows);
    QualityCheck const high = checkOf(r, "highFloat");
    EXPECT_EQ(high.status, CheckStatus::Fail);
    EXPECT_EQ(high.metric, 50);
    EXPECT_EQ(details(high), (Strings {"Short:float", "Shorter:float"}));
    // Short takes the first of the 60 days, leaving 59 days of float. Shorter starts a day later,
    // so it has 58. Near's 35 days are under the limit, which makes 2 of 4 flagged, or 50 %.
    EXPECT_EQ(high.items[0].value, 59);
    EXPECT_EQ(high.items[1].value, 58);
    EXPECT_EQ(checkOf(r, "negativeFloat").status, CheckStatus::Pass);

    // High duration: the baseline's length when the task has one, else its own.
    PlanRows longOnes = soundPlan();
    longOnes["T2"].baselineFinish = "2024-06-28T17:00:00";  // 79 working days from 2024-03-12
    // Only the baseline finish is cleared. A baseline start alone gives no length, so the check
    // falls back to the task's own duration, here 50 days, and reports the detail as "current".
    longOnes["T3"].baselineFinish = DateText();
    longOnes["T3"].estimatedHours = 50 * 8;
    // Exactly 44 days is not flagged. With T2 and T3 that makes two of twenty, or 10 %.
    longOnes["T4"].estimatedHours = 44 * 8;
    longOnes["T4"].baselineFinish = DateText();
    QualityCheck const duration = checkOf(run(longOnes), "highDuration");
    EXPECT_EQ(duration.status, CheckStatus::Fail);
    EXPECT_EQ(duration.metric, 10);
    EXPECT_EQ(duration.denominator, 20);
    ASSERT_EQ(duration.items.size(), 2u);
    EXPECT_EQ(duration.items[0], (QualityItem {"T2", "Task T2", "baseline", 79, std::nullopt}));
    EXPECT_EQ(duration.items[1], (QualityItem {"T3", "Task T3", "current", 50, std::nullopt}));
}

TEST(QualityCheck, InvalidDatesOneDetailPerTask)
{
    PlanRows rows;
    rows.plan().statusDate = "2024-03-11T08:00:00";
    // An empty `actualFinish` leaves a completed task without a finish date; startedLaterDone uses
    // this to reach the check on the actual start.
    auto done = [&](char const* uid, char const* actualStart, char const* actualFinish) {
        auto& t = rows.add(uid, "2024-03-04", "2024-03-08");
        t.percentComplete = 100;
        t.actualStart = actualStart;
        t.actualFinish = actualFinish;
    };
    done("finishedLater", "2024-03-04T08:00:00", "2024-03-12T17:00:00");
    done("startedLaterDone", "2024-03-12T08:00:00", "");
    done("fine", "2024-03-04T08:00:00", "2024-03-08T17:00:00");
    // Its planned start also lies before the status date, but only the actual start is reported.
    // In the same way overdue started too early and finished too early, yet carries only the
    // finish detail.
    rows.add("startsLater", "2024-03-04", "2024-03-15").actualStart = "2024-03-12T08:00:00";
    rows.add("overdue", "2024-03-04", "2024-03-08");
    rows.add("notStarted", "2024-03-05", "2024-03-15");
    // Starts on the status date itself. The comparison is strict, so it is not flagged.
    rows.add("onTrack", "2024-03-11", "2024-03-15");
    rows.add("running", "2024-03-05", "2024-03-15").percentComplete = 40;  // its start is its actual start
    QualityCheck const c = checkOf(run(rows), "invalidDates");
    EXPECT_EQ(c.status, CheckStatus::Fail);
    EXPECT_EQ(c.denominator, 8);
    EXPECT_EQ(details(c),
        (Strings {"finishedLater:actual_finish_after_status", "startedLaterDone:actual_start_after_status",
            "startsLater:actual_start_after_status", "overdue:finish_before_status",
            "notStarted:start_before_status"}));
    // Completed tasks are in the denominator too: five flagged of eight is 62.5 %.
    EXPECT_EQ(c.metric, 62.5);
}

TEST(QualityCheck, ResourcesKeepFiftyItemsButCountAll)
{
    // Sixty tasks, so that more are flagged than the fifty items a check keeps.
    PlanRows rows = soundPlan(60);
    std::vector<Assignment> some;
    some.push_back({"T1", "1", 100});
    some.push_back({"T2", "9", 100});  // a resource the plan does not list
    rows.plan().assignments = some;
    rows["T3"].isMilestone = true;  // milestones need no resource
    QualityCheck const c = checkOf(run(rows), "resources");
    EXPECT_EQ(c.status, CheckStatus::Fail);
    // The milestone T3 leaves 59 tasks to judge. Only T1 has a listed resource, so 58 are flagged
    // and the metric is 58 / 59, shown as 98.3. Count and metric come from the full set, not from
    // the items kept.
    EXPECT_EQ(c.flagged, 58);
    EXPECT_EQ(c.denominator, 59);
    ASSERT_EQ(c.items.size(), 50u);
    EXPECT_EQ(c.items.front(), (QualityItem {"T2", "Task T2", "no_assignee", std::nullopt, std::nullopt}));
    // The kept items are T2 and then T4 to T52, as T3 is a milestone: 1 + 49 = 50.
    EXPECT_EQ(c.items.back().taskId, "T52");
    EXPECT_EQ(c.metric, 98.3);
}

// A ranked check keeps the fifty highest, however many more it flags, ties
// in plan order.
TEST(QualityCheck, RankedChecksKeepTheirFiftyHighest)
{
    PlanRows rows = soundPlan(80);
    struct Long {
        std::string uid;
        double days;
    };
    std::vector<Long> flagged;
    for (int i = 1; i <= 80; ++i) {
        std::string const uid = "T" + std::to_string(i);
        // Without this the check would measure the one-day baseline and ignore the longer work
        // hours set below.
        rows[uid.c_str()].baselineFinish = DateText();
        if (i % 8 == 0) continue;  // one day long
        // For i = 1 this gives 45 + 7 = 52 days, for i = 13 it gives 45. Each value is above the
        // limit, so the 70 tasks not skipped are all flagged.
        double const days = 45 + (i * 7) % 13;  // 45..57, many ties
        rows[uid.c_str()].estimatedHours = days * 8;
        flagged.push_back({uid, days});
    }
    // The sort must be stable: tied tasks then stay in plan order, which is the order the report
    // has to match. With std::sort the expected order of ties would be unspecified.
    std::stable_sort(flagged.begin(), flagged.end(), [](Long const& x, Long const& y) { return x.days > y.days; });
    QualityCheck const c = checkOf(run(rows), "highDuration");
    EXPECT_EQ(c.flagged, 70);
    EXPECT_EQ(c.denominator, 80);
    ASSERT_EQ(c.items.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(c.items[i].taskId, flagged[i].uid) << i;
        EXPECT_EQ(c.items[i].value, flagged[i].days) << i;
    }
}

// Links name their predecessors however they lie: a later row, a summary, a
// task the plan lacks, a uid two rows share.
TEST(QualityCheck, LinksFindTheirPredecessorsWhereverTheyLie)
{
    PlanRows rows = soundPlan(4);
    rows.add("P", "2024-03-11", "2024-03-12");
    // The outline level of 2 puts P1 under P and so turns P into a summary.
    rows.add("P1", "2024-03-11", "2024-03-12", 2).estimatedHours = 16;
    rows.add("Later", "2024-03-11", "2024-03-11").estimatedHours = 8;
    rows.link("Later", "T2", LinkType::FS, 2);  // from a later row
    rows.link("P", "T3", LinkType::FS, 1);  // from a summary
    rows.link("Ghost", "T4", LinkType::FS, 3);  // from a task the plan lacks
    rows.link("T1", "P1", LinkType::FF, -1);
    QualityReport const r = run(rows);
    QualityCheck const lags = checkOf(r, "lags");
    // These items stand for links, not tasks, and follow the order of the successor rows. A
    // missing predecessor, as with Ghost, leaves out the related title but does not drop the lag.
    ASSERT_EQ(lags.items.size(), 3u);
    EXPECT_EQ(lags.items[0], (QualityItem {"T2", "Task T2", "lag", 2, "Task Later"}));
    EXPECT_EQ(lags.items[1], (QualityItem {"T3", "Task T3", "lag", 1, "Task P"}));
    EXPECT_EQ(lags.items[2], (QualityItem {"T4", "Task T4", "lag", 3, std::nullopt}));
    QualityCheck const leads = checkOf(r, "leads");
    ASSERT_EQ(leads.items.size(), 1u);
    EXPECT_EQ(leads.items[0], (QualityItem {"P1", "Task P1", "lag", -1, "Task T1"}));
    // "Later" has a successor now; the summary's link gives P1 none.
    EXPECT_EQ(details(checkOf(r, "logic")), (Strings {"T4:no_successor", "P1:no_successor", "Later:no_predecessor"}));

    // The same plan with a uid on two rows: a link to it finds the first,
    // and the links to the old uid name no task.
    rows["Later"].uid = "T1";
    // Only the uid of the last row was changed and its title is still "Task Later", so the title
    // "Task T1" in the result shows which of the two rows was found.
    rows.link("T1", "T3", LinkType::FS, 4);
    QualityCheck const lagsTwice = checkOf(run(rows), "lags");
    ASSERT_EQ(lagsTwice.items.size(), 4u);
    // The link into T2 still names "Later", a uid no row has any more, so the title is empty. T3
    // appears twice in the list, once for the link from P and once for the new one, which puts the
    // new one at index 2.
    EXPECT_EQ(lagsTwice.items[0], (QualityItem {"T2", "Task T2", "lag", 2, std::nullopt}));
    EXPECT_EQ(lagsTwice.items[2], (QualityItem {"T3", "Task T3", "lag", 4, "Task T1"}));
}

// Large plans checked in turn reuse working memory: every report is the same
// as on its own.
TEST(QualityCheck, LargePlansInTurnGiveTheSameReport)
{
    ProjectRef const first = testing::generatePlan({6000, 1});
    ProjectRef const second = testing::generatePlan({9000, 2, 50, 5});
    Day const today = D("2024-03-04");
    // Flattens a report into one string per check, so two reports can be compared without an
    // equality on the whole type. A missing metric is written as -1.
    auto summary = [](QualityReport const& r) {
        Strings out;
        for (auto const& c : r.checks) {
            std::string line = c.key + " " + checkStatusName(c.status) + " " + c.reason + " " +
                std::to_string(c.metric.value_or(-1)) + " " + std::to_string(c.flagged) + "/" +
                std::to_string(c.denominator);
            for (auto const& i : c.items) line += " " + i.taskId + ":" + i.detail + ":" + i.relatedTitle.value_or("");
            out.push_back(line);
        }
        for (auto const& c : r.structure)
            out.push_back(c.key + " " + checkStatusName(c.status) + " " + std::to_string(c.flagged));
        out.push_back(r.verdict.code);
        return out;
    };
    Strings const alone = summary(checkScheduleQuality(*first, {}, today));
    Strings const other = summary(checkScheduleQuality(*second, {}, today));
    // Guards the test itself: if both plans gave the same summary, the comparison after it could
    // not show anything left over from the other plan.
    EXPECT_NE(other, alone);
    EXPECT_EQ(summary(checkScheduleQuality(*first, {}, today)), alone);
}

TEST(QualityCheck, MissedTasksAndBaselineExecution)
{
    // Four tasks due by the status date: one done on time, one done late,
    // one not done, one done without a finish; a done task without a
    // baseline also counts as completed.
    PlanRows rows;
    rows.plan().statusDate = "2024-03-11T08:00:00";
    // The planned dates are the same for each task, so the outcomes differ only by baseline
    // finish, progress and actual finish.
    auto due = [&](char const* uid, char const* baselineFinish, double percent, char const* actualFinish) {
        auto& t = rows.add(uid, "2024-03-04", "2024-03-06");
        t.baselineStart = "2024-03-04T08:00:00";
        t.baselineFinish = baselineFinish;
        t.percentComplete = percent;
        t.actualStart = "2024-03-04T08:00:00";
        t.actualFinish = actualFinish;
    };
    due("onTime", "2024-03-06T17:00:00", 100, "2024-03-06T17:00:00");
    due("late", "2024-03-06T17:00:00", 100, "2024-03-08T17:00:00");
    due("open", "2024-03-07T17:00:00", 50, "");
    // Its baseline finish lies after the status date, so it is not due and stays out of both
    // denominators.
    due("notYet", "2024-03-20T17:00:00", 0, "");
    auto& unbaselined = rows.add("extra", "2024-03-04", "2024-03-05");
    unbaselined.percentComplete = 100;
    QualityReport const r = run(rows);

    QualityCheck const missed = checkOf(r, "missedTasks");
    EXPECT_EQ(missed.status, CheckStatus::Fail);
    EXPECT_EQ(missed.denominator, 3);
    ASSERT_EQ(missed.items.size(), 2u);
    // The value is the delay in calendar days. `late` finished on 8 March against 6 March, so 2.
    // `open` is still unfinished and is measured to the status date: 7 to 11 March is 4, with the
    // weekend counted.
    EXPECT_EQ(missed.items[0], (QualityItem {"late", "Task late", "finished_late", 2, std::nullopt}));
    EXPECT_EQ(missed.items[1], (QualityItem {"open", "Task open", "not_done", 4, std::nullopt}));
    EXPECT_EQ(missed.metric, 66.7);

    QualityCheck const bei = checkOf(r, "bei");
    EXPECT_EQ(bei.status, CheckStatus::Pass);  // three completed of three due
    // The facts hold completed tasks first and due tasks second. `late` counts as completed here
    // although it is a missed task, and so does `extra` without a baseline: 3 / 3 = 1.
    EXPECT_EQ(std::get<BeiFacts>(bei.facts), (BeiFacts {3, 3}));
    EXPECT_EQ(bei.metric, 1);
    // The index is a ratio over the whole plan, so it flags no tasks and lists none, even when it
    // fails.
    EXPECT_EQ(bei.flagged, 0);
    EXPECT_TRUE(bei.items.empty());

    // Reopening the task without a baseline lowers the completed count to 2 but leaves the due
    // count at 3, and 2 / 3 is shown as 0.67.
    rows["extra"].percentComplete = 0;
    QualityCheck const behind = checkOf(run(rows), "bei");
    EXPECT_EQ(behind.status, CheckStatus::Fail);
    EXPECT_EQ(behind.metric, 0.67);
    EXPECT_EQ(std::get<BeiFacts>(behind.facts), (BeiFacts {2, 3}));
}

TEST(QualityCheck, CriticalPathTest)
{
    // A short task critical only through its deadline is delayed first; the
    // finish, held by a longer task, moves less than the delay.
    PlanRows broken;
    broken.plan().statusDate = "2024-03-11T08:00:00";
    auto& a = broken.add("A", "2024-03-11", "2024-03-11");
    a.estimatedHours = 8;
    // The deadline is one working day before A's finish and gives A negative float, lower than the
    // float of B, which really holds the finish. That makes A the task to delay.
    a.deadline = "2024-03-08T17:00:00";
    broken.add("B", "2024-03-11", "").estimatedHours = 30 * 8;
    QualityCheck const c = checkOf(run(broken), "criticalPathTest");
    EXPECT_EQ(c.status, CheckStatus::Fail);
    // Lengthened by 600 days, A ends on working day 601. The finish was on day 30 because of B, so
    // it moves 601 - 30 = 571 days, less than the 600 the check expects.
    EXPECT_EQ(c.metric, 571);
    EXPECT_EQ(c.flagged, 1);
    EXPECT_EQ(c.items.at(0), (QualityItem {"A", "Task A", "test_task", 571, std::nullopt}));
    EXPECT_EQ(std::get<CriticalPathTestFacts>(c.facts), (CriticalPathTestFacts {"A", 600, 571}));

    // A task already under way has its remaining work lengthened.
    PlanRows started;
    started.plan().statusDate = "2024-03-11T08:00:00";
    auto& s = started.add("S", "2024-03-04", "2024-03-15");
    s.estimatedHours = 80;
    s.percentComplete = 50;
    s.actualStart = "2024-03-04T08:00:00";
    QualityCheck const under = checkOf(run(started), "criticalPathTest");
    EXPECT_EQ(under.status, CheckStatus::Pass);
    EXPECT_EQ(under.metric, 600);

    // Tasks not yet started are tried before started ones.
    PlanRows both = soundPlan(3);
    both["T1"].percentComplete = 50;
    both["T1"].actualStart = both["T1"].start;
    // T1 comes first in the chain and is critical as well, so only its progress can make the test
    // choose T2.
    EXPECT_EQ(std::get<CriticalPathTestFacts>(checkOf(run(both), "criticalPathTest").facts).taskId, "T2");
}

TEST(QualityCheck, CriticalPathLengthIndex)
{
    struct Case {
        char const* name;
        char const* target;  // the latest baseline finish
        CheckStatus status;
        double metric;
        std::int64_t floatDays;
    };
    // With a length of 21 days, 5 days of float give 26 / 21 = 1.24, one day short gives 20 / 21 =
    // 0.95 and still passes, and two days short gives 19 / 21 = 0.9 and fails.
    Case const cases[] = {
        {"target after the finish", "2024-04-12T17:00:00", CheckStatus::Pass, 1.24, 5},
        {"target a day early", "2024-04-04T17:00:00", CheckStatus::Pass, 0.95, -1},
        {"target two days early", "2024-04-03T17:00:00", CheckStatus::Fail, 0.9, -2},
    };
    for (auto const& c : cases) {
        PlanRows rows = soundPlan();
        DateText const target(c.target);
        rows["T20"].baselineFinish = target;
        for (int i = 1; i < 20; ++i) {
            ProjectTask& t = rows[("T" + std::to_string(i)).c_str()];
            // The target is the latest baseline finish in the plan, so lowering T20 alone is not
            // enough. For the target of 3 April, T19's baseline finish of 4 April would win unless
            // it were lowered too.
            if (*t.baselineFinish.day() > *target.day()) t.baselineFinish = target;
        }
        QualityCheck const check = checkOf(run(rows), "cpli");
        EXPECT_EQ(check.status, c.status) << c.name;
        EXPECT_EQ(check.metric, c.metric) << c.name;
        EXPECT_EQ(std::get<CpliFacts>(check.facts).floatToTargetDays, c.floatDays) << c.name;
        // The length runs from the status date to the computed finish and doesn't depend on the
        // baseline, so it is 21 in each case.
        EXPECT_EQ(std::get<CpliFacts>(check.facts).criticalPathLengthDays, 21) << c.name;
        EXPECT_EQ(check.flagged, 0);
        EXPECT_TRUE(check.items.empty());
    }
}

// Every not-assessed reason of every check, first that applies.
TEST(QualityCheck, NotAssessedReasons)
{
    struct Case {
        char const* name;
        std::function<PlanRows()> plan;
        QualityGaps gaps;
        // Lists only the checks a case is about; the others may have any status. Structure checks
        // can be named too, since checkOf searches both lists.
        std::vector<std::pair<char const*, char const*>> expected;  // key, reason
    };
    auto allDone = [] {
        PlanRows p = soundPlan(3);
        for (char const* uid : {"T1", "T2", "T3"}) {
            p[uid].percentComplete = 100;
            p[uid].actualStart = p[uid].start;
            p[uid].actualFinish = p[uid].finish;
        }
        return p;
    };
    auto unlinked = [] {
        PlanRows p = soundPlan(3);
        for (char const* uid : {"T1", "T2", "T3"}) p[uid].predecessorLinks = {};
        return p;
    };
    auto loop = [] {
        PlanRows p = soundPlan(3);
        // Closes the chain T1, T2, T3 into a circle, so no schedule can be computed. Only the
        // checks that need computed dates or float are lost.
        p.link("T3", "T1");
        return p;
    };
    auto noBaseline = [] {
        PlanRows p = soundPlan(3);
        // D has to be cleared as well, as one task with a baseline is enough to turn "no_baseline"
        // into another reason.
        for (char const* uid : {"D", "T1", "T2", "T3"}) p[uid].baselineStart = p[uid].baselineFinish = DateText();
        return p;
    };
    auto baselineWithoutFinish = [noBaseline] {
        PlanRows p = noBaseline();
        // A baseline start alone counts as having a baseline, so the reason moves on from
        // no_baseline to nothing_due. There is still no finish to serve as a target.
        p["T1"].baselineStart = p["T1"].start;
        return p;
    };
    auto milestonesOnly = [allDone] {
        PlanRows p = allDone();
        // The milestone is open, so the plan has unfinished work, but durations and resources are
        // not judged on milestones and a milestone is not used as the task to delay.
        p.add("M", "2024-03-20", "2024-03-20").isMilestone = true;
        p.link("T3", "M");
        return p;
    };
    auto beforeStatus = [] {
        PlanRows p = soundPlan(3);
        // The three-task chain ends on 13 March, before this status date, so there is no remaining
        // path to measure.
        p.plan().statusDate = "2024-04-01T08:00:00";
        return p;
    };
    Case const cases[] = {
        {"no tasks", [] { return PlanRows(); }, {},
            {{"logic", "no_activities"}, {"leads", "no_activities"}, {"lags", "no_activities"},
                {"relationshipTypes", "no_activities"}, {"hardConstraints", "no_activities"},
                {"highFloat", "no_activities"}, {"negativeFloat", "no_activities"}, {"highDuration", "no_activities"},
                {"invalidDates", "no_activities"}, {"resources", "no_activities"}, {"missedTasks", "no_activities"},
                {"criticalPathTest", "no_activities"}, {"cpli", "no_activities"}, {"bei", "no_activities"},
                {"danglingMilestones", "no_activities"}, {"predecessorOverload", "no_activities"},
                {"milestoneShare", "no_activities"}, {"outlineDepth", "no_activities"}}},
        {"every task done", allDone, {QualityGaps {true, true}},
            {{"logic", "no_incomplete"}, {"leads", "no_incomplete"}, {"lags", "no_incomplete"},
                {"relationshipTypes", "no_incomplete"}, {"hardConstraints", "no_incomplete"},
                {"highFloat", "no_incomplete"}, {"negativeFloat", "no_incomplete"}, {"highDuration", "no_incomplete"},
                {"resources", "no_incomplete"}, {"missedTasks", "baseline_not_read"},
                {"criticalPathTest", "no_incomplete"}, {"cpli", "no_incomplete"}, {"bei", "baseline_not_read"},
                {"predecessorOverload", "no_incomplete"}, {"danglingMilestones", "no_milestones"},
                {"milestoneShare", "too_few_activities"}}},
        {"open tasks without links", unlinked, {},
            {{"leads", "no_relationships"}, {"lags", "no_relationships"}, {"relationshipTypes", "no_relationships"},
                {"predecessorOverload", "no_relationships"}}},
        {"a dependency loop", loop, {},
            {{"highFloat", "schedule_unavailable"}, {"negativeFloat", "schedule_unavailable"},
                {"criticalPathTest", "schedule_unavailable"}, {"cpli", "schedule_unavailable"}}},
        {"constraints not carried", [] { return soundPlan(3); }, {QualityGaps {true, false}},
            {{"hardConstraints", "constraints_not_read"}, {"highFloat", "constraints_not_read"},
                {"negativeFloat", "constraints_not_read"}, {"criticalPathTest", "constraints_not_read"},
                {"cpli", "constraints_not_read"}}},
        {"constraints not carried and a loop", loop, {QualityGaps {true, false}},
            {{"highFloat", "constraints_not_read"}, {"cpli", "constraints_not_read"}}},
        {"baselines not carried", [] { return soundPlan(3); }, {QualityGaps {false, true}},
            {{"missedTasks", "baseline_not_read"}, {"bei", "baseline_not_read"}}},
        {"no baseline", noBaseline, {},
            {{"missedTasks", "no_baseline"}, {"bei", "no_baseline"}, {"cpli", "no_target_finish"}}},
        {"a baseline without a finish", baselineWithoutFinish, {},
            {{"missedTasks", "nothing_due"}, {"bei", "nothing_due"}, {"cpli", "no_target_finish"}}},
        {"only an open milestone", milestonesOnly, {},
            {{"criticalPathTest", "no_critical_path"}, {"highDuration", "no_incomplete"},
                {"resources", "no_incomplete"}}},
        {"the finish before the status date", beforeStatus, {}, {{"cpli", "finish_before_status"}}},
    };
    for (auto const& c : cases) {
        QualityReport const r = run(c.plan(), c.gaps);
        for (auto const& [key, reason] : c.expected) {
            QualityCheck const check = checkOf(r, key);
            EXPECT_EQ(check.status, CheckStatus::NotAssessed) << c.name << " " << key;
            EXPECT_EQ(check.reason, reason) << c.name << " " << key;
            // A check that was not assessed must have no metric rather than 0, which could be
            // taken for a measured result.
            EXPECT_FALSE(check.metric) << c.name << " " << key;
            EXPECT_TRUE(check.items.empty()) << c.name << " " << key;
        }
    }
}

TEST(QualityCheck, AnEmptyPlan)
{
    QualityReport const r = checkScheduleQuality(Project {}, {}, kStatus);
    // Only the fourteen numbered checks are counted as not assessed; the structure checks don't
    // add to this number.
    EXPECT_EQ(r.summary, (QualitySummary {0, 0, 14}));
    EXPECT_EQ(r.verdict, (QualityVerdict {"no_activities", 0, {}}));
    EXPECT_FALSE(r.projectFinish);
    EXPECT_EQ(r.activityCount, 0);
}

TEST(QualityCheck, FinishedPlanStillJudgesDatesAndBaseline)
{
    PlanRows rows = soundPlan(2);
    for (char const* uid : {"T1", "T2"}) {
        rows[uid].percentComplete = 100;
        rows[uid].actualStart = rows[uid].start;
        rows[uid].actualFinish = rows[uid].finish;
    }
    QualityReport const r = run(rows);
    // Numbers 9, 11 and 14 are left out: invalid dates, missed tasks and baseline execution also
    // judge completed work and are checked below. Check numbers start at 1, hence the n - 1.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13}) {
        EXPECT_EQ(r.checks[static_cast<std::size_t>(n - 1)].reason, "no_incomplete") << n;
    }
    EXPECT_EQ(checkOf(r, "invalidDates").status, CheckStatus::Fail);  // finished after the status date
    EXPECT_EQ(details(checkOf(r, "invalidDates")),
        (Strings {"T1:actual_finish_after_status", "T2:actual_finish_after_status"}));
    // Only D's baseline is due by the status date, and it finished on time. T1 and T2 are due
    // later, so they can't be missed.
    EXPECT_EQ(checkOf(r, "missedTasks").status, CheckStatus::Pass);
    EXPECT_EQ(checkOf(r, "bei").status, CheckStatus::Pass);
}

TEST(QualityCheck, StatusDateDefaultsToToday)
{
    PlanRows rows = soundPlan();
    rows.plan().statusDate = DateText();
    // The date is one working day after T1's planned finish. T2 starts on that day, which is not
    // before the status date, so T1 is the only task flagged.
    QualityReport const r = run(rows, {}, D("2024-03-12"));
    EXPECT_FALSE(r.statusDateSet);
    EXPECT_EQ(r.statusDate, D("2024-03-12"));
    // T1 is now a day behind.
    EXPECT_EQ(details(checkOf(r, "invalidDates")), Strings {"T1:finish_before_status"});
}

TEST(QualityCheck, StructureChecks)
{
    auto milestone = [](PlanRows& p, char const* uid, char const* day) {
        auto& m = p.add(uid, day, day);
        m.isMilestone = true;
        m.estimatedHours = 0;
        // `pushed` gives back the extended list, so its result has to be assigned for the plan to
        // change.
        p.plan().assignments = p.plan().assignments.pushed({uid, "1", 100});
    };
    // Dangling milestones: one at the plan's first date is a start, later ones need a predecessor.
    PlanRows rows = soundPlan();
    // 4 March is D's start and the first date of the plan, so this milestone may lack a
    // predecessor. Undated can't claim that exception and is flagged.
    milestone(rows, "Start", "2024-03-04");
    milestone(rows, "Late", "2024-03-20");
    milestone(rows, "Linked", "2024-03-20");
    milestone(rows, "Undated", "");
    rows.link("T5", "Linked");
    QualityReport const r = run(rows);
    QualityCheck const dangling = checkOf(r, "danglingMilestones");
    EXPECT_EQ(dangling.status, CheckStatus::Fail);
    EXPECT_EQ(dangling.denominator, 4);
    EXPECT_EQ(details(dangling), (Strings {"Late:milestone_no_predecessor", "Undated:milestone_no_predecessor"}));
    EXPECT_EQ(dangling.threshold, (QualityThreshold {"max", 0}));

    // Milestone share: 4 of 25 activities is 16 %.
    QualityCheck const share = checkOf(r, "milestoneShare");
    EXPECT_EQ(share.status, CheckStatus::Fail);
    // The four milestones join the 21 activities of the sound plan, and 4 / 25 is 16 %. In the
    // smaller plan below, 3 of 1 + 19 + 3 = 23 is about 13 % and passes.
    EXPECT_EQ(share.metric, 16);
    EXPECT_EQ(share.flagged, 4);
    EXPECT_EQ(share.denominator, 25);
    EXPECT_TRUE(share.items.empty());
    PlanRows fewer = soundPlan(19);
    for (char const* uid : {"M1", "M2", "M3"}) milestone(fewer, uid, "2024-03-11");
    EXPECT_EQ(checkOf(run(fewer), "milestoneShare").status, CheckStatus::Pass);  // 3 of 23

    // Predecessor overload: six distinct predecessors, a repeated link counted once.
    PlanRows busy = soundPlan();
    // T20 already follows T19, so these five links bring it to six predecessors. The second link
    // from T5 has another type but the same predecessor and adds nothing.
    for (char const* from : {"T1", "T2", "T3", "T4", "T5"}) busy.link(from, "T20");
    busy.link("T5", "T20", LinkType::SS);
    busy.link("T1", "T10");
    QualityCheck const overload = checkOf(run(busy), "predecessorOverload");
    EXPECT_EQ(overload.status, CheckStatus::Pass);  // 1 of 20
    EXPECT_EQ(overload.items.at(0), (QualityItem {"T20", "Task T20", "predecessors", 6, std::nullopt}));
    // T10 had T9 and T1; these four links bring it to six as well. Two overloaded tasks of twenty
    // fail where one passed.
    busy.link("T2", "T10");
    busy.link("T3", "T10");
    busy.link("T4", "T10");
    busy.link("T5", "T10");
    QualityCheck const twice = checkOf(run(busy), "predecessorOverload");
    EXPECT_EQ(twice.status, CheckStatus::Fail);
    EXPECT_EQ(details(twice), (Strings {"T10:predecessors", "T20:predecessors"}));

    // Outline depth: a leaf six levels down.
    PlanRows deep = soundPlan();
    // Each row is one level below the last, so L1 to L5 become summaries and L6 is the only leaf.
    // That leaf is the one item reported, and its level is the metric.
    for (int level = 1; level <= 6; ++level) deep.add(("L" + std::to_string(level)).c_str(), "", "", level);
    QualityCheck const depth = checkOf(run(deep), "outlineDepth");
    EXPECT_EQ(depth.status, CheckStatus::Fail);
    EXPECT_EQ(depth.metric, 6);
    EXPECT_EQ(depth.unit, "levels");
    EXPECT_EQ(depth.items.at(0), (QualityItem {"L6", "Task L6", "outline_level", 6, std::nullopt}));
    PlanRows five = soundPlan();
    for (int level = 1; level <= 5; ++level) five.add(("L" + std::to_string(level)).c_str(), "", "", level);
    EXPECT_EQ(checkOf(run(five), "outlineDepth").status, CheckStatus::Pass);
}

TEST(QualityCheck, Verdicts)
{
    struct Case {
        char const* name;
        std::function<void(PlanRows&)> change;
        char const* code;
        // Counts failed structure checks as well as numbered ones: the "too deep" case expects 1
        // from the outline depth alone.
        int failed;
        Strings drivers;
    };
    Case const cases[] = {
        {"sound", [](PlanRows&) {}, "sound", 0, {}},
        {"logic broken", [](PlanRows& p) { p.add("F", "2024-03-11", "2024-03-11"); }, "will_not_warn", 2, {"logic"}},
        {"behind its deadline", [](PlanRows& p) { p["T20"].deadline = "2024-04-04T17:00:00"; }, "behind", 1,
            {"negativeFloat"}},
        {"no resources", [](PlanRows& p) { p.plan().assignments = {}; }, "needs_attention", 1, {"resources"}},
        {"too deep",
            [](PlanRows& p) {
                for (int level = 1; level <= 6; ++level) p.add(("L" + std::to_string(level)).c_str(), "", "", level);
                // Completing the leaf keeps it out of the checks on open tasks. Left open and
                // without links, it would make logic fail at two of 21 and change the verdict.
                p["L6"].percentComplete = 100;
            },
            "needs_attention", 1, {"outlineDepth"}},
        {"nothing linked",
            [](PlanRows& p) {
                for (int i = 1; i <= 20; ++i) p[("T" + std::to_string(i)).c_str()].predecessorLinks = {};
            },
            "not_linked", 1, {}},
    };
    for (auto const& c : cases) {
        PlanRows rows = soundPlan();
        c.change(rows);
        QualityVerdict const v = run(rows).verdict;
        EXPECT_EQ(v.code, c.code) << c.name;
        EXPECT_EQ(v.failed, c.failed) << c.name;
        EXPECT_EQ(v.drivers, c.drivers) << c.name;
    }
}

TEST(QualityCheck, SourceFieldsAndGaps)
{
    Project converted;
    // Holds deadlines, baselines and activity ids but no constraints, so the two gaps can differ
    // from each other in the expectations below.
    converted.readFields = SourceFields {SourceField::Deadlines, SourceField::Baselines, SourceField::ActivityIds};
    FileKind const local {true, false};
    FileKind const cloud {false, false};
    std::string const site = "/plans/site.xml";
    std::string const workspace = "vendrix-workspace://project/abc";

    // For a local plan file the result is the full set of six fields, whatever `readFields` says.
    // For the cloud kind the project's own `readFields` decides.
    EXPECT_EQ(sourceFieldsRead(local, site, converted).size(), 6u);
    EXPECT_EQ(qualityGaps(local, site, converted), (QualityGaps {false, false}));
    EXPECT_EQ(sourceFieldsRead(cloud, "/plans/site.mpp", converted),
        (std::vector<SourceField> {SourceField::Deadlines, SourceField::Baselines, SourceField::ActivityIds}));
    // The first flag is for unread constraints and the second for unread baselines. The converted
    // project carried baselines but not constraints, so only the first is set.
    EXPECT_EQ(qualityGaps(cloud, "/plans/site.mpp", converted), (QualityGaps {true, false}));
    // A workspace project opens as local Project XML, yet carries none of them.
    EXPECT_TRUE(sourceFieldsRead(local, workspace, converted).empty());
    EXPECT_EQ(qualityGaps(local, workspace, converted), (QualityGaps {true, true}));
    // A project that records no fields read is treated as lacking both, so its checks on
    // constraints and baselines would not be assessed.
    EXPECT_EQ(qualityGaps(cloud, "/plans/site.mpp", Project {}), (QualityGaps {true, true}));
    EXPECT_TRUE(isWorkspacePlan(workspace));
    EXPECT_FALSE(isWorkspacePlan(site));
}

}  // namespace
}  // namespace vx
