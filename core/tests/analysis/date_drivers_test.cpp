// Why each task starts when it does. Plans start Monday 2024-03-04 on a
// Monday-to-Friday week unless a case says otherwise.

#include "analysis/date_drivers.h"

#include "support/analyses_support.h"
#include "support/plan_generator.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace vx {
namespace {

using testing::D;
using testing::PlanRows;

// The drive of task T in a plan that also holds A (2024-03-04..05, 16 hours).
struct ReasonCase {
    // Printed with failed checks, since all cases run inside one test.
    char const* name;
    // Runs after A and T were added, so a case states only what differs from the defaults: A on
    // Monday and Tuesday, T on Monday 2024-03-04 for 8 hours, no link between them.
    std::function<void(PlanRows&)> setUp;
    DriveReason reason;
    char const* allowedStart;  // "" for none
    // Working days between the allowed start and the saved one, without a sign: a day late and a
    // day early both give 1, and the reason tells them apart. It stays 0 for the other reasons,
    // even where the two dates differ.
    std::int64_t gapDays;
};

// Each case builds its own plan and reads the drive of T. Where a link and a no-earlier-than
// constraint both set a bound, the later date decides and names the reason; a must-start-on date
// replaces the link's bound altogether.
TEST(DateDrivers, EveryReason)
{
    // With its default type and lag, link() ties T's start to A's finish: A ends on Tuesday the
    // 5th, so T may start on Wednesday the 6th.
    auto linkedFromA = [](PlanRows& p) { p.link("A", "T"); };
    ReasonCase const cases[] = {
        {"first task on the project start", [](PlanRows&) {}, DriveReason::projectStart, "2024-03-04", 0},
        {"own later date", [](PlanRows& p) { p["T"].start = "2024-03-07T08:00:00"; }, DriveReason::ownDate,
            "2024-03-07", 0},
        {"placed by its predecessor",
            [&](PlanRows& p) {
                linkedFromA(p);
                p["T"].start = "2024-03-06T08:00:00";
            },
            DriveReason::predecessors, "2024-03-06", 0},
        {"two working days after its links allow, despite a constraint",
            [&](PlanRows& p) {
                // The link allows the 6th and the constraint already the 5th, so the link's date
                // stands. T is saved on Friday the 8th, two working days after it.
                linkedFromA(p);
                p["T"].start = "2024-03-08T08:00:00";
                p["T"].constraintType = Constraint::SNET;
                p["T"].constraintDate = "2024-03-05T08:00:00";
            },
            DriveReason::later, "2024-03-06", 2},
        {"before its links allow",
            [&](PlanRows& p) {
                // T is saved on the 5th, one working day before the link allows; the gap is
                // reported as 1, not as -1.
                linkedFromA(p);
                p["T"].start = "2024-03-05T08:00:00";
            },
            DriveReason::earlier, "2024-03-06", 1},
        {"must start on, before what its predecessor allows",
            [&](PlanRows& p) {
                // MSO holds the start at its own date although the link asks for the 6th, so the
                // allowed start is the 5th and there is no gap.
                linkedFromA(p);
                p["T"].start = "2024-03-05T08:00:00";
                p["T"].constraintType = Constraint::MSO;
                p["T"].constraintDate = "2024-03-05T08:00:00";
            },
            DriveReason::constraint, "2024-03-05", 0},
        {"must start on, saved a day after it",
            [&](PlanRows& p) {
                // T is saved exactly where the link allows it, yet the link is not the reason: MSO
                // moves the allowed start to the 5th, and the 6th counts as one working day later.
                linkedFromA(p);
                p["T"].start = "2024-03-06T08:00:00";
                p["T"].constraintType = Constraint::MSO;
                p["T"].constraintDate = "2024-03-05T08:00:00";
            },
            DriveReason::later, "2024-03-05", 1},
        {"must finish on, two-day task",
            [](PlanRows& p) {
                // A finish date becomes a start by counting the duration back: 16 hours are two
                // days, so a finish on Friday the 8th means a start on Thursday the 7th.
                p["T"].start = "2024-03-07T08:00:00";
                p["T"].estimatedHours = 16;
                p["T"].constraintType = Constraint::MFO;
                p["T"].constraintDate = "2024-03-08T17:00:00";
            },
            DriveReason::constraint, "2024-03-07", 0},
        {"finish no earlier than, two-day task",
            [](PlanRows& p) {
                // Counted back in the same way as MFO. The resulting Thursday lies after the
                // project start, so the constraint is what holds T there.
                p["T"].start = "2024-03-07T08:00:00";
                p["T"].estimatedHours = 16;
                p["T"].constraintType = Constraint::FNET;
                p["T"].constraintDate = "2024-03-08T17:00:00";
            },
            DriveReason::constraint, "2024-03-07", 0},
        {"start no earlier than, no links",
            [](PlanRows& p) {
                // The same saved start without the constraint is the ownDate case near the top of
                // the table.
                p["T"].start = "2024-03-07T08:00:00";
                p["T"].constraintType = Constraint::SNET;
                p["T"].constraintDate = "2024-03-07T08:00:00";
            },
            DriveReason::constraint, "2024-03-07", 0},
        {"start no earlier than, above its links",
            [&](PlanRows& p) {
                // Two bounds compete, the 6th from the link and the 7th from the constraint; the
                // later one gives both the allowed start and the reason.
                linkedFromA(p);
                p["T"].start = "2024-03-07T08:00:00";
                p["T"].constraintType = Constraint::SNET;
                p["T"].constraintDate = "2024-03-07T08:00:00";
            },
            DriveReason::constraint, "2024-03-07", 0},
        {"start no earlier than, below its links",
            [&](PlanRows& p) {
                // The bounds change places: the constraint's 5th lies before the link's 6th, so
                // the constraint is passed over.
                linkedFromA(p);
                p["T"].start = "2024-03-06T08:00:00";
                p["T"].constraintType = Constraint::SNET;
                p["T"].constraintDate = "2024-03-05T08:00:00";
            },
            DriveReason::predecessors, "2024-03-06", 0},
        {"start no later than never bounds",
            [](PlanRows& p) {
                // An upper limit cannot push a start later, so the 8th plays no part and T keeps
                // the project start as its reason.
                p["T"].constraintType = Constraint::SNLT;
                p["T"].constraintDate = "2024-03-08T08:00:00";
            },
            DriveReason::projectStart, "2024-03-04", 0},
        {"finish no later than never bounds",
            [&](PlanRows& p) {
                // The limit falls on the very day T is worked, and the link is still named as the
                // reason.
                linkedFromA(p);
                p["T"].start = "2024-03-06T08:00:00";
                p["T"].constraintType = Constraint::FNLT;
                p["T"].constraintDate = "2024-03-06T17:00:00";
            },
            DriveReason::predecessors, "2024-03-06", 0},
        {"a lead leaves it on the project start", [](PlanRows& p) { p.link("A", "T", LinkType::SS, -1); },
            DriveReason::projectStart, "2024-03-04", 0},
        {"manually scheduled",
            [&](PlanRows& p) {
                // The allowed start is still worked out from the link, the 6th. T is saved on
                // Monday the 11th, three working days on, but a manual task reports no gap.
                linkedFromA(p);
                p["T"].start = "2024-03-11T08:00:00";
                p["T"].isManual = true;
            },
            DriveReason::manual, "2024-03-06", 0},
        {"started",
            [&](PlanRows& p) {
                // Progress on the task takes precedence over `later`: the link's date is reported,
                // but the distance from the 6th to the 11th is not counted as a gap.
                linkedFromA(p);
                p["T"].start = "2024-03-11T08:00:00";
                p["T"].percentComplete = 30;
            },
            DriveReason::started, "2024-03-06", 0},
        {"as late as possible",
            [](PlanRows& p) {
                // For ALAP the saved start itself is reported as the allowed one, so there is no
                // gap even though the project starts a week earlier.
                p["T"].start = "2024-03-11T08:00:00";
                p["T"].constraintType = Constraint::ALAP;
            },
            DriveReason::alap, "2024-03-11", 0},
        {"no start of its own",
            [](PlanRows& p) {
                // The project start is known here, but it is not used as a substitute: without
                // dates of its own T gets no allowed start.
                p["T"].start = DateText();
                p["T"].finish = DateText();
            },
            DriveReason::undated, "", 0},
    };
    for (auto const& c : cases) {
        PlanRows rows;
        rows.add("A", "2024-03-04", "2024-03-05").estimatedHours = 16;
        // T has hours but no finish, so a case can move its start without having to move a finish
        // along with it.
        rows.add("T", "2024-03-04", "").estimatedHours = 8;
        c.setUp(rows);
        Project const plan = rows.build();
        DateDrivers const drivers = analyzeDateDrivers(plan);
        DateDrive const* drive = drivers.driveOf("T");
        // Fatal on purpose: the lines below read through the pointer.
        ASSERT_NE(drive, nullptr) << c.name;
        // Compared as names, so that a failure prints the reason in words.
        EXPECT_STREQ(driveReasonName(drive->reason), driveReasonName(c.reason)) << c.name;
        // A missing start becomes an empty string, which is how the table writes it.
        EXPECT_EQ(drive->allowedStart ? dayKey(*drive->allowedStart) : "", c.allowedStart) << c.name;
        EXPECT_EQ(drive->gapDays, c.gapDays) << c.name;
    }
}

TEST(DateDrivers, PlanWithoutAnyDateLeavesEveryTaskUndated)
{
    PlanRows rows("");
    rows.add("A");
    rows.add("B");
    // The link has no date at either end. It must still be listed under B, only without a start
    // that it allows, and the gap must stay 0 instead of being measured from a missing date.
    rows.link("A", "B");
    DateDrivers const drivers = analyzeDateDrivers(rows.build());
    ASSERT_EQ(drivers.drives.size(), 2u);
    for (auto const& drive : drivers.drives) {
        EXPECT_EQ(drive.reason, DriveReason::undated) << drive.uid.view();
        EXPECT_FALSE(drive.allowedStart);
        EXPECT_EQ(drive.gapDays, 0);
        for (auto const& link : drive.predecessors) EXPECT_FALSE(link.allowsStart);
    }
    ASSERT_EQ(drivers.driveOf("B")->predecessors.size(), 1u);
    EXPECT_EQ(drivers.calendarName, "Mon-Fri, 8h");
}

// The start each link type allows on its own. The predecessor A runs
// 2024-03-04..06 (three days); T lasts two days.
TEST(DateDrivers, StartEachLinkAllows)
{
    struct Case {
        char const* name;
        LinkType type;
        // Gives way to `lagMinutes` when both are set: the second case has half a day here and 960
        // minutes there, and the minutes decide.
        double lagDays;
        // Turned into days of eight hours, so 960 minutes are two days.
        std::optional<std::int64_t> lagMinutes;
        // Changes the row of A right after it is added, before its hours are filled in.
        std::function<void(ProjectTask&)> predecessor;
        char const* allows;
        std::int64_t lagInDays;
    };
    auto keep = [](ProjectTask&) {};
    // FS starts T on the working day after A ends, Thursday the 7th; two days of lag lead over the
    // weekend to Monday the 11th. FF lets T end with A on the 6th, so its two days begin on the
    // 5th. SF has T done before A starts on Monday the 4th, so T takes Thursday 2024-02-29 and
    // Friday 2024-03-01.
    Case const cases[] = {
        {"finish to start", LinkType::FS, 0, std::nullopt, keep, "2024-03-07", 0},
        {"finish to start, lag minutes win", LinkType::FS, 0.5, 960, keep, "2024-03-11", 2},
        {"start to start", LinkType::SS, 1, std::nullopt, keep, "2024-03-05", 1},
        {"finish to finish", LinkType::FF, 0, std::nullopt, keep, "2024-03-05", 0},
        {"start to finish", LinkType::SF, 0, std::nullopt, keep, "2024-02-29", 0},
        {"from a milestone", LinkType::FS, 0, std::nullopt,
            [](ProjectTask& a) {
                // A milestone takes up no working time, so its successor may start on the day it
                // falls, the 6th, and not only on the 7th.
                a.isMilestone = true;
                a.start = "2024-03-06T08:00:00";
                a.estimatedHours = 0;
            },
            "2024-03-06", 0},
        {"from a task without a finish", LinkType::FS, 0, std::nullopt, [](ProjectTask& a) { a.finish = DateText(); },
            "2024-03-07", 0},
        {"from an undated task", LinkType::FS, 0, std::nullopt,
            [](ProjectTask& a) {
                // With the start gone too there is nothing to count a finish from, unlike the case
                // above, so the link allows no date.
                a.start = DateText();
                a.finish = DateText();
            },
            "", 0},
    };
    for (auto const& c : cases) {
        PlanRows rows;
        c.predecessor(rows.add("A", "2024-03-04", "2024-03-06"));
        // When A has no finish, these hours supply it: 24 hours are three days, the 4th to the
        // 6th, which leads to the same 7th as a saved finish. A milestone has to keep 0.
        rows["A"].estimatedHours = rows["A"].isMilestone ? 0 : 24;
        // Saved after the latest date in the table, the 11th, so that a link's allowed start
        // cannot be confused with T's own.
        rows.add("T", "2024-03-12", "2024-03-13").estimatedHours = 16;
        rows.link("A", "T", c.type, c.lagDays, c.lagMinutes);
        DateDrivers const drivers = analyzeDateDrivers(rows.build());
        auto const& links = drivers.driveOf("T")->predecessors;
        ASSERT_EQ(links.size(), 1u) << c.name;
        EXPECT_EQ(links[0].uid, "A");
        EXPECT_EQ(links[0].type, c.type) << c.name;
        EXPECT_EQ(links[0].lagDays, c.lagInDays) << c.name;
        EXPECT_EQ(links[0].allowsStart ? dayKey(*links[0].allowsStart) : "", c.allows) << c.name;
        // The same link seen from A. It is listed even when A is undated and allows nothing.
        auto const& successors = drivers.successorsOfTask("A");
        ASSERT_EQ(successors.size(), 1u);
        EXPECT_EQ(successors[0], (SuccessorLink {"T", c.type, c.lagInDays}));
    }
}

// Driving is judged link by link. A and B both end on the 5th and so allow the 6th, where T is
// saved; both drive it, and neither hides the other. The predecessors are expected in the order
// the links were drawn.
TEST(DateDrivers, EveryLinkThatAllowsTheSavedStartDrives)
{
    PlanRows rows;
    rows.add("A", "2024-03-04", "2024-03-05").estimatedHours = 16;
    rows.add("B", "2024-03-04", "2024-03-05").estimatedHours = 16;
    rows.add("C", "2024-03-04", "2024-03-04").estimatedHours = 8;
    rows.add("T", "2024-03-06", "2024-03-06").estimatedHours = 8;
    rows.link("A", "T");
    rows.link("B", "T");
    rows.link("C", "T");
    DateDrivers const drivers = analyzeDateDrivers(rows.build());
    DateDrive const& t = *drivers.driveOf("T");
    EXPECT_EQ(t.reason, DriveReason::predecessors);
    ASSERT_EQ(t.predecessors.size(), 3u);
    EXPECT_TRUE(t.predecessors[0].driving);
    EXPECT_TRUE(t.predecessors[1].driving);
    EXPECT_FALSE(t.predecessors[2].driving);  // C allows 2024-03-05
}

// Links drawn from or to a summary reach the leaves through it.
TEST(DateDrivers, LinksReportTheSummariesTheyPassThrough)
{
    PlanRows rows;
    // The fourth argument, 2, places a row under the summary above it: S holds S1 and S2, P holds
    // P1, and Q holds Q1.
    rows.add("S", "2024-03-04", "2024-03-05");
    rows.add("S1", "2024-03-04", "2024-03-04", 2).estimatedHours = 8;
    rows.add("S2", "2024-03-05", "2024-03-05", 2).estimatedHours = 8;
    rows.add("X", "2024-03-04", "2024-03-04").estimatedHours = 8;
    rows.add("P", "2024-03-06", "2024-03-06");
    rows.add("P1", "2024-03-06", "2024-03-06", 2).estimatedHours = 8;
    rows.add("T", "2024-03-06", "2024-03-06").estimatedHours = 8;
    rows.add("Q", "2024-03-07", "2024-03-07");
    rows.add("Q1", "2024-03-07", "2024-03-07", 2).estimatedHours = 8;
    rows.link("S", "T");  // from a summary
    rows.link("X", "T");  // direct
    rows.link("X", "P");  // to a summary
    rows.link("S", "Q");  // from a summary to a summary
    DateDrivers const drivers = analyzeDateDrivers(rows.build());

    // Returns the summaries on the way from `pred` to `task`. The marker at the end keeps a link
    // that is not there apart from a direct one, whose list is empty.
    auto through = [&](char const* task, char const* pred) {
        for (auto const& link : drivers.driveOf(task)->predecessors)
            if (link.uid == pred) {
                std::vector<std::string> out;
                for (auto const& t : link.through) out.push_back(t.str());
                return out;
            }
        return std::vector<std::string> {"<no link>"};
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(through("T", "S1"), V {"S"});
    // S2 ends a day after S1, yet both have an entry: a link from a summary counts for each leaf
    // under it, not just for the one that ends last.
    EXPECT_EQ(through("T", "S2"), V {"S"});
    EXPECT_EQ(through("T", "X"), V {});
    EXPECT_EQ(through("P1", "X"), V {"P"});
    // With a summary at both ends, the predecessor's comes first: S, then Q.
    EXPECT_EQ(through("Q1", "S2"), (V {"S", "Q"}));
    EXPECT_FALSE(drivers.driveOf("S"));  // summaries have no drive
}

TEST(DateDrivers, ExplainsLeavesWithSuccessorsConstraintAndDeadline)
{
    PlanRows rows;
    rows.add("A", "2024-03-04", "2024-03-05").estimatedHours = 16;
    auto& t = rows.add("T", "2024-03-06", "2024-03-08");
    t.estimatedHours = 24;
    // T finishes on Friday the 8th, three working days after this Tuesday.
    t.deadline = "2024-03-05T17:00:00";
    rows.add("U", "2024-03-11", "2024-03-11").estimatedHours = 8;
    rows.add("V", "2024-03-06", "2024-03-06").estimatedHours = 8;
    // W has no link and starts after the project start, so its own date is the reason. The
    // explanation still shows the SNLT constraint, although that does not hold W in place.
    auto& w = rows.add("W", "2024-03-07", "");
    w.constraintType = Constraint::SNLT;
    w.constraintDate = "2024-03-08T08:00:00";
    w.deadline = "2024-03-20T17:00:00";
    rows.link("A", "T");
    rows.link("A", "U");
    rows.link("A", "V", LinkType::SS);
    Project const plan = rows.build();
    DateDrivers const drivers = analyzeDateDrivers(plan);

    auto const a = explainTaskDates(plan, drivers, "A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->reason, DriveReason::projectStart);
    EXPECT_FALSE(a->isSummary);
    EXPECT_FALSE(a->constraint);
    EXPECT_FALSE(a->deadline);
    // A span describes the leaves under a summary, so a leaf has none.
    EXPECT_FALSE(a->span);
    EXPECT_EQ(a->calendarName, "Mon-Fri, 8h");
    ASSERT_EQ(a->successors.size(), 3u);
    EXPECT_EQ(a->successors[0].uid, "T");
    // The predecessor link's `driving` mark seen from the other end: T is saved on the 6th, the
    // very day A allows.
    EXPECT_TRUE(a->successors[0].driven);
    EXPECT_EQ(a->successors[1].uid, "U");
    EXPECT_FALSE(a->successors[1].driven);  // saved later than A allows
    EXPECT_EQ(a->successors[2].uid, "V");
    EXPECT_EQ(a->successors[2].type, LinkType::SS);
    EXPECT_FALSE(a->successors[2].driven);  // A allows V on 2024-03-04

    auto const late = explainTaskDates(plan, drivers, "T");
    // Both parts are tested before the lines below read through them; a task without a deadline
    // has an explanation too, as A shows.
    ASSERT_TRUE(late && late->deadline);
    EXPECT_EQ(late->deadline->date, D("2024-03-05"));
    EXPECT_EQ(late->deadline->daysLate, 3);

    auto const early = explainTaskDates(plan, drivers, "W");
    ASSERT_TRUE(early && early->constraint && early->deadline);
    EXPECT_EQ(early->constraint->type, Constraint::SNLT);
    EXPECT_EQ(early->constraint->date, D("2024-03-08"));
    // Lateness is measured from the finish; W has none, so it counts as 0 days late and the
    // deadline is still reported.
    EXPECT_EQ(early->deadline->daysLate, 0);  // no finish
    EXPECT_EQ(early->reason, DriveReason::ownDate);

    // An unknown uid gives no explanation at all, not an empty one.
    EXPECT_FALSE(explainTaskDates(plan, drivers, "nobody"));
}

TEST(DateDrivers, ExplainsSummariesByTheirSpan)
{
    PlanRows rows;
    // P gets no dates of its own; its span is taken from the leaves below it.
    rows.add("P");
    rows.add("P1", "2024-03-04", "2024-03-05", 2);
    rows.add("P2", "2024-03-05", "2024-03-08", 2);
    // P3 starts as early as P1 and ends as late as P2. It could mark both ends alone, but it comes
    // after both and loses both ties.
    rows.add("P3", "2024-03-04", "2024-03-08", 2);
    rows.add("E");
    // The only leaf under E is undated, so E is still explained but has no span.
    rows.add("E1", "", "", 2);
    Project const plan = rows.build();
    DateDrivers const drivers = analyzeDateDrivers(plan);

    auto const p = explainTaskDates(plan, drivers, "P");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->reason, DriveReason::summary);
    EXPECT_TRUE(p->isSummary);
    EXPECT_FALSE(p->allowedStart);
    EXPECT_TRUE(p->predecessors.empty());
    EXPECT_TRUE(p->successors.empty());
    ASSERT_TRUE(p->span);
    EXPECT_EQ(p->span->firstUid, "P1");  // ties go to the first row
    EXPECT_EQ(p->span->lastUid, "P2");

    auto const e = explainTaskDates(plan, drivers, "E");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->span);
    // Summaries have no drive and so no place on a path: the answer is empty, as for an unknown
    // uid.
    EXPECT_TRUE(taskPathRoles(drivers, "P").empty());
}

TEST(DateDrivers, PathRolesAroundATask)
{
    // A -> B -> C drives; X -> C allows an earlier start and does not.
    PlanRows rows;
    // C is saved on the 6th, which is what B allows. X is done on the 4th and would let C start on
    // the 5th, so its link does not drive.
    rows.add("A", "2024-03-04", "2024-03-04").estimatedHours = 8;
    rows.add("B", "2024-03-05", "2024-03-05").estimatedHours = 8;
    rows.add("C", "2024-03-06", "2024-03-06").estimatedHours = 8;
    rows.add("X", "2024-03-04", "2024-03-04").estimatedHours = 8;
    rows.add("Y", "2024-03-04", "2024-03-04").estimatedHours = 8;
    rows.add("Z", "2024-03-05", "2024-03-05").estimatedHours = 8;
    rows.link("A", "B");
    rows.link("B", "C");
    rows.link("X", "C");
    rows.link("Y", "Z");
    rows.link("Z", "Y");  // a loop: each is the other's predecessor and successor
    DateDrivers const drivers = analyzeDateDrivers(rows.build());

    using Roles = std::map<std::string, std::string>;
    // Collected in a sorted map, so the order in which the roles are returned does not matter.
    auto roles = [&](char const* uid) {
        Roles out;
        for (auto const& [task, role] : taskPathRoles(drivers, uid)) out[task.str()] = pathRoleName(role);
        return out;
    };
    EXPECT_EQ(roles("C"), (Roles {{"A", "drivingPredecessor"}, {"B", "drivingPredecessor"}, {"X", "predecessor"}}));
    // C is linked to A only through B: the roles follow whole chains, and C counts as driven
    // because both links on the way drive.
    EXPECT_EQ(roles("A"), (Roles {{"B", "drivenSuccessor"}, {"C", "drivenSuccessor"}}));
    EXPECT_EQ(roles("B"), (Roles {{"A", "drivingPredecessor"}, {"C", "drivenSuccessor"}}));
    EXPECT_EQ(roles("X"), (Roles {{"C", "successor"}}));
    // The walk has to end despite the loop. Z is both predecessor and successor of Y and is
    // reported once, as predecessor; Y does not appear among its own roles.
    EXPECT_EQ(roles("Y"), (Roles {{"Z", "predecessor"}}));
    EXPECT_TRUE(taskPathRoles(drivers, "nobody").empty());
}

// A uid on more than one row: a drive is found by the first leaf that has it,
// and a summary that shares it with a later leaf has none.
TEST(DateDrivers, RepeatedUidsFindTheFirstLeaf)
{
    PlanRows rows;
    rows.add("S", "2024-03-04", "2024-03-05");
    rows.add("S1", "2024-03-04", "2024-03-05", 2).estimatedHours = 16;
    rows.add("A", "2024-03-04", "2024-03-04").estimatedHours = 8;
    rows.add("A2", "2024-03-06", "2024-03-06").estimatedHours = 8;
    rows.add("T", "2024-03-06", "2024-03-06").estimatedHours = 8;
    // Rows 2 and 3 now share the uid A; both are leaves and each keeps a drive of its own.
    rows["A2"].uid = "A";
    rows.link("S1", "T");
    Project plan = rows.build();
    {
        // The last row takes the summary's uid as well.
        TaskList::Editor editor(plan.tasks);
        // Row 4 is T. The copy brings its link from S1 along, which is why S1's successor is found
        // under the new uid S further down.
        ProjectTask t = plan.tasks[4];
        t.uid = "S";
        editor.set(4, makeTask(std::move(t)));
        plan.tasks = editor.finish();
    }
    DateDrivers const drivers = analyzeDateDrivers(plan);
    // Five rows less the summary S leave four drives: S1, the two A rows, and the former T.
    ASSERT_EQ(drivers.drives.size(), 4u);
    struct Case {
        char const* uid;
        std::int64_t position;
    };
    // Positions count drives, not rows. S leads to the leaf at 3 although the summary in row 0 has
    // that uid first, and T is no longer found because its row was renamed.
    for (Case const c : {Case {"S1", 0}, Case {"A", 1}, Case {"S", 3}, Case {"T", -1}, Case {"nobody", -1}}) {
        EXPECT_EQ(drivers.positionOf(c.uid), c.position) << c.uid;
        DateDrive const* drive = drivers.driveOf(c.uid);
        // The distance from the first drive is the position; -1 stands for no drive, as it does in
        // positionOf().
        EXPECT_EQ(drive ? drive - drivers.drives.data() : -1, c.position) << c.uid;
    }
    EXPECT_EQ(drivers.drives[2].uid, "A");
    // The reasons show which A is which: the first starts with the project on the 4th, the second
    // on the 6th without a link.
    EXPECT_EQ(drivers.drives[1].reason, DriveReason::projectStart);
    EXPECT_EQ(drivers.drives[2].reason, DriveReason::ownDate);
    ASSERT_EQ(drivers.successorsOfTask("S1").size(), 1u);
    EXPECT_EQ(drivers.successorsOfTask("S1")[0].uid, "S");
    EXPECT_EQ(drivers.successorsOfTask("A").size(), 0u);
}

// A leaf with many links of its own and many through a summary: each link
// still tells whether it was drawn straight or through the summary.
TEST(DateDrivers, ManyLinksDrawnStraightAndThroughASummary)
{
    PlanRows rows;
    rows.add("S", "2024-03-04", "2024-03-04");
    std::vector<std::string> inside, outside;
    for (int i = 1; i <= 20; ++i) inside.push_back("S" + std::to_string(i));
    for (int i = 1; i <= 20; ++i) outside.push_back("P" + std::to_string(i));
    for (auto const& uid : inside) rows.add(uid.c_str(), "2024-03-04", "2024-03-04", 2).estimatedHours = 8;
    for (auto const& uid : outside) rows.add(uid.c_str(), "2024-03-04", "2024-03-04").estimatedHours = 8;
    rows.add("T", "2024-03-05", "2024-03-05").estimatedHours = 8;
    for (auto const& uid : outside) rows.link(uid.c_str(), "T");
    // A single link from the summary adds 20 predecessors, one for each leaf under S, to the 20
    // drawn directly: 40 in all.
    rows.link("S", "T");
    DateDrivers const drivers = analyzeDateDrivers(rows.build());
    auto const& links = drivers.driveOf("T")->predecessors;
    ASSERT_EQ(links.size(), 40u);
    std::size_t straight = 0, through = 0;
    for (auto const& link : links) {
        bool const fromInside = std::find(inside.begin(), inside.end(), link.uid.str()) != inside.end();
        if (fromInside) {
            ++through;
            ASSERT_EQ(link.through.size(), 1u) << link.uid.view();
            EXPECT_EQ(link.through[0], "S");
        } else {
            ++straight;
            EXPECT_TRUE(link.through.empty()) << link.uid.view();
        }
        // All 40 predecessors end on Monday the 4th and allow Tuesday the 5th, where T is saved,
        // so all of them drive it.
        EXPECT_TRUE(link.driving) << link.uid.view();
    }
    EXPECT_EQ(straight, 20u);
    EXPECT_EQ(through, 20u);
}

// Drives and explanations are values: they outlive the drivers they came
// from, and copies compare equal to a fresh analysis.
TEST(DateDrivers, DrivesOutliveTheirDrivers)
{
    PlanRows rows;
    rows.add("A", "2024-03-04", "2024-03-05").estimatedHours = 16;
    rows.add("T", "2024-03-06", "2024-03-06").estimatedHours = 8;
    rows.link("A", "T");
    Project const plan = rows.build();
    // Declared outside the block, so that both are still there when the drivers are destroyed at
    // its end.
    DateDrive kept;
    std::optional<TaskDateExplanation> explained;
    {
        DateDrivers const drivers = analyzeDateDrivers(plan);
        kept = *drivers.driveOf("T");
        explained = explainTaskDates(plan, drivers, "T");
    }
    ASSERT_EQ(kept.predecessors.size(), 1u);
    EXPECT_EQ(kept.predecessors[0].uid, "A");
    EXPECT_TRUE(kept.predecessors[0].driving);
    ASSERT_TRUE(explained);
    // An explanation is a drive with more added to it; the cast compares just the drive part.
    EXPECT_EQ(static_cast<DateDrive const&>(*explained), kept);
    EXPECT_EQ(*analyzeDateDrivers(plan).driveOf("T"), kept);
}

// Large plans analysed in turn reuse working memory and the blocks of earlier
// results: every answer is the same as on its own.
TEST(DateDrivers, LargePlansInTurnGiveTheSameDrives)
{
    ProjectRef const first = testing::generatePlan({6000, 1});
    ProjectRef const second = testing::generatePlan({9000, 2, 50, 5});
    DateDrivers const alone = analyzeDateDrivers(*first);
    // Taken before the other plan is analysed. `alone` also lives to the end of the test, so its
    // successors can be compared with those of the later run.
    auto const drives = alone.drives;
    {
        DateDrivers const other = analyzeDateDrivers(*second);
        EXPECT_EQ(other.drives.size(), testing::leafCount(*second));
    }
    DateDrivers const again = analyzeDateDrivers(*first);
    ASSERT_EQ(again.drives.size(), drives.size());
    EXPECT_TRUE(again.drives == drives);
    // Looks at a sample of the positions, every 97th from 0 on; the drives themselves were
    // compared in full above.
    for (std::size_t i = 0; i < drives.size(); i += 97) {
        EXPECT_EQ(again.positionOf(drives[i].uid), static_cast<std::int64_t>(i));
        auto const a = alone.successorsAt(i);
        auto const b = again.successorsAt(i);
        // Given both ends of both ranges, std::equal also fails when their lengths differ.
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    }
}

// Successors are the drives' links seen from the other end: every link of
// every drive, once, under its predecessor, each group in drive order. Copies
// made before the first question, and questions from several threads at
// once, get the same answers.
TEST(DateDrivers, SuccessorsMirrorTheDrivesLinks)
{
    ProjectRef const plan = testing::generatePlan({3000, 7});
    DateDrivers const drivers = analyzeDateDrivers(*plan);
    // Copied before any successor was asked for; the threads and the pointer check below depend on
    // this order.
    DateDrivers const copy = drivers;
    std::size_t const n = drivers.drives.size();
    ASSERT_EQ(n, testing::leafCount(*plan));
    ASSERT_GT(n, 2000u);

    // The expected groups, worked out from the predecessor side.
    std::vector<std::vector<std::pair<std::int32_t, SuccessorLink>>> expected(n);
    std::size_t links = 0;
    for (std::size_t i = 0; i < n; ++i) {
        auto const positions = drivers.predecessorPositions(i);
        auto const& predecessors = drivers.drives[i].predecessors;
        // The two lists run in parallel: entry k of one is the drive position of entry k of the
        // other.
        ASSERT_EQ(positions.size(), predecessors.size());
        for (std::size_t k = 0; k < positions.size(); ++k) {
            // Has to come before the cast, which would turn a negative position into a huge index.
            ASSERT_GE(positions[k], 0);
            auto const from = static_cast<std::size_t>(positions[k]);
            EXPECT_EQ(drivers.drives[from].uid, predecessors[k].uid);
            SuccessorLink const link {drivers.drives[i].uid, predecessors[k].type, predecessors[k].lagDays};
            // The outer loop goes through the drives in order, so each group fills in drive order,
            // which is the order successorsAt() must give.
            expected[from].push_back({static_cast<std::int32_t>(i), link});
            ++links;
        }
    }
    // More links than drives, so some drives must have several predecessors.
    ASSERT_GT(links, n);

    // Sized before the threads start. Each thread appends only to its own list, so the lists need
    // no lock; what the threads share is the drivers' data.
    std::vector<std::vector<SuccessorLink>> fromThreads(2);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < fromThreads.size(); ++t)
        threads.emplace_back([&, t] {
            // One thread asks the original and the other the copy, so the first questions to both
            // may come at the same time.
            DateDrivers const& asked = t == 0 ? drivers : copy;
            for (std::size_t p = 0; p < n; ++p)
                for (SuccessorLink const& l : asked.successorsAt(p)) fromThreads[t].push_back(l);
        });
    // The lists may be read only after both threads have ended.
    for (auto& t : threads) t.join();
    EXPECT_EQ(fromThreads[0], fromThreads[1]);
    EXPECT_EQ(fromThreads[0].size(), links);

    for (std::size_t p = 0; p < n; ++p) {
        auto const successors = drivers.successorsAt(p);
        auto const positions = drivers.successorPositions(p);
        ASSERT_EQ(successors.size(), expected[p].size()) << p;
        ASSERT_EQ(positions.size(), expected[p].size()) << p;
        for (std::size_t k = 0; k < successors.size(); ++k) {
            EXPECT_EQ(positions[k], expected[p][k].first);
            EXPECT_EQ(successors[k], expected[p][k].second);
        }
        // The same address, not just equal content: the copy and the original use one set of
        // groups.
        EXPECT_EQ(copy.successorsAt(p).data(), successors.data());
        EXPECT_EQ(drivers.successorsOfTask(drivers.drives[p].uid.view()).size(), successors.size());
    }
    // `n` is one past the last position; asking there gives an empty range, not a read beyond the
    // end.
    EXPECT_TRUE(drivers.successorsAt(n).empty());
    EXPECT_TRUE(drivers.successorPositions(n).empty());

    // Drivers that no analysis has filled answer with empty ranges as well.
    DateDrivers const none;
    EXPECT_TRUE(none.successorsAt(0).empty());
    EXPECT_TRUE(none.successorPositions(0).empty());
    EXPECT_TRUE(none.successorsOfTask("1").empty());
}

TEST(DateDrivers, WorkingDaysApartMovesBothDaysToWorkingDays)
{
    CalendarRef const week = defaultEngineCalendar(480);
    struct Case {
        char const* a;
        char const* b;
        std::int64_t days;
    };
    // A weekend day moves forward to Monday. Saturday the 9th and Monday the 11th are therefore 0
    // apart, and so are Saturday and Sunday. From Saturday back to Monday the 4th it is -5,
    // counted from the 11th; moving back to Friday would have given -4.
    Case const cases[] = {
        {"2024-03-04", "2024-03-08", 4},
        {"2024-03-08", "2024-03-11", 1},
        {"2024-03-09", "2024-03-11", 0},
        {"2024-03-09", "2024-03-10", 0},
        {"2024-03-11", "2024-03-08", -1},
        {"2024-03-09", "2024-03-04", -5},
    };
    for (auto const& c : cases) EXPECT_EQ(workingDaysApart(D(c.a), D(c.b), week.get()), c.days) << c.a << " " << c.b;
}

}  // namespace
}  // namespace vx
