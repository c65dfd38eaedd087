// The edit session: undo and redo within the 100-step limit, dirtiness by
// identity, refusals, reschedules and the tasks they move.

#include "edit/edit_session.h"
#include "support/edit_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::linkFrom;
using test::taskOf;

// Drives an edit session built from a small four-task plan and checks what each call hands back. A
// session goes in and a session comes out, so the tests chain calls by feeding one result to the
// next and can still read the earlier session. Two kinds of equality matter: comparing ProjectRef
// or EditSessionRef values asks for the same object, while comparing dereferenced plans asks for
// equal content. Many checks rest on the first kind, since a call with nothing to do returns the
// very session it was given. The expected dates hold only for a schedule counted from kMonday.
constexpr char const* kMonday = "2024-03-04";

// Dig (2 days) -> Pour (1 day) -> Cure (1 day), scheduled from Monday; Report
// stands alone.
ProjectRef chainPlan()
{
    // The dates already agree with the links and lengths: Dig fills Monday and Tuesday, Pour takes
    // Wednesday, Cure Thursday. If they did not, the first reschedule would also list tasks that
    // the edit itself never pushed, and the exact moved lists below would fail.
    auto dig = taskOf("1", "Dig");
    dig.finish = "2024-03-05T17:00:00";
    auto pour = taskOf("2", "Pour");
    pour.start = "2024-03-06T08:00:00";
    pour.finish = "2024-03-06T17:00:00";
    // Eight hours make one working day; the cyclic test shows the same rate when 3 days become 24
    // hours.
    pour.estimatedHours = 8;
    pour.predecessorLinks = List<PredecessorLink>({linkFrom("1")});
    auto cure = taskOf("3", "Cure");
    cure.start = "2024-03-07T08:00:00";
    cure.finish = "2024-03-07T17:00:00";
    cure.estimatedHours = 8;
    cure.predecessorLinks = List<PredecessorLink>({linkFrom("2")});
    auto report = taskOf("4", "Report");
    return test::planOf({dig, pour, cure, report});
}

// The saved plan has two empty forms that must stay apart. Leaving it out (nullopt) makes the
// given plan the saved one, so the session starts clean; an empty ProjectRef means there is no
// saved plan, so the session starts dirty.
EditSessionRef sessionOf(ProjectRef const& plan, std::optional<ProjectRef> saved = std::nullopt)
{
    return createEditSession(plan, nullptr, std::move(saved), dateOnlyDay(kMonday));
}

// The model exists from the start, but the schedule stays null until an edit needs one. With no
// history, undo and redo return the same session object.
TEST(EditSession, StartsCleanWithoutHistory)
{
    ProjectRef const plan = chainPlan();
    EditSessionRef const s = sessionOf(plan);
    EXPECT_EQ(s->project, plan);
    ASSERT_NE(s->model, nullptr);
    EXPECT_EQ(s->model->tasks.size(), 4u);
    EXPECT_EQ(s->schedule, nullptr);
    EXPECT_FALSE(isSessionDirty(*s));
    EXPECT_EQ(undoLabel(*s), std::nullopt);
    EXPECT_EQ(undoSession(s), s);
    EXPECT_EQ(redoSession(s), s);
    EXPECT_EQ(s->usedUids->size(), 4u);
}

TEST(EditSession, ARenameNeitherReschedulesNorMoves)
{
    EditSessionRef const s = applySessionEdit(sessionOf(chainPlan()), RenameEdit {"2", "Pour slab"});
    EXPECT_EQ(s->schedule, nullptr);
    EXPECT_TRUE(s->moved.empty());
    EXPECT_EQ(s->model->tasks[1].title, "Pour slab");
    EXPECT_EQ(undoLabel(*s), "Rename");
    EXPECT_TRUE(isSessionDirty(*s));
}

// Four days from Monday 4 March put Dig on Monday to Thursday. Pour then takes Friday the 8th, and
// Cure skips the weekend to Monday the 11th, which is also the project finish. Each MovedTask
// reads uid, name, old start, new start, old finish, new finish.
TEST(EditSession, ADurationChangeReschedulesAndListsTheTasksItMoved)
{
    EditSessionRef const s = applySessionEdit(sessionOf(chainPlan()), SetDurationEdit {"1", 4});
    ASSERT_NE(s->schedule, nullptr);
    EXPECT_FALSE(s->schedule->cyclic);
    EXPECT_EQ(s->schedule->projectFinish, "2024-03-11");
    std::vector<MovedTask> const expected {
        {Text("2"), Text("Pour"), "2024-03-06", "2024-03-08", "2024-03-06", "2024-03-08"},
        {Text("3"), Text("Cure"), "2024-03-07", "2024-03-11", "2024-03-07", "2024-03-11"},
    };
    EXPECT_EQ(s->moved, expected);  // not Dig itself
    EXPECT_EQ(test::taskByUid(s->project, "3").finish.text(), "2024-03-11T17:00:00");

    // The next edit that does not reschedule keeps the schedule and clears moved.
    EditSessionRef const renamed = applySessionEdit(s, RenameEdit {"4", "Site report"});
    // The schedule must be the same object carried over, not a fresh one with equal dates.
    EXPECT_EQ(renamed->schedule, s->schedule);
    EXPECT_TRUE(renamed->moved.empty());
}

TEST(EditSession, AnEditThatChangesNothingAddsNoStep)
{
    EditSessionRef const s = sessionOf(chainPlan());
    // The blanks are trimmed before the names are compared, so this counts as no change and the
    // session comes back as the same object.
    EditSessionRef const same = applySessionEdit(s, RenameEdit {"2", " Pour "});
    EXPECT_EQ(same, s);
    EXPECT_FALSE(isSessionDirty(*same));
}

TEST(EditSession, ARefusalKeepsEverythingAndTheNextEditClearsIt)
{
    EditSessionRef const s = applySessionEdit(sessionOf(chainPlan()), RenameEdit {"1", "Excavate"});
    // A refusal is recorded in a new session beside the untouched plan. It is not a step, so past
    // still holds just the earlier rename.
    EditSessionRef const refused = applySessionEdit(s, SetDurationEdit {"1", -2});
    EXPECT_EQ(refused->refusal, "A duration is a number of working days, 0 or more.");
    EXPECT_EQ(refused->project, s->project);
    EXPECT_EQ(refused->past.size(), 1u);
    EXPECT_TRUE(refused->future.empty());

    // This rename changes nothing, yet it cannot return the session it was given, because the old
    // refusal has to go. Only the plan inside is the same object.
    EditSessionRef const unchanged = applySessionEdit(refused, RenameEdit {"1", "Excavate"});
    EXPECT_EQ(unchanged->refusal, std::nullopt);
    EXPECT_EQ(unchanged->project, s->project);
    EXPECT_EQ(clearSessionRefusal(refused)->refusal, std::nullopt);
    EXPECT_EQ(clearSessionRefusal(s), s);
    EXPECT_EQ(applySessionEdit(refused, RenameEdit {"1", "Dig out"})->refusal, std::nullopt);
}

TEST(EditSession, UndoAndRedoAcrossTheStepLimit)
{
    EditSessionRef s = sessionOf(chainPlan());
    // plans[i] is the plan after i edits, with the opened plan at 0. A past entry holds the plan
    // from before its edit, so after 101 edits the 100 kept entries run from plans[1] to
    // plans[100] and the opened plan can no longer be reached.
    std::vector<ProjectRef> plans {s->project};
    for (int i = 1; i <= 101; ++i) {
        s = applySessionEdit(s, RenameEdit {"4", "Report " + std::to_string(i)});
        plans.push_back(s->project);
    }
    ASSERT_EQ(s->past.size(), MAX_UNDO_STEPS);
    EXPECT_EQ(s->past.front().project, plans[1]);  // the first step was dropped

    // These undos use up the whole past and stop at plans[1]; one more has nothing to take and
    // returns the same session.
    for (int i = 0; i < 100; ++i) s = undoSession(s);
    EXPECT_EQ(s->project, plans[1]);
    EXPECT_EQ(test::taskByUid(s->project, "4").name, "Report 1");
    EXPECT_EQ(s->model->tasks[3].title, "Report 1");
    EXPECT_EQ(undoSession(s), s);
    EXPECT_EQ(s->future.size(), 100u);
    EXPECT_EQ(redoLabel(*s), "Rename");
    EXPECT_TRUE(isSessionDirty(*s));  // the saved plan's step is gone

    // Two redos go from plans[1] to plans[3] and leave 100 - 2 = 98 steps ahead.
    s = redoSession(redoSession(s));
    EXPECT_EQ(s->project, plans[3]);
    EXPECT_EQ(s->future.size(), 98u);

    // A new edit clears the redo list.
    s = applySessionEdit(s, SetNotesEdit {"4", "Weekly"});
    EXPECT_TRUE(s->future.empty());
    EXPECT_EQ(redoLabel(*s), std::nullopt);
    EXPECT_EQ(undoLabel(*s), "Change notes");
}

TEST(EditSession, UndoingBackToTheSavedPlanReadsClean)
{
    EditSessionRef s = sessionOf(chainPlan());
    // Undo and redo put back the stored plan objects, which is why the flag can follow them by
    // identity alone.
    s = applySessionEdit(s, RenameEdit {"4", "Site report"});
    EXPECT_TRUE(isSessionDirty(*s));
    s = undoSession(s);
    EXPECT_FALSE(isSessionDirty(*s));
    s = redoSession(s);
    EXPECT_TRUE(isSessionDirty(*s));

    // Undoing by hand gives an equal plan that is another value: dirty.
    s = applySessionEdit(s, RenameEdit {"4", "Report"});
    EXPECT_EQ(*s->project, *s->saved);
    EXPECT_TRUE(isSessionDirty(*s));

    // Without a plan argument, the current plan becomes the saved one. Marking it again changes
    // nothing and returns the same session.
    s = markSessionSaved(s);
    EXPECT_FALSE(isSessionDirty(*s));
    EXPECT_EQ(markSessionSaved(s), s);
}

TEST(EditSession, APlanNeverSavedIsDirtyFromTheStart)
{
    EditSessionRef s = sessionOf(chainPlan(), ProjectRef());
    EXPECT_TRUE(isSessionDirty(*s));
    s = markSessionSaved(s);
    EXPECT_FALSE(isSessionDirty(*s));
}

TEST(EditSession, AnEditMadeWhileASaveWasUnderWayStaysUnsaved)
{
    EditSessionRef s = applySessionEdit(sessionOf(chainPlan()), RenameEdit {"4", "Site report"});
    ProjectRef const written = s->project;  // the save starts with this plan
    s = applySessionEdit(s, RenameEdit {"1", "Excavate"});  // an edit lands meanwhile
    // Passing the written plan matters: marking the current plan instead would make the later
    // rename look saved although it never reached the file.
    s = markSessionSaved(s, written);  // the save ends
    EXPECT_EQ(s->saved, written);
    EXPECT_TRUE(isSessionDirty(*s));
    EXPECT_EQ(markSessionSaved(s, written), s);

    // Undoing the later edit comes back to the written plan: clean.
    s = undoSession(s);
    EXPECT_FALSE(isSessionDirty(*s));
}

TEST(EditSession, AnUndoneInsertDoesNotLendItsUid)
{
    // The plan uses uids 1 to 4, so the first insert gets 5. Undo removes that task but its uid
    // stays used, so the next insert gets 6. Deleting 6 does not free it either, and the third
    // gets 7. A reused uid would let one uid stand for two different tasks within a session.
    EditSessionRef s = sessionOf(chainPlan());
    s = applySessionEdit(s, InsertEdit {std::nullopt, Placement::after, "First"});
    EXPECT_EQ(s->focusUid, "5");
    EXPECT_EQ(clearSessionFocus(s)->focusUid, std::nullopt);
    s = undoSession(s);
    EXPECT_EQ(s->focusUid, std::nullopt);
    s = applySessionEdit(s, InsertEdit {std::nullopt, Placement::after, "Second"});
    EXPECT_EQ(s->focusUid, "6");
    s = applySessionEdit(s, DeleteEdit {"6"});
    s = applySessionEdit(s, InsertEdit {std::nullopt, Placement::after, "Third"});
    EXPECT_EQ(s->focusUid, "7");
}

TEST(EditSession, UndoToAPlanOfTheHistory)
{
    EditSessionRef s = sessionOf(chainPlan());
    ProjectRef const opened = s->project;
    s = applySessionEdit(s, RenameEdit {"4", "A"});
    s = applySessionEdit(s, SetDurationEdit {"1", 3});
    s = applySessionEdit(s, RenameEdit {"4", "B"});

    // The target is looked up by identity. An unknown plan and the current plan both leave the
    // session as it was.
    EXPECT_EQ(undoSessionTo(s, chainPlan()), s);  // equal, but not in the history
    EXPECT_EQ(undoSessionTo(s, s->project), s);
    // One call takes back all three steps and keeps them for redo. The schedule goes back as well:
    // the opened session had none, although the duration change in between made one.
    EditSessionRef const back = undoSessionTo(s, opened);
    EXPECT_EQ(back->project, opened);
    EXPECT_TRUE(back->past.empty());
    ASSERT_EQ(back->future.size(), 3u);
    EXPECT_EQ(back->future.front().label, "Rename");
    EXPECT_EQ(back->future[1].label, "Change duration");
    EXPECT_EQ(back->schedule, nullptr);
    EXPECT_EQ(back->model->tasks[3].title, "Report");
    EXPECT_EQ(redoSession(redoSession(redoSession(back)))->project, s->project);
}

TEST(EditSession, AnEditOfACyclicPlanLandsWithoutNewDates)
{
    Project p = *chainPlan();
    // Dig now waits on Cure, which waits on Pour, which waits on Dig. Lists are changed by storing
    // the copy that set returns, so the result must be assigned back.
    ProjectTask dig = p.tasks[0];
    dig.predecessorLinks = List<PredecessorLink>({linkFrom("3")});
    p.tasks = p.tasks.set(0, makeTask(dig));
    EditSessionRef const s = applySessionEdit(sessionOf(makeProject(std::move(p))), SetDurationEdit {"4", 3});
    // The loop is reported in the schedule and is not a refusal: the edit lands (3 days at 8 hours
    // give 24), while the dates stay as they were and nothing counts as moved.
    ASSERT_NE(s->schedule, nullptr);
    EXPECT_TRUE(s->schedule->cyclic);
    EXPECT_EQ(test::taskByUid(s->project, "4").estimatedHours, 24.0);
    EXPECT_EQ(test::taskByUid(s->project, "2").start.text(), "2024-03-06T08:00:00");
    EXPECT_TRUE(s->moved.empty());
}

TEST(EditSession, ABatchIsOneStepRescheduledOnce)
{
    EditSessionRef const s = sessionOf(chainPlan());
    // Dig at 3 days runs Monday to Wednesday, Pour at 2 days takes Thursday and Friday, so Cure
    // starts on Monday 11 March.
    EditSessionRef const batch = applySessionEdit(s,
        BatchEdit {"Bulk edit", {SetDurationEdit {"1", 3}, SetDurationEdit {"2", 2}, RenameEdit {"4", "Site report"}}});
    ASSERT_EQ(batch->refusal, std::nullopt);
    ASSERT_EQ(batch->past.size(), 1u);
    EXPECT_EQ(undoLabel(*batch), "Bulk edit");
    // Only Cure is listed: Dig and Pour were edited directly.
    ASSERT_EQ(batch->moved.size(), 1u);
    EXPECT_EQ(batch->moved[0].uid, "3");
    EXPECT_EQ(batch->moved[0].toStart, "2024-03-11");

    // The same plan as the edits one by one, rescheduled once at the end.
    EditContext context = test::contextFor(s->project);
    ProjectRef stepwise = s->project;
    // applyEdit on its own does not reschedule, so the dates are brought up to date once after the
    // loop. Each edit is wrapped in EditOperation because the braced list needs a single element
    // type.
    for (EditOperation const& op : {EditOperation(SetDurationEdit {"1", 3}), EditOperation(SetDurationEdit {"2", 2}),
             EditOperation(RenameEdit {"4", "Site report"})})
        stepwise = applyEdit(stepwise, op, context)->project;
    EXPECT_EQ(*batch->project, *rescheduleProject(stepwise, *dateOnlyDay(kMonday)).project);
    EXPECT_EQ(undoSession(batch)->project, s->project);
}

// A link edit names only the successor, since that task holds the predecessor list. Inserts,
// resource edits and custom fields name no task, and a batch gives the union of its edits.
TEST(EditedTaskUids, ByKind)
{
    auto uids = [](EditOperation const& op) {
        std::vector<std::string> out;
        for (auto const& t : editedTaskUids(op)) out.push_back(t.str());
        // Sorting keeps the comparison free of the order in which the uids come out.
        std::sort(out.begin(), out.end());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(uids(AddLinkEdit {"1", "2", "FS", std::nullopt}), V {"2"});
    EXPECT_EQ(uids(RemoveLinkEdit {"1", "2", "FS"}), V {"2"});
    EXPECT_EQ(uids(InsertEdit {}), V {});
    EXPECT_EQ(uids(SetTaskResourcesEdit {"3", {}}), V {});
    EXPECT_EQ(uids(AddCustomFieldEdit {}), V {});
    EXPECT_EQ(uids(MoveEdit {"5", "1", Placement::before}), V {"5"});
    EXPECT_EQ(uids(BatchEdit {"Bulk", {SetDurationEdit {"1", 1}, AddLinkEdit {"1", "3", "SS", std::nullopt}}}),
        (V {"1", "3"}));
}

TEST(MovedTasks, SkipsSummariesExcludedAndNewTasks)
{
    // Phase is a summary because the two tasks after it sit one outline level deeper.
    ProjectRef const before = test::planOf({taskOf("1", "Phase"), taskOf("2", "Dig", 2), taskOf("3", "Pour", 2)});
    Project p = *before;
    for (std::size_t row = 0; row < 3; ++row) {
        ProjectTask t = p.tasks[row];
        // Only the start changes. The finish stays on 5 March, so the expected entry shows a moved
        // start beside an unmoved finish.
        t.start = "2024-03-11T08:00:00";
        p.tasks = p.tasks.set(row, makeTask(t));
    }
    p.tasks = p.tasks.pushBack(makeTask(taskOf("9", "New")));
    // Of the four tasks, Phase is a summary, Pour (3) is excluded by the set and New (9) has no
    // earlier dates to compare with, which leaves Dig.
    std::vector<MovedTask> const moved = movedTasks(*before, Project(p), UidSet {Text("3")});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], (MovedTask {Text("2"), Text("Dig"), "2024-03-04", "2024-03-11", "2024-03-05", "2024-03-05"}));
}

}  // namespace
}  // namespace vx
