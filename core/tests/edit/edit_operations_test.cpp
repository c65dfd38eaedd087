// Edit operations: each kind's main path and refusals, unchanged edits that
// answer the very same plan, structure edits and batches.

#include "edit/edit_operations.h"
#include "support/edit_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vx {
namespace {

using test::applied;
using test::levelsOf;
using test::planOf;
using test::taskByUid;
using test::taskOf;
using test::tryEdit;
using test::uidsOf;

// Design (summary of Sketch and Review), Build, Ship (after Build). Sketch
// has a resource and feeds Ship.
ProjectRef outlinePlan()
{
    auto ship = taskOf("5", "Ship");
    // Ship has one link from outside Design and one from inside it, so deleting Design must drop
    // exactly one of them.
    ship.predecessorLinks = List<PredecessorLink>({test::linkFrom("4"), test::linkFrom("2", LinkType::SS)});
    // The third argument is the outline level, 1 when left out, which gives levels 1, 2, 2, 1, 1.
    // Uids match the row numbers here, so the next free uid is 6; many expected lists below rely
    // on both.
    Project p = *planOf(
        {taskOf("1", "Design"), taskOf("2", "Sketch", 2), taskOf("3", "Review", 2), taskOf("4", "Build"), ship});
    p.resources = List<ProjectResource>({test::resourceOf("1", "Ann")});
    // As with the links, one assignment lies inside Design's subtree and one outside it. The
    // delete test needs both to tell a removed assignment from a kept one.
    p.assignments = List<Assignment>({Assignment {Text("2"), Text("1"), 100}, Assignment {Text("4"), Text("1"), 50}});
    return makeProject(std::move(p));
}

// The reason is compared as a whole sentence, so rewording a refusal means changing it here as
// well.
struct Refused {
    char const* what;
    EditOperation op;
    char const* reason;
};

TEST(ApplyEdit, RefusalsLeaveThePlanAndNameTheReason)
{
    // Several rows differ from a valid edit in one detail only. 2024-02-30 has the right form but
    // names no day, as February 2024 ends on the 29th. Sketch cannot be indented although Design
    // is above it, because Design is its summary and not a task beside it. The nested batch starts
    // with a valid rename and is refused all the same.
    Refused const cases[] = {
        {"unknown task", RenameEdit {"9", "x"}, "That task is not in this schedule."},
        {"blank name", RenameEdit {"2", " \t "}, "A task needs a name."},
        {"summary duration", SetDurationEdit {"1", 3},
            "\"Design\" is a summary task. Its duration comes from its subtasks."},
        {"negative duration", SetDurationEdit {"2", -1}, "A duration is a number of working days, 0 or more."},
        {"no number", SetDurationEdit {"2", std::nan("")}, "A duration is a number of working days, 0 or more."},
        {"summary start", SetStartEdit {"1", "2024-03-05"},
            "\"Design\" is a summary task. Its dates come from its subtasks."},
        {"start text", SetStartEdit {"2", "2024-3-5"}, "Enter a date as YYYY-MM-DD."},
        {"no such day", SetFinishEdit {"2", "2024-02-30"}, "Enter a date as YYYY-MM-DD."},
        {"summary finish", SetFinishEdit {"1", "2024-03-08"},
            "\"Design\" is a summary task. Its dates come from its subtasks."},
        {"finish before start", SetFinishEdit {"2", "2024-03-01"}, "A task cannot finish before it starts."},
        {"summary percent", SetPercentCompleteEdit {"1", 10},
            "\"Design\" is a summary task. Its percent complete comes from its subtasks."},
        {"percent too high", SetPercentCompleteEdit {"2", 100.5}, "Percent complete is a number from 0 to 100."},
        {"percent infinite", SetPercentCompleteEdit {"2", INFINITY}, "Percent complete is a number from 0 to 100."},
        {"constraint code", SetConstraintEdit {"2", "XYZ", std::nullopt},
            "\"XYZ\" is not a constraint type. Use one of ASAP, ALAP, MSO, MFO, SNET, SNLT, FNET, FNLT."},
        {"summary constraint", SetConstraintEdit {"1", "SNET", "2024-03-05"},
            "\"Design\" is a summary task. Constraints go on its subtasks."},
        {"undated constraint", SetConstraintEdit {"2", "MSO", std::nullopt},
            "A MSO constraint needs a date, as YYYY-MM-DD."},
        {"constraint date text", SetConstraintEdit {"2", "FNLT", "soon"},
            "A FNLT constraint needs a date, as YYYY-MM-DD."},
        {"deadline text", SetDeadlineEdit {"2", "tomorrow"}, "Enter a date as YYYY-MM-DD."},
        {"summary milestone", SetMilestoneEdit {"1", false},
            "\"Design\" is a summary task, so it cannot be a milestone."},
        {"unknown field", SetCustomValueEdit {"2", "188743731", "x"}, "That field is not one this plan defines."},
        {"unknown anchor", InsertEdit {"9", Placement::after, std::nullopt}, "That task is not in this schedule."},
        {"indent first row", IndentEdit {"1"},
            "\"Design\" is the first task under its summary, so there is nothing above it to indent it under."},
        {"indent first child", IndentEdit {"2"},
            "\"Sketch\" is the first task under its summary, so there is nothing above it to indent it under."},
        {"outdent top", OutdentEdit {"4"}, "\"Build\" is already at the top level."},
        {"move into own child", MoveEdit {"1", "3", Placement::before}, "A task cannot be moved inside itself."},
        {"move onto itself", MoveEdit {"1", "1", Placement::after}, "A task cannot be moved inside itself."},
        {"move to unknown", MoveEdit {"2", "9", Placement::after}, "That task is not in this schedule."},
        {"delete unknown", DeleteEdit {"9"}, "That task is not in this schedule."},
        {"empty batch", BatchEdit {"Bulk edit", {}}, "There is nothing to apply."},
        {"nested batch", BatchEdit {"Outer", {RenameEdit {"2", "A"}, BatchEdit {"Inner", {RenameEdit {"3", "B"}}}}},
            "A batch cannot hold another batch."},
    };
    // One plan serves all the cases, which works only because an edit answers a new plan and
    // leaves the given one alone.
    ProjectRef const plan = outlinePlan();
    for (auto const& c : cases) {
        EditResult const r = tryEdit(plan, c.op);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(test::refusalOf(r), c.reason) << c.what;
        EXPECT_EQ(r.code(), RefusalCode::Refused) << c.what;  // a refusal carries no plan
    }
}

TEST(ApplyEdit, EditsThatChangeNothingAnswerTheSamePlan)
{
    ProjectRef plan = outlinePlan();
    // The plan is changed through copies: copy the project, copy the task, alter it, then store
    // the list that set returns. Dropping that returned list would lose the change. Row 1 holds
    // uid 2, as rows count from 0.
    Project withField = *plan;
    withField.extendedAttributes = List<ExtendedAttribute>({test::fieldOf("188743731", "Team")});
    ProjectTask sketch = withField.tasks[1];
    sketch.extendedValues = List<ExtendedValue>({ExtendedValue {Text("188743731"), Text("Red")}});
    sketch.notes = "Call";
    withField.tasks = withField.tasks.set(1, makeTask(sketch));
    plan = makeProject(std::move(withField));

    // These edits match the plan only after tidying: names and values lose outer spaces, notes
    // lose trailing white space, and 0.4 percent rounds to the stored 0. A blank value on Review,
    // which has none, is no change either. Moving Build after Design leaves it in place, since
    // "after" means after Design's whole subtree, rows 1 to 3.
    EditOperation const unchanged[] = {
        RenameEdit {"2", "  Sketch "},
        SetMilestoneEdit {"2", false},
        SetNotesEdit {"2", "Call \n"},
        SetCustomValueEdit {"2", "188743731", " Red "},
        SetCustomValueEdit {"3", "188743731", "  "},
        SetDurationEdit {"2", 2},
        SetPercentCompleteEdit {"2", 0.4},
        SetConstraintEdit {"2", "ASAP", std::nullopt},
        SetDeadlineEdit {"2", std::nullopt},
        MoveEdit {"4", "1", Placement::after},
        MoveEdit {"3", "2", Placement::after},
        BatchEdit {"Bulk edit", {RenameEdit {"2", "Sketch"}, SetMilestoneEdit {"3", false}}},
    };
    for (std::size_t i = 0; i < std::size(unchanged); ++i) {
        EditResult const r = tryEdit(plan, unchanged[i]);
        ASSERT_TRUE(r.ok()) << i << ": " << r.sentence();
        // Equal contents in a freshly built plan are not enough; the edit has to hand back the
        // plan it was given.
        EXPECT_EQ(r->project, plan) << "edit " << i << " made a new plan";
    }
}

TEST(ApplyEdit, ChangingOneTaskSharesEveryOtherRecord)
{
    ProjectRef const plan = outlinePlan();
    EditResult const r = tryEdit(plan, RenameEdit {"3", "  Peer review  "});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->label, "Rename");
    EXPECT_EQ(r->focusUid, std::nullopt);
    EXPECT_EQ(taskByUid(r->project, "3").name, "Peer review");
    // Row 2 is left out because it holds the renamed task. The other rows must still refer to the
    // same records, and the lists below must be shared as a whole, so a rename costs one new task
    // and not a copy of the plan.
    for (std::size_t row : {0u, 1u, 3u, 4u}) EXPECT_EQ(r->project->tasks.ref(row), plan->tasks.ref(row)) << row;
    EXPECT_TRUE(r->project->resources.sameAs(plan->resources));
    EXPECT_TRUE(r->project->assignments.sameAs(plan->assignments));
    EXPECT_TRUE(r->project->extendedAttributes.sameAs(plan->extendedAttributes));
}

TEST(ApplyEdit, TextCutShortInsideACharacterIsKeptAsGiven)
{
    // The lead byte of a three-byte space with nothing after it must not be
    // read as white space (it once trimmed past the end of the text).
    for (char const* name : {"\xE3", "Pour \xE3\x80", "\xE3 x"}) {
        // The three names put the cut at different places: a lone lead byte, two bytes of three at
        // the end of the text, and a lead byte followed by an ordinary space. That last space lies
        // inside the name and must stay.
        ProjectRef const plan = applied(outlinePlan(), RenameEdit {"2", name});
        EXPECT_EQ(taskByUid(plan, "2").name, std::string_view(name)) << name;
    }
}

TEST(ApplyEdit, DurationAndMilestone)
{
    ProjectRef plan = outlinePlan();
    // The days are rounded to two places before they become hours: 2.346 becomes 2.35, and 2.35
    // times 8 is 18.8. Without the rounding the result would be 18.768. Each later step edits the
    // plan left by the one before, so their order matters.
    plan = applied(plan, SetDurationEdit {"2", 2.346});
    EXPECT_FALSE(taskByUid(plan, "2").isMilestone);
    EXPECT_DOUBLE_EQ(*taskByUid(plan, "2").estimatedHours, 18.8);  // 2.35 days of 8 hours

    // Zero days turns the task into a milestone without a separate edit.
    plan = applied(plan, SetDurationEdit {"2", 0});
    EXPECT_TRUE(taskByUid(plan, "2").isMilestone);
    EXPECT_EQ(taskByUid(plan, "2").estimatedHours, 0.0);

    // The earlier 18.8 hours were overwritten by the zero, so clearing the milestone cannot bring
    // them back and gives a fixed 8 hours.
    plan = applied(plan, SetMilestoneEdit {"2", false});
    EXPECT_FALSE(taskByUid(plan, "2").isMilestone);
    EXPECT_EQ(taskByUid(plan, "2").estimatedHours, 8.0);  // one working day back

    plan = applied(plan, SetMilestoneEdit {"2", true});
    // Setting the flag works the other way round as well: it takes the hours to zero, the state
    // that a duration of 0 leads to.
    EXPECT_EQ(taskByUid(plan, "2").estimatedHours, 0.0);
}

// The fields from percent to constraint shape the task before the edit, date is what the edit asks
// for, and the rest is the expected result. The rows are filled by position, so a new field must
// go into every row at the same place.
struct StartCase {
    char const* what;
    double percent;
    bool milestone;
    bool noHours;
    Constraint constraint;
    char const* date;
    char const* start;
    char const* actualStart;
    char const* finish;
    char const* actualFinish;
    Constraint storedConstraint;
    char const* constraintDate;
    std::optional<double> hours;
};

// An unstarted task keeps a Saturday as its start, while a started one moves on to Monday the
// 11th; the constraint keeps the Saturday in both. The time of day, 09:00, survives the move. The
// finish moves only for a done task or a milestone. Three working days from Monday the 11th end on
// Wednesday the 13th. In the other rows it stays at the 6th, even before the new start, because
// this edit alone does not reschedule.
TEST(ApplyEdit, SetStart)
{
    // The task runs Monday 2024-03-04 09:00 to Wednesday 2024-03-06 (three
    // working days); started tasks have actual dates.
    StartCase const cases[] = {
        {"not started, to a Saturday", 0, false, false, Constraint::ASAP, "2024-03-09", "2024-03-09T09:00:00", "",
            "2024-03-06T16:00:00", "", Constraint::SNET, "2024-03-09T08:00:00", 24.0},
        {"half done, to a Saturday", 50, false, false, Constraint::ASAP, "2024-03-09", "2024-03-11T09:00:00",
            "2024-03-11T09:00:00", "2024-03-06T16:00:00", "", Constraint::SNET, "2024-03-09T08:00:00", 24.0},
        {"done, keeps three days", 100, false, false, Constraint::ASAP, "2024-03-11", "2024-03-11T09:00:00",
            "2024-03-11T09:00:00", "2024-03-13T16:00:00", "2024-03-13T16:00:00", Constraint::SNET,
            "2024-03-11T08:00:00", 24.0},
        {"no duration keeps its length", 0, false, true, Constraint::ASAP, "2024-03-11", "2024-03-11T09:00:00", "",
            "2024-03-06T16:00:00", "", Constraint::SNET, "2024-03-11T08:00:00", 24.0},
        {"must start on stays", 0, false, false, Constraint::MSO, "2024-03-12", "2024-03-12T09:00:00", "",
            "2024-03-06T16:00:00", "", Constraint::MSO, "2024-03-12T08:00:00", 24.0},
        {"milestone takes the day", 0, true, false, Constraint::ASAP, "2024-03-16", "2024-03-16T09:00:00", "",
            "2024-03-16T16:00:00", "", Constraint::SNET, "2024-03-16T08:00:00", 24.0},
    };
    for (auto const& c : cases) {
        ProjectTask t = taskOf("1", "Pour");
        t.start = "2024-03-04T09:00:00";
        t.finish = "2024-03-06T16:00:00";
        // Without stored hours the edit has to work the length out from the dates. Monday to
        // Wednesday is three working days, and 3 times 8 gives the same 24 hours that the other
        // rows start with.
        t.estimatedHours = c.noHours ? std::nullopt : std::optional<double>(24);
        t.percentComplete = c.percent;
        t.isMilestone = c.milestone;
        t.constraintType = c.constraint;
        // Actual dates follow the percentage: a start once any work is done, a finish only at 100.
        // A task set up without them would not match the started and done states these rows
        // describe.
        if (c.percent > 0) t.actualStart = t.start;
        if (c.percent >= 100) t.actualFinish = t.finish;
        ProjectRef const plan = applied(planOf({t}), SetStartEdit {"1", c.date});
        ProjectTask const& got = plan->tasks[0];
        EXPECT_EQ(got.start.text(), c.start) << c.what;
        EXPECT_EQ(got.actualStart.text(), c.actualStart) << c.what;
        EXPECT_EQ(got.finish.text(), c.finish) << c.what;
        EXPECT_EQ(got.actualFinish.text(), c.actualFinish) << c.what;
        EXPECT_EQ(got.constraintType, c.storedConstraint) << c.what;
        EXPECT_EQ(got.constraintDate.text(), c.constraintDate) << c.what;
        EXPECT_EQ(got.estimatedHours, c.hours) << c.what;
    }
}

TEST(ApplyEdit, SetFinish)
{
    ProjectTask t = taskOf("1", "Pour");
    t.finish = "2024-03-05T16:00:00";
    // A finish on a day off moves back to Friday the 8th, where a started task's start moves
    // forward. The task keeps its 16:00, while the constraint is set at 17:00. The stored hours
    // are dropped, so the old length cannot contradict the new finish.
    ProjectRef plan = applied(planOf({t}), SetFinishEdit {"1", "2024-03-10"});  // a Sunday
    EXPECT_EQ(plan->tasks[0].finish.text(), "2024-03-08T16:00:00");
    EXPECT_EQ(plan->tasks[0].constraintType, Constraint::FNET);
    EXPECT_EQ(plan->tasks[0].constraintDate.text(), "2024-03-08T17:00:00");
    EXPECT_EQ(plan->tasks[0].estimatedHours, std::nullopt);

    // The first edit worked on a copy inside the plan, so t still finishes on the 5th and has its
    // hours. Only the changes made here separate the second case from the first.
    t.constraintType = Constraint::MFO;
    t.isMilestone = true;
    t.actualStart = "2024-03-04";
    plan = applied(planOf({t}), SetFinishEdit {"1", "2024-03-01"});  // before its start: fine for a milestone
    // A milestone's start follows its finish to the same day, and so does the actual start, which
    // gains a time although it was given as a bare date. The must-finish-on constraint is not
    // replaced by FNET, and the 16 hours stay.
    EXPECT_EQ(plan->tasks[0].start.text(), "2024-03-01T08:00:00");
    EXPECT_EQ(plan->tasks[0].actualStart.text(), "2024-03-01T08:00:00");
    EXPECT_EQ(plan->tasks[0].finish.text(), "2024-03-01T16:00:00");
    EXPECT_EQ(plan->tasks[0].constraintType, Constraint::MFO);
    EXPECT_EQ(plan->tasks[0].estimatedHours, 16.0);
}

TEST(ApplyEdit, PercentConstraintDeadlineNotesAndValues)
{
    ProjectTask t = taskOf("1", "Pour");
    t.percentComplete = 100;
    t.actualStart = "2024-03-04T08:00:00";
    t.actualFinish = "2024-03-05T17:00:00";
    t.notes = "old";
    t.notesOriginal = "<b>old</b>";
    Project p = *planOf({t});
    // The field has to be defined in the plan, or the custom value edits at the end would be
    // refused.
    p.extendedAttributes = List<ExtendedAttribute>({test::fieldOf("188743731", "Team")});
    ProjectRef plan = makeProject(std::move(p));

    // The steps walk down from 100. The half in 50.5 rounds up to 51, dropping below 100 clears
    // the actual finish but keeps the actual start, and only 0 clears that too.
    plan = applied(plan, SetPercentCompleteEdit {"1", 50.5});
    EXPECT_EQ(plan->tasks[0].percentComplete, 51);
    EXPECT_TRUE(plan->tasks[0].actualFinish.empty());
    EXPECT_EQ(plan->tasks[0].actualStart.text(), "2024-03-04T08:00:00");
    plan = applied(plan, SetPercentCompleteEdit {"1", 0});
    EXPECT_TRUE(plan->tasks[0].actualStart.empty());

    // The same day gets a different time by constraint type: one on the start is stored at 08:00,
    // one on the finish at 17:00.
    plan = applied(plan, SetConstraintEdit {"1", "SNLT", "2024-04-02"});
    EXPECT_EQ(plan->tasks[0].constraintDate.text(), "2024-04-02T08:00:00");
    plan = applied(plan, SetConstraintEdit {"1", "FNLT", "2024-04-02"});
    EXPECT_EQ(plan->tasks[0].constraintDate.text(), "2024-04-02T17:00:00");
    // A date sent along with ALAP is dropped without a refusal, because that type takes none.
    // Sending no type at all, as in the next step, means ASAP.
    plan = applied(plan, SetConstraintEdit {"1", "ALAP", "2024-04-02"});
    EXPECT_EQ(plan->tasks[0].constraintType, Constraint::ALAP);
    EXPECT_TRUE(plan->tasks[0].constraintDate.empty());
    plan = applied(plan, SetConstraintEdit {"1", std::nullopt, std::nullopt});
    EXPECT_EQ(plan->tasks[0].constraintType, Constraint::ASAP);

    plan = applied(plan, SetDeadlineEdit {"1", "2024-05-01"});
    EXPECT_EQ(plan->tasks[0].deadline.text(), "2024-05-01T17:00:00");
    plan = applied(plan, SetDeadlineEdit {"1", std::nullopt});
    EXPECT_TRUE(plan->tasks[0].deadline.empty());

    // Only the end of the notes is trimmed, so an indented first line keeps its spaces. The
    // formatted original is cleared with the edit; if it stayed, it would still hold the old
    // words.
    plan = applied(plan, SetNotesEdit {"1", "  Call the supplier \n\t"});
    EXPECT_EQ(plan->tasks[0].notes, "  Call the supplier");
    EXPECT_TRUE(plan->tasks[0].notesOriginal.empty());

    // Setting a second value must replace the first and not add another entry for the same field,
    // hence the size of 1. An empty value takes the entry away altogether.
    plan = applied(plan, SetCustomValueEdit {"1", "188743731", " Red "});
    plan = applied(plan, SetCustomValueEdit {"1", "188743731", "Blue"});
    ASSERT_EQ(plan->tasks[0].extendedValues.size(), 1u);
    EXPECT_EQ(plan->tasks[0].extendedValues[0].value, "Blue");
    plan = applied(plan, SetCustomValueEdit {"1", "188743731", ""});
    EXPECT_TRUE(plan->tasks[0].extendedValues.empty());
}

TEST(ApplyEdit, SummariesMayCarryDeadlinesAndClearConstraints)
{
    // Summaries refuse most edits to their dates, but a deadline is taken. Clearing a constraint
    // is taken as well, although setting SNET on the same summary is refused in the table above.
    ProjectRef plan = applied(outlinePlan(), SetDeadlineEdit {"1", "2024-05-01"});
    EXPECT_EQ(taskByUid(plan, "1").deadline.text(), "2024-05-01T17:00:00");
    EXPECT_TRUE(tryEdit(plan, SetConstraintEdit {"1", "ASAP", std::nullopt}).ok());
}

TEST(ApplyEdit, InsertPlacesTheNewTask)
{
    struct Case {
        std::optional<std::string> anchor;
        Placement mode;
        std::vector<std::string> uids;
        std::vector<int> levels;
    };
    // The first two rows give the same order and differ only in level. A child goes after the last
    // existing child, and "after" skips the whole subtree, so both land below Review, at level 2
    // and level 1. With no anchor the task goes to the end of the plan.
    Case const cases[] = {
        {"1", Placement::child, {"1", "2", "3", "6", "4", "5"}, {1, 2, 2, 2, 1, 1}},
        {"1", Placement::after, {"1", "2", "3", "6", "4", "5"}, {1, 2, 2, 1, 1, 1}},
        {"3", Placement::before, {"1", "2", "6", "3", "4", "5"}, {1, 2, 2, 2, 1, 1}},
        {"4", Placement::child, {"1", "2", "3", "4", "6", "5"}, {1, 2, 2, 1, 2, 1}},
        {std::nullopt, Placement::after, {"1", "2", "3", "4", "5", "6"}, {1, 2, 2, 1, 1, 1}},
    };
    for (auto const& c : cases) {
        EditResult const r = tryEdit(outlinePlan(), InsertEdit {c.anchor, c.mode, std::nullopt});
        ASSERT_TRUE(r.ok()) << r.sentence();
        EXPECT_EQ(uidsOf(r->project), c.uids);
        EXPECT_EQ(levelsOf(r->project), c.levels);
        EXPECT_EQ(r->focusUid, "6");
        EXPECT_EQ(r->label, "Insert task");
    }
    EditResult const r = tryEdit(outlinePlan(), InsertEdit {"4", Placement::child, "  Pour  "});
    ProjectTask const& added = taskByUid(r->project, "6");
    EXPECT_EQ(added.name, "Pour");
    // The id is the row number and the uid is the lasting identity, so the new task in row 5 has
    // id 5 and uid 6. Build turns into a summary by gaining its first child.
    EXPECT_EQ(added.id, "5");
    EXPECT_TRUE(taskByUid(r->project, "4").isSummary);
    // The new task takes one day. From 08:00 to 17:00 is nine hours on the clock but counts as 8
    // working hours.
    EXPECT_EQ(added.start.text(), "2024-03-04T08:00:00");
    EXPECT_EQ(added.finish.text(), "2024-03-04T17:00:00");
    EXPECT_EQ(added.estimatedHours, 8.0);
    EXPECT_EQ(added.priority, 500);
    EXPECT_EQ(added.percentComplete, 0);
}

TEST(ApplyEdit, NewTaskDayAndLevelFallBack)
{
    // No plan start: the first task's start day; nothing dated: today.
    auto deep = taskOf("4", "Deep", 3);
    deep.start = "2024-07-01T10:00:00";
    // The empty second argument leaves the plan without a start date. Only the day is taken from
    // the first task, so its 10:00 gives way to 08:00. The level comes out as 3, that of the first
    // row, and not as 1 or the last row's 4. A blank name gets a default here, where a rename
    // would be refused.
    ProjectRef const undated = planOf({deep, taskOf("5", "Deeper", 4)}, "");
    EditResult r = tryEdit(undated, InsertEdit {std::nullopt, Placement::after, "  "});
    EXPECT_EQ(taskByUid(r->project, "6").start.text(), "2024-07-01T08:00:00");
    EXPECT_EQ(taskByUid(r->project, "6").name, "New task");
    EXPECT_EQ(taskByUid(r->project, "6").outlineLevel, 3);

    // With no tasks to go by, numbering and level both start at 1, and the date is the current day
    // as the test context supplies it.
    r = tryEdit(planOf({}, ""), InsertEdit {std::nullopt, Placement::after, std::nullopt});
    EXPECT_EQ(uidsOf(r->project), (std::vector<std::string> {"1"}));
    EXPECT_EQ(r->project->tasks[0].start.text(), "2024-06-03T08:00:00");
    EXPECT_EQ(r->project->tasks[0].outlineLevel, 1);
}

TEST(ApplyEdit, DeleteRemovesTheSubtreeItsLinksAndAssignments)
{
    // Deleting Design takes Sketch and Review with it. Build keeps uid 4 but becomes row 1, so its
    // id changes to 1. Ship loses its link from Sketch and keeps the one from Build; a link left
    // behind would point at a task that no longer exists.
    ProjectRef const plan = applied(outlinePlan(), DeleteEdit {"1"});
    EXPECT_EQ(uidsOf(plan), (std::vector<std::string> {"4", "5"}));
    EXPECT_EQ(plan->tasks[0].id, "1");
    auto const& links = taskByUid(plan, "5").predecessorLinks;
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].predecessorUid, "4");
    ASSERT_EQ(plan->assignments.size(), 1u);
    EXPECT_EQ(plan->assignments[0].taskUid, "4");
}

TEST(ApplyEdit, IndentOutdentAndMove)
{
    struct Case {
        EditOperation op;
        std::vector<std::string> uids;
        std::vector<int> levels;
    };
    // A moved task takes its subtree along and shifts it by the same number of levels: Design as a
    // child of Build goes from 1 to 2, its subtasks from 2 to 3. Indenting Build puts it under
    // Design, the nearest task above at its own level, and not under Review in the row just above.
    Case const cases[] = {
        {IndentEdit {"3"}, {"1", "2", "3", "4", "5"}, {1, 2, 3, 1, 1}},
        {IndentEdit {"4"}, {"1", "2", "3", "4", "5"}, {1, 2, 2, 2, 1}},
        {OutdentEdit {"2"}, {"1", "2", "3", "4", "5"}, {1, 1, 2, 1, 1}},  // Review becomes Sketch's child
        {MoveEdit {"5", "4", Placement::before}, {"1", "2", "3", "5", "4"}, {1, 2, 2, 1, 1}},
        {MoveEdit {"1", "4", Placement::after}, {"4", "1", "2", "3", "5"}, {1, 1, 2, 2, 1}},
        {MoveEdit {"1", "4", Placement::child}, {"4", "1", "2", "3", "5"}, {1, 2, 3, 3, 1}},
        {MoveEdit {"5", "2", Placement::child}, {"1", "2", "5", "3", "4"}, {1, 2, 3, 2, 1}},
    };
    for (auto const& c : cases) {
        ProjectRef const plan = applied(outlinePlan(), c.op);
        EXPECT_EQ(uidsOf(plan), c.uids) << editLabel(c.op);
        EXPECT_EQ(levelsOf(plan), c.levels) << editLabel(c.op);
        // Ids and summary flags are stored in the tasks but depend on the outline, so each row is
        // checked against its new place. An edit that only reorders rows would leave both out of
        // date.
        for (std::size_t row = 0; row < plan->tasks.size(); ++row) {
            EXPECT_EQ(plan->tasks[row].id, std::to_string(row + 1));
            EXPECT_EQ(plan->tasks[row].isSummary, hasSubtasks(plan->tasks, row));
        }
    }
}

// A chain of summaries down to the deepest level a plan may hold (100 below
// its top), two tasks there, and a top-level task with a child beside them.
ProjectRef deepestPlan()
{
    std::vector<ProjectTask> tasks;
    // The loop runs to level 101, which is 100 below the top level 1. The tasks A and B added
    // after it sit beside the last one in the chain, so B has a neighbour above to be indented
    // under.
    for (int level = 1; level <= 1 + kMaxOutlineDepth; ++level)
        tasks.push_back(taskOf("L" + std::to_string(level), "Level " + std::to_string(level), level));
    tasks.push_back(taskOf("A", "Deep A", 1 + kMaxOutlineDepth));
    tasks.push_back(taskOf("B", "Deep B", 1 + kMaxOutlineDepth));
    tasks.push_back(taskOf("S", "Side"));
    tasks.push_back(taskOf("C", "Side child", 2));
    return planOf(tasks);
}

// No edit puts a task more than 100 levels below the top level, where a file
// holding one would be refused; edits that stay within it are taken.
TEST(ApplyEdit, OutlineStaysWithinItsDepth)
{
    // The 100 is written out here, while the plan is built from kMaxOutlineDepth. Changing that
    // limit means changing this text too.
    std::string const tooDeep = " cannot go there: tasks lie at most 100 levels below the top level.";
    struct Case {
        char const* what;
        EditOperation op;
        std::optional<std::string> reason;  // none when the edit is taken
    };
    // The deepest level allowed is 101. Side would fit there beside Deep B, but its child would
    // land on 102, so the move is refused and names Side. Moving the child alone fits. A refused
    // insert names the task it would have added, not its anchor.
    Case const cases[] = {
        {"indent at the deepest level", IndentEdit {"B"}, "\"Deep B\"" + tooDeep},
        {"insert a child at the deepest level", InsertEdit {"A", Placement::child, "Deeper"}, "\"Deeper\"" + tooDeep},
        {"move under the deepest level", MoveEdit {"S", "A", Placement::child}, "\"Side\"" + tooDeep},
        {"move with a subtask to the deepest level", MoveEdit {"S", "B", Placement::after}, "\"Side\"" + tooDeep},
        {"insert beside the deepest level", InsertEdit {"A", Placement::after, "Beside"}, std::nullopt},
        {"move without subtasks to the deepest level", MoveEdit {"C", "A", Placement::after}, std::nullopt},
        {"indent within the depth", IndentEdit {"S"}, std::nullopt},
    };
    ProjectRef const plan = deepestPlan();
    for (auto const& c : cases) {
        // An edit that is taken has no refusal, so this one comparison covers both kinds of case.
        EXPECT_EQ(test::refusalOf(tryEdit(plan, c.op)), c.reason) << c.what;
    }
}

TEST(ApplyEdit, BatchLandsWholeOrNotAtAll)
{
    ProjectRef const plan = outlinePlan();
    // The first member is valid and the second is not. The batch answers with the sentence of the
    // member that failed, and nothing of the first one's work comes out.
    EditResult const refused = tryEdit(plan,
        BatchEdit {"Bulk edit",
            {SetPercentCompleteEdit {"2", 50}, SetPercentCompleteEdit {"1", 50}, SetPercentCompleteEdit {"4", 50}}});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(test::refusalOf(refused), "\"Design\" is a summary task. Its percent complete comes from its subtasks.");

    // The last member names Build by uid, so the insert before it does not disturb it. The batch
    // gives its own label and no focus, although an insert on its own would focus the new task.
    EditResult const done = tryEdit(plan,
        BatchEdit {"Bulk edit",
            {SetPercentCompleteEdit {"2", 50}, InsertEdit {"4", Placement::after, "Pour"},
                SetPercentCompleteEdit {"4", 25}}});
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(done->label, "Bulk edit");
    EXPECT_EQ(done->focusUid, std::nullopt);
    EXPECT_EQ(taskByUid(done->project, "2").percentComplete, 50);
    EXPECT_EQ(taskByUid(done->project, "4").percentComplete, 25);
    EXPECT_EQ(taskByUid(done->project, "6").name, "Pour");
    EXPECT_EQ(plan->tasks[1].percentComplete, 0);  // the given plan is untouched
}

TEST(NextTaskUid, CountsPastTheLargestNumberAndEveryReservedUid)
{
    struct Case {
        std::vector<std::string> uids;
        std::vector<std::string> reserved;
        std::string next;
    };
    // Reserved uids are stepped over one at a time and do not raise the starting point: after 3
    // come 4 and 5, both reserved, then 6, even though 9 is reserved as well. "007" counts as 7.
    // Texts such as "abc" and "-4" count for nothing, so numbering starts at 1. The largest signed
    // 64-bit number is passed over, since adding one would overflow.
    Case const cases[] = {
        {{}, {}, "1"},
        {{"1", "7", "x"}, {}, "8"},
        {{"007"}, {}, "8"},
        {{"2", "3"}, {"4", "5", "9"}, "6"},
        {{"99999999999999999999", "3"}, {}, "4"},  // twenty digits do not read as a number
        {{"9223372036854775807", "1"}, {"2"}, "3"},  // the largest uid has no successor
        {{"abc", "-4"}, {"1"}, "2"},
    };
    for (auto const& c : cases) {
        std::vector<ProjectTask> tasks;
        for (auto const& uid : c.uids) tasks.push_back(taskOf(uid, "T"));
        UidSet reserved;
        for (auto const& uid : c.reserved) reserved.insert(Text(uid));
        EXPECT_EQ(nextTaskUid(planOf(tasks)->tasks, &reserved), c.next);
    }
}

TEST(NextTaskUid, AnInsertNeverReusesAUidOfTheSessionOrOfItsBatch)
{
    ProjectRef const plan = outlinePlan();
    EditContext context = test::contextFor(plan);
    auto reserved = std::make_shared<UidSet>();
    // The plan itself only goes up to 5. Reserving 6 and 7 too stands for uids used earlier in the
    // session, so the first insert must get 8.
    for (char const* uid : {"1", "2", "3", "4", "5", "6", "7"}) reserved->insert(Text(uid));
    context.reservedUids = reserved;
    // The delete relies on the first insert having received uid 8. That task is gone when the
    // second insert runs, so counting only the tasks in the plan would hand out 8 again. The batch
    // has to remember it and give 9.
    EditResult const r = applyEdit(plan,
        BatchEdit {"Bulk edit",
            {InsertEdit {std::nullopt, Placement::after, "A"}, DeleteEdit {"8"},
                InsertEdit {std::nullopt, Placement::after, "B"}}},
        context);
    ASSERT_TRUE(r.ok()) << r.sentence();
    EXPECT_EQ(taskByUid(r->project, "9").name, "B");
    // Both uids are reported, the deleted one included, so a caller can keep 8 reserved for later
    // edits.
    EXPECT_EQ(r->createdUids, (std::vector<Text> {Text("8"), Text("9")}));
}

TEST(EditLabel, AndWhetherTheEditReschedules)
{
    struct Case {
        EditOperation op;
        char const* label;
        bool reschedules;
    };
    // Default-built edits are enough, because neither function is given a plan. The milestone
    // label depends on the flag, so that edit appears twice. A batch uses its own label, and it
    // reschedules as soon as one member does: notes with a rename do not, notes with a duration
    // do.
    Case const cases[] = {
        {RenameEdit {}, "Rename", false},
        {SetDurationEdit {}, "Change duration", true},
        {SetStartEdit {}, "Change start", true},
        {SetFinishEdit {}, "Change finish", true},
        {SetPercentCompleteEdit {}, "Change percent complete", true},
        {SetPredecessorsEdit {}, "Change predecessors", true},
        {AddLinkEdit {}, "Link tasks", true},
        {RemoveLinkEdit {}, "Unlink tasks", true},
        {SetConstraintEdit {}, "Change constraint", true},
        {SetDeadlineEdit {}, "Change deadline", true},
        {SetMilestoneEdit {"1", true}, "Make milestone", true},
        {SetMilestoneEdit {"1", false}, "Make task", true},
        {SetNotesEdit {}, "Change notes", false},
        {SetCustomValueEdit {}, "Change custom field", false},
        {AddCustomFieldEdit {}, "Add field", false},
        {RenameCustomFieldEdit {}, "Rename field", false},
        {RemoveCustomFieldEdit {}, "Remove field", false},
        {InsertEdit {}, "Insert task", true},
        {DeleteEdit {}, "Delete task", true},
        {IndentEdit {}, "Indent", true},
        {OutdentEdit {}, "Outdent", true},
        {MoveEdit {}, "Move task", true},
        {AddResourceEdit {}, "Add resource", false},
        {UpdateResourceEdit {}, "Change resource", false},
        {DeleteResourceEdit {}, "Delete resource", false},
        {SetTaskResourcesEdit {}, "Assign resources", false},
        {BatchEdit {"Set notes", {SetNotesEdit {}, RenameEdit {}}}, "Set notes", false},
        {BatchEdit {"Bulk edit", {SetNotesEdit {}, SetDurationEdit {}}}, "Bulk edit", true},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(editLabel(c.op), c.label);
        EXPECT_EQ(editReschedules(c.op), c.reschedules) << c.label;
    }
}

}  // namespace
}  // namespace vx
