/*
 * Builds small plans in memory, runs computeSchedule on them and checks the dates, slack, critical
 * flags, warnings and violations that come back. A test fills a Plan through add and link, changes
 * its input directly where it needs more, then calls run and picks single tasks out of the result
 * with find. Since run leaves the input as it is, a test can change one value and run again. Dates
 * are easiest to follow as working-day offsets from the project start: Monday 03-04 is 0, Friday
 * 03-08 is 4 and Monday 03-11 is 5.
 */
#include "schedule/engine.h"
#include "support/schedule_input.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Dereferences the parse result unchecked, so the text must be a valid date.
Day D(char const* ymd)
{
    return *parseLocalDate(ymd);
}

// Comparing dates as text makes a failed check print a readable date instead of a day number.
std::string K(Day d)
{
    return dayKey(d);
}

// Plans start on Monday 2024-03-04 on a Monday-to-Friday calendar of 8 hours.
struct Plan {
    ScheduleInput input;
    Plan()
    {
        input.projectStart = D("2024-03-04");
        // With the status date on the first day, the remaining work of a started task is laid from
        // its own start unless a test moves this date.
        input.statusDate = D("2024-03-04");
        input.calendar = defaultEngineCalendar(480);
        input.calendarName = "Mon-Fri, 8h";
    }
    // The returned reference points into input.tasks, and the next add may move that vector.
    // Finish with one task before adding another, or reach it by index afterwards.
    ScheduleInputTask& add(char const* id, double days)
    {
        ScheduleInputTask t;
        t.id = id;
        // Zero days makes a milestone and leaves both durations unset. Three days become 3 * 480 =
        // 1440 minutes, planned and remaining alike.
        t.isMilestone = days == 0;
        if (days > 0) t.originalDurationMinutes = t.remainingDurationMinutes = days * 480;
        input.tasks.push_back(t);
        return input.tasks.back();
    }
    // Call this after add: the link is stored on the task whose id is "to", and nothing happens if
    // there is none. The "from" id is not checked. The lag is in working days, and lagMinutes
    // stays empty so that it applies.
    void link(char const* from, char const* to, LinkType type = LinkType::FS, std::int64_t lag = 0)
    {
        for (auto& t : input.tasks)
            if (t.id == to) t.predecessors.push_back({from, type, lag, std::nullopt});
    }
    ScheduleResult run(Day today = D("2024-03-04")) const { return computeSchedule(input, today); }
};

// The reference points into r, so it must not be kept longer than the result. An unknown id fails
// the test but lets it go on, with a static empty task to keep the reference valid.
ScheduledTask const& find(ScheduleResult const& r, char const* id)
{
    for (auto const& t : r.tasks)
        if (t.id == id) return t;
    static ScheduledTask none;
    ADD_FAILURE() << "no result for " << id;
    return none;
}

TEST(Engine, NoTasks)
{
    Plan p;
    ScheduleResult r = p.run();
    EXPECT_EQ(r.warnings, std::vector<std::string> {"Project has no tasks"});
    EXPECT_EQ(r.projectFinish, r.projectStart);
    EXPECT_EQ(r.durationDays, 0);
    EXPECT_EQ(r.calendarUsed, "Mon-Fri, 8h");
}

TEST(Engine, UnlinkedPlansWarn)
{
    Plan p;
    // These tasks are built bare because add would give them a duration or make them milestones,
    // and the first warning is for plans with no dates, durations or links.
    p.input.tasks.push_back({});
    p.input.tasks.back().id = "a";
    p.input.tasks.push_back({});
    p.input.tasks.back().id = "b";
    ScheduleResult r = p.run();
    EXPECT_EQ(r.warnings,
        std::vector<std::string> {
            "No task in this project has dates, a duration or a dependency, so every task is placed on the first "
            "day and all of them read as critical. The critical path means nothing until tasks have dates or are "
            "linked."});
    for (auto const& t : r.tasks) {
        EXPECT_EQ(K(t.earliestStart), "2024-03-04");
        EXPECT_TRUE(t.isCritical);
    }
    // One start date is enough to replace the first warning with the one about missing links; the
    // link added further down clears that as well.
    p.input.tasks[1].startDate = D("2024-03-06");
    EXPECT_EQ(p.run().warnings,
        std::vector<std::string> {
            "No task in this project depends on another, so the critical path is only the tasks that finish last, "
            "not a chain of work. Link tasks to see the real critical path."});
    p.link("a", "b");
    EXPECT_TRUE(p.run().warnings.empty());
}

TEST(Engine, StartDateWithoutLinksPlacesTheTask)
{
    Plan p;
    // The task fills offsets 3 and 4, so the project lasts 5 days although only 2 are worked.
    p.add("a", 2).startDate = D("2024-03-07");  // 3 working days after the start
    ScheduleResult r = p.run();
    EXPECT_EQ(K(find(r, "a").earliestStart), "2024-03-07");
    EXPECT_EQ(K(find(r, "a").earliestFinish), "2024-03-08");
    EXPECT_EQ(find(r, "a").slackDays, 0);
    EXPECT_EQ(r.durationDays, 5);
}

TEST(Engine, LinkToAnUnknownTaskIsNoPredecessor)
{
    Plan p;
    auto& a = p.add("a", 1);
    a.startDate = D("2024-03-07");
    // No task is called "ghost", so the link is dropped and the start date still places the task.
    a.predecessors.push_back({"ghost", LinkType::FS, 0, std::nullopt});
    EXPECT_EQ(K(find(p.run(), "a").earliestStart), "2024-03-07");
}

TEST(Engine, FinishToStartWithLagInMinutes)
{
    Plan p;
    p.add("a", 2);
    p.add("b", 1);
    // Task a fills Monday and Tuesday, so b starts on offset 2, Wednesday 03-06. The lags below
    // move it from there: 2 days to Friday 03-08, -1 day to Tuesday 03-05.
    p.link("a", "b");
    EXPECT_EQ(K(find(p.run(), "b").earliestStart), "2024-03-06");
    p.input.tasks[1].predecessors[0].lagMinutes = 960;  // two days at 480 minutes
    p.input.tasks[1].predecessors[0].lag = 99;  // ignored: minutes win
    EXPECT_EQ(K(find(p.run(), "b").earliestStart), "2024-03-08");
    p.input.tasks[1].predecessors[0].lagMinutes = 720;  // 1.5 days round half up
    EXPECT_EQ(K(find(p.run(), "b").earliestStart), "2024-03-08");
    p.input.tasks[1].predecessors[0].lagMinutes = -720;  // -1.5 rounds to -1
    EXPECT_EQ(K(find(p.run(), "b").earliestStart), "2024-03-05");
}

TEST(Engine, EveryLinkTypeWithLags)
{
    // A works Wed 03-06 .. Fri 03-08 (offsets 2..4); B lasts 2 days.
    struct Case {
        LinkType type;
        std::int64_t lag;
        char const* start;
        char const* finish;
    };
    // In offsets, a starts at 2 and the first day after it is 5. FS puts the start of b at 5 + lag
    // and SS at 2 + lag. FF ends b with a, so b starts at 3 + lag, and SF ends b just before a
    // starts, so b starts at 0 + lag. The last row would start at -1 and is held at the project
    // start.
    Case const cases[] = {
        {LinkType::FS, 0, "2024-03-11", "2024-03-12"},
        {LinkType::FS, 2, "2024-03-13", "2024-03-14"},
        {LinkType::FS, -1, "2024-03-08", "2024-03-11"},
        {LinkType::SS, 0, "2024-03-06", "2024-03-07"},
        {LinkType::SS, 2, "2024-03-08", "2024-03-11"},
        {LinkType::SS, -1, "2024-03-05", "2024-03-06"},
        {LinkType::FF, 0, "2024-03-07", "2024-03-08"},
        {LinkType::FF, 2, "2024-03-11", "2024-03-12"},
        {LinkType::FF, -1, "2024-03-06", "2024-03-07"},
        {LinkType::SF, 0, "2024-03-04", "2024-03-05"},
        {LinkType::SF, 3, "2024-03-07", "2024-03-08"},
        {LinkType::SF, -1, "2024-03-04", "2024-03-05"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(linkTypeCode(c.type)) + " " + std::to_string(c.lag));
        Plan p;
        p.add("a", 3).startDate = D("2024-03-06");
        p.add("b", 2);
        p.link("a", "b", c.type, c.lag);
        ScheduleResult r = p.run();
        EXPECT_EQ(K(find(r, "a").earliestStart), "2024-03-06");
        EXPECT_EQ(K(find(r, "b").earliestStart), c.start);
        EXPECT_EQ(K(find(r, "b").earliestFinish), c.finish);
    }
}

TEST(Engine, CycleGivesNoTaskResults)
{
    Plan p;
    p.add("a", 1);
    p.add("b", 1);
    // Task c is outside the loop, yet it gets no result either: one cycle empties the whole list.
    p.add("c", 1);
    p.link("a", "b");
    p.link("b", "a");
    ScheduleResult r = p.run();
    EXPECT_TRUE(r.tasks.empty());
    EXPECT_TRUE(r.criticalPath.empty());
    EXPECT_EQ(r.warnings, std::vector<std::string> {"Circular dependency detected - schedule may be incomplete"});
    EXPECT_EQ(r.projectFinish, r.projectStart);
    EXPECT_EQ(r.durationDays, 0);
}

TEST(Engine, ProgressStates)
{
    Plan p;
    // Ten days run to Friday 03-15, so a follower that obeyed its link would start on Monday
    // 03-18.
    p.add("pred", 10);
    auto& started = p.add("started", 3);  // keeps its actual start whatever the link says
    started.actualStart = started.startDate = D("2024-03-05");
    started.status = TaskStatus::IN_PROGRESS;
    auto& done = p.add("done", 2);
    done.startDate = D("2024-03-04");
    // Two days from 03-04 would end on 03-05, so the finish on 03-06 can only come from the due
    // date.
    done.dueDate = D("2024-03-06");  // the last day is its due date, whatever the duration says
    done.status = TaskStatus::DONE;
    p.link("pred", "started");
    p.link("pred", "done");
    ScheduleResult r = p.run();
    EXPECT_EQ(K(find(r, "started").earliestStart), "2024-03-05");
    EXPECT_EQ(K(find(r, "started").earliestFinish), "2024-03-07");
    EXPECT_EQ(K(find(r, "done").earliestStart), "2024-03-04");
    EXPECT_EQ(K(find(r, "done").earliestFinish), "2024-03-06");
    EXPECT_FALSE(find(r, "done").isCritical);
}

TEST(Engine, RemainingWorkIsLaidAfterTheStatusDate)
{
    struct Case {
        char const* status;
        std::optional<double> remaining;
        char const* finish;
    };
    // The task starts on Monday 03-04 and is planned for 3 days. What remains is laid from the
    // status day or the first working day after it, so 960 minutes from Thursday 03-07 fill
    // Thursday and Friday.
    Case const cases[] = {
        {"2024-03-07", 960, "2024-03-08"},  // Thu and Fri
        {"2024-03-09", 960, "2024-03-12"},  // a Saturday: Mon and Tue
        {"2024-03-07", 0, "2024-03-06"},  // nothing left: done by the day before the status day
        {"2024-03-07", std::nullopt, "2024-03-11"},  // unknown: the planned 3 days from the status day
        {"2024-03-01", 960, "2024-03-05"},  // status before the start: from the start
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.status);
        Plan p;
        auto& t = p.add("t", 3);
        t.actualStart = t.startDate = D("2024-03-04");
        t.status = TaskStatus::IN_PROGRESS;
        // Replaces the remaining time set by add but keeps the original 3 days, which the row with
        // no remaining value falls back on.
        t.remainingDurationMinutes = c.remaining;
        p.input.statusDate = D(c.status);
        ScheduleResult r = p.run();
        EXPECT_EQ(K(find(r, "t").earliestStart), "2024-03-04");
        EXPECT_EQ(K(find(r, "t").earliestFinish), c.finish);
    }
}

TEST(Engine, EachConstraintType)
{
    // T lasts 2 days and may not start before Wed 03-06 (its predecessor).
    struct Case {
        Constraint type;
        char const* date;
        char const* start;
        char const* finish;
        char const* violation;  // nullptr: none
    };
    // The link alone gives 03-06 to 03-07. SNET and FNET can only push the task later, and MSO and
    // MFO set the date even against the link. SNLT and FNLT leave the dates alone and report a
    // miss. For the finish types the start is counted back: a finish on 03-12 with 2 days means a
    // start on 03-11.
    Case const cases[] = {
        {Constraint::SNET, "2024-03-11", "2024-03-11", "2024-03-12", nullptr},
        {Constraint::SNET, "2024-03-04", "2024-03-06", "2024-03-07", nullptr},
        {Constraint::SNLT, "2024-03-11", "2024-03-06", "2024-03-07", nullptr},
        {Constraint::SNLT, "2024-03-05", "2024-03-06", "2024-03-07",
            "Scheduled to start Mar 6 but must start no later than Mar 5"},
        {Constraint::MSO, "2024-03-05", "2024-03-05", "2024-03-06", nullptr},  // earlier than the link allows
        {Constraint::MSO, "2024-03-12", "2024-03-12", "2024-03-13", nullptr},
        {Constraint::FNET, "2024-03-12", "2024-03-11", "2024-03-12", nullptr},
        {Constraint::FNET, "2024-03-05", "2024-03-06", "2024-03-07", nullptr},
        {Constraint::FNLT, "2024-03-08", "2024-03-06", "2024-03-07", nullptr},
        {Constraint::FNLT, "2024-03-06", "2024-03-06", "2024-03-07",
            "Scheduled to finish Mar 7 but must finish no later than Mar 6"},
        {Constraint::MFO, "2024-03-13", "2024-03-12", "2024-03-13", nullptr},
        {Constraint::ALAP, nullptr, "2024-03-06", "2024-03-07", nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(constraintCode(c.type)) + " " + (c.date ? c.date : ""));
        Plan p;
        p.add("pred", 2);
        auto& t = p.add("t", 2);
        t.constraintType = c.type;
        if (c.date) t.constraintDate = D(c.date);
        p.link("pred", "t");
        ScheduleResult r = p.run();
        EXPECT_EQ(K(find(r, "t").earliestStart), c.start);
        EXPECT_EQ(K(find(r, "t").earliestFinish), c.finish);
        if (c.violation) {
            // Stops the test if the list is empty, since the next lines read its first entry.
            ASSERT_EQ(r.constraintViolations.size(), 1u);
            EXPECT_EQ(r.constraintViolations[0].message, c.violation);
            EXPECT_EQ(r.constraintViolations[0].taskId, "t");
            // The task kept the dates its link gave it, so the limit was reported but not applied.
            EXPECT_FALSE(r.constraintViolations[0].enforced);
        } else {
            EXPECT_TRUE(r.constraintViolations.empty());
        }
    }
}

TEST(Engine, ViolationsOfStartedTasksAndTheirMessages)
{
    // Started tasks never move, so their constraints can only be reported.
    struct Case {
        Constraint type;
        char const* date;
        char const* message;
        char const* computed;
    };
    // The task runs from 03-05 to 03-06. Start constraints report the start as the computed date
    // and finish constraints report the finish.
    Case const cases[] = {
        {Constraint::SNET, "2024-03-06", "Started Mar 5, before the \"start no earlier than Mar 6\" constraint",
            "2024-03-05"},
        {Constraint::MSO, "2024-03-04", "Scheduled to start Mar 5 but must start on Mar 4", "2024-03-05"},
        {Constraint::FNET, "2024-03-08",
            "Scheduled to finish Mar 6, before the \"finish no earlier than Mar 8\" constraint", "2024-03-06"},
        {Constraint::MFO, "2024-03-05", "Scheduled to finish Mar 6 but must finish on Mar 5", "2024-03-06"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(constraintCode(c.type));
        Plan p;
        auto& t = p.add("t", 2);
        t.actualStart = t.startDate = D("2024-03-05");
        t.status = TaskStatus::IN_PROGRESS;
        t.constraintType = c.type;
        t.constraintDate = D(c.date);
        ScheduleResult r = p.run();
        ASSERT_EQ(r.constraintViolations.size(), 1u);
        EXPECT_EQ(r.constraintViolations[0].message, c.message);
        EXPECT_EQ(K(r.constraintViolations[0].computedDate), c.computed);
        EXPECT_EQ(K(r.constraintViolations[0].constraintDate), c.date);
    }
}

TEST(Engine, ConstraintOnADayOffCountsAsTheNextWorkingDay)
{
    Plan p;
    // Ten days put t at offset 10, Monday 03-18. The Saturday limit counts as offset 5, so the
    // slack is 5 - 10 = -5, while the message still names the date as entered, Mar 9.
    p.add("pred", 10);
    auto& t = p.add("t", 1);
    t.constraintType = Constraint::SNLT;
    t.constraintDate = D("2024-03-09");  // a Saturday: Monday 03-11 counts
    p.link("pred", "t");
    ScheduleResult r = p.run();
    ASSERT_EQ(r.constraintViolations.size(), 1u);
    EXPECT_EQ(r.constraintViolations[0].message, "Scheduled to start Mar 18 but must start no later than Mar 9");
    EXPECT_EQ(find(r, "t").slackDays, -5);  // late start bound to Monday 03-11

    Plan q;
    auto& m = q.add("m", 1);
    m.constraintType = Constraint::MSO;
    m.constraintDate = D("2024-03-09");
    // The task starts two days after the date entered, and this is no violation because the check
    // also uses the moved date.
    EXPECT_EQ(K(find(q.run(), "m").earliestStart), "2024-03-11");
    EXPECT_TRUE(q.run().constraintViolations.empty());
}

TEST(Engine, ZeroDurationConstraintsAndDeadlines)
{
    struct Case {
        Constraint type;
        char const* date;
        char const* deadline;
        char const* at;
        std::int64_t slack;
    };
    // The link puts the milestone at offset 4. A limit or deadline on 03-06 is offset 2, so the
    // slack is 2 - 4 = -2, and the milestone itself stays on 03-08. Only MFO pulls it earlier.
    Case const cases[] = {
        {Constraint::MFO, "2024-03-05", nullptr, "2024-03-05", 0},  // before its predecessor allows
        {Constraint::FNET, "2024-03-12", nullptr, "2024-03-12", 0},  // pushed forward
        {Constraint::FNET, "2024-03-05", nullptr, "2024-03-08", 0},  // already later
        {Constraint::FNLT, "2024-03-06", nullptr, "2024-03-08", -2},
        {Constraint::ASAP, nullptr, "2024-03-06", "2024-03-08", -2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(constraintCode(c.type));
        Plan p;
        p.add("pred", 4);  // ends Thu 03-07; the milestone falls on Fri 03-08
        auto& m = p.add("m", 0);
        m.constraintType = c.type;
        if (c.date) m.constraintDate = D(c.date);
        if (c.deadline) m.deadline = D(c.deadline);
        p.link("pred", "m");
        ScheduleResult r = p.run();
        EXPECT_EQ(K(find(r, "m").earliestStart), c.at);
        // With no duration, start and finish fall on the same day.
        EXPECT_EQ(K(find(r, "m").earliestFinish), c.at);
        EXPECT_EQ(find(r, "m").slackDays, c.slack);
        EXPECT_EQ(find(r, "m").isCritical, c.slack <= 0);
    }
}

TEST(Engine, DeadlineMissCapsTheLateFinish)
{
    Plan p;
    auto& t = p.add("t", 5);  // Mon 03-04 .. Fri 03-08
    t.deadline = D("2024-03-06");
    // Keeps the project going until 03-15. Without its deadline t would have 5 days of slack, so
    // the -2 below shows that the deadline, not the project end, sets the late finish.
    p.add("other", 10);
    ScheduleResult r = p.run();
    ASSERT_EQ(r.deadlineMisses.size(), 1u);
    EXPECT_EQ(r.deadlineMisses[0].daysLate, 2);
    EXPECT_EQ(K(r.deadlineMisses[0].deadline), "2024-03-06");
    EXPECT_EQ(K(r.deadlineMisses[0].computedFinish), "2024-03-08");
    EXPECT_EQ(find(r, "t").slackDays, -2);
    EXPECT_TRUE(find(r, "t").isCritical);
}

TEST(Engine, AsLateAsPossible)
{
    Plan p;
    // Fills offsets 0 to 4, so "end" starts at offset 5, Monday 03-11. That leaves "alap" four
    // days to move, from offset 0 to 4.
    p.add("long", 5);
    auto& alap = p.add("alap", 1);
    alap.constraintType = Constraint::ALAP;
    p.add("end", 1);
    p.link("long", "end");
    p.link("alap", "end");
    ScheduleResult r = p.run();
    EXPECT_EQ(K(find(r, "alap").earliestStart), "2024-03-08");  // the day before "end"
    // Slack is measured after the move, so a task placed as late as possible has none left and
    // counts as critical.
    EXPECT_EQ(find(r, "alap").slackDays, 0);
    EXPECT_TRUE(find(r, "alap").isCritical);
    EXPECT_EQ(K(find(r, "end").earliestStart), "2024-03-11");
}

TEST(Engine, MustStartOnHoldsWhenThePlanHasAnAlapTask)
{
    // An unrelated ALAP task once let the second pass pull must-start-on and
    // must-finish-on tasks off their dates.
    Plan p;
    // Five days would push both followers to Monday 03-11, so the dates checked below hold only if
    // the constraints beat the links.
    p.add("pred", 5);
    auto& mso = p.add("mso", 1);
    mso.constraintType = Constraint::MSO;
    mso.constraintDate = D("2024-03-05");
    auto& mfo = p.add("mfo", 2);
    mfo.constraintType = Constraint::MFO;
    mfo.constraintDate = D("2024-03-06");
    p.link("pred", "mso");
    p.link("pred", "mfo");
    auto& alap = p.add("alap", 1);
    alap.constraintType = Constraint::ALAP;
    ScheduleResult r = p.run();
    EXPECT_EQ(K(find(r, "mso").earliestStart), "2024-03-05");
    EXPECT_EQ(K(find(r, "mfo").earliestFinish), "2024-03-06");
    // With no follower, the task moves to the last day of the project, which "pred" sets at 03-08.
    EXPECT_EQ(K(find(r, "alap").earliestStart), "2024-03-08");
    EXPECT_EQ(K(r.projectFinish), "2024-03-08");
    EXPECT_EQ(r.durationDays, 5);
    EXPECT_TRUE(r.constraintViolations.empty());
}

TEST(Engine, DurationsFromDatesAndHours)
{
    struct Case {
        std::optional<double> original;
        char const* start;
        char const* due;
        std::optional<double> hours;
        bool milestone;
        char const* finish;
    };
    // The rows try the sources of a duration: original minutes, start and due dates, estimated
    // hours, then none. Counting both ends, 03-04 to 03-11 is 6 working days. In the last row the
    // milestone flag overrides the 3 planned days, so the task ends where it starts.
    Case const cases[] = {
        {480 * 3, nullptr, nullptr, std::nullopt, false, "2024-03-06"},
        {std::nullopt, "2024-03-04", "2024-03-11", std::nullopt, false, "2024-03-11"},
        {std::nullopt, "2024-03-06", "2024-03-05", std::nullopt, false, "2024-03-06"},  // due before start: 0 days
        {std::nullopt, nullptr, nullptr, 12.0, false, "2024-03-05"},  // 1.5 days make 2
        {std::nullopt, nullptr, nullptr, std::nullopt, false, "2024-03-04"},  // unknown: 1 day
        {480 * 3, nullptr, nullptr, std::nullopt, true, "2024-03-04"},
    };
    for (auto const& c : cases) {
        Plan p;
        // Built by hand because add sets a duration or the milestone flag, and either would hide
        // the source under test.
        ScheduleInputTask t;
        t.id = "t";
        t.originalDurationMinutes = c.original;
        if (c.start) t.startDate = D(c.start);
        if (c.due) t.dueDate = D(c.due);
        t.estimatedHours = c.hours;
        t.isMilestone = c.milestone;
        p.input.tasks.push_back(t);
        EXPECT_EQ(K(find(p.run(), "t").earliestFinish), c.finish) << (c.start ? c.start : "") << " " << c.finish;
    }
}

TEST(Engine, TodayStandsInForMissingDates)
{
    Plan p;
    p.input.projectStart.reset();
    p.input.statusDate.reset();
    p.add("a", 1);
    ScheduleResult r = p.run(D("2024-03-09"));  // a Saturday
    EXPECT_EQ(K(r.projectStart), "2024-03-11");
    // Only the project start moves to a working day; the status date stays on the Saturday.
    EXPECT_EQ(K(r.statusDate), "2024-03-09");
    EXPECT_EQ(K(find(r, "a").earliestStart), "2024-03-11");
}

TEST(Engine, AbsurdInputsStayBounded)
{
    Plan p;
    auto& huge = p.add("huge", 0);
    // Calling add with 0 set the milestone flag, which must be cleared for the duration of a
    // billion days to count.
    huge.isMilestone = false;
    huge.originalDurationMinutes = 480.0 * 1e9;
    auto& after = p.add("after", 1);
    // Added as it stands to any finish above zero, this lag would overflow 64 bits, so it has to
    // be limited first.
    after.predecessors.push_back({"huge", LinkType::FS, INT64_MAX, std::nullopt});
    auto& lead = p.add("lead", 1);
    // The minutes win over the lag of 0 and point far before the plan, so the task is held at the
    // project start.
    lead.predecessors.push_back({"huge", LinkType::SS, 0, -1e300});
    auto& far = p.add("far", 1);
    far.constraintType = Constraint::MSO;
    far.constraintDate = D("9999-12-31");
    auto& hours = p.add("hours", 0);
    hours.isMilestone = false;
    // Close to the largest double: multiplying it by 60 already gives infinity, so the day count
    // must be capped before it becomes an integer.
    hours.estimatedHours = 1e308;
    ScheduleResult r = p.run();
    ASSERT_EQ(r.tasks.size(), 5u);
    EXPECT_EQ(find(r, "huge").earliestFinish, kLastDay);
    EXPECT_EQ(find(r, "after").earliestStart, kLastDay);
    EXPECT_EQ(K(find(r, "lead").earliestStart), "2024-03-04");
    EXPECT_EQ(K(find(r, "far").earliestStart), "9999-12-31");
    EXPECT_EQ(find(r, "hours").earliestFinish, kLastDay);
    EXPECT_EQ(r.projectFinish, kLastDay);
    // The duration counts working days and is not cut off with the dates: the finish stops at
    // kLastDay while the count still passes a billion.
    EXPECT_GT(r.durationDays, 1'000'000'000);
}

TEST(Engine, LongChainsAndCyclesDoNotHang)
{
    Plan p;
    // A walk that called itself from task to task would nest 20,000 deep on this chain.
    for (int i = 0; i < 20000; ++i) {
        std::string id = std::to_string(i);
        p.add("", 1).id = id;
        // Adds the predecessor directly, since link searches the whole list and would make about
        // 200 million comparisons over the loop.
        if (i > 0) p.input.tasks.back().predecessors.push_back({std::to_string(i - 1), LinkType::FS, 0, std::nullopt});
    }
    ScheduleResult r = p.run();
    EXPECT_EQ(r.durationDays, 20000);
    EXPECT_EQ(r.criticalPath.size(), 20000u);
    // Ties the first task to the last, so the whole chain becomes one cycle and no task gets a
    // result.
    p.input.tasks[0].predecessors.push_back({"19999", LinkType::FS, 0, std::nullopt});
    EXPECT_TRUE(p.run().tasks.empty());
}

}  // namespace
}  // namespace vx
