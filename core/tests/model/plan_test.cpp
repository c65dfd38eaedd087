/*
 * Checks the value types a plan is built from, then the outline functions and the small rules of a
 * plan. Lists and task lists share storage between copies, and a change answers a new value while
 * the old one stays as it was. The tests see this sharing through sameAs and ref, which compare
 * identity, whereas == on lists and plans compares content. The outline is no stored tree: rows
 * lie in one list, and parents, subtrees and leaves follow from their levels alone.
 */
#include "model/plan.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TaskRef task(std::string const& uid, int level, bool summary = false)
{
    ProjectTask t;
    t.uid = uid;
    t.id = uid;
    t.name = "Task " + uid;
    t.outlineLevel = level;
    t.isSummary = summary;
    return makeTask(std::move(t));
}

// Makes one task per level with uids counted from 1, so row 4 holds uid 5. The summary flags stay
// false whatever the levels say.
TaskList outline(std::vector<int> const& levels)
{
    std::vector<TaskRef> refs;
    for (std::size_t i = 0; i < levels.size(); ++i) refs.push_back(task(std::to_string(i + 1), levels[i]));
    return TaskList(std::move(refs));
}

// Reads through the iterators, so the splice test can hold this result against access by index as
// a second way in.
std::vector<std::string> uids(TaskList const& tasks)
{
    std::vector<std::string> out;
    for (auto const& t : tasks) out.push_back(t.uid.str());
    return out;
}

TEST(Text, InlineAndSharedTextsBehaveAlike)
{
    Text small("12");
    Text large("a name far longer than fifteen bytes");
    Text copy = large;
    EXPECT_EQ(copy, large);
    EXPECT_EQ(copy.view().data(), large.view().data());  // shared, not copied
    EXPECT_EQ(small, "12");
    EXPECT_TRUE(Text().empty());
    EXPECT_FALSE(Text("fifteen chars!!").empty());
    EXPECT_EQ(Text("fifteen chars!!").size(), 15u);
    Text moved = std::move(copy);
    EXPECT_EQ(moved, large);
    EXPECT_LT(Text("a"), Text("b"));
}

TEST(List, CopiesShareAndChangesDoNot)
{
    List<int> a {1, 2, 3};
    List<int> b = a;
    EXPECT_TRUE(b.sameAs(a));
    List<int> c = a.with(1, 5);
    EXPECT_FALSE(c.sameAs(a));
    EXPECT_EQ(a.toVector(), (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(c.toVector(), (std::vector<int> {1, 5, 3}));
    EXPECT_EQ(a.pushed(4).size(), 4u);
    EXPECT_EQ(List<int>({1, 2, 3}), a);  // equal but not the same value
    EXPECT_FALSE(List<int>({1, 2, 3}).sameAs(a));
}

TEST(TaskList, EditingOneRecordSharesAllOthers)
{
    std::vector<TaskRef> refs;
    for (int i = 0; i < 1000; ++i) refs.push_back(task(std::to_string(i), 1));
    TaskList before(refs);
    ASSERT_EQ(before.size(), 1000u);
    // A copy of the record, so the new name cannot reach the one that the old list still holds.
    ProjectTask renamed = before[500];
    renamed.name = "Renamed";
    TaskList after = before.set(500, makeTask(renamed));
    EXPECT_EQ(after[500].name, "Renamed");
    EXPECT_EQ(before[500].name, "Task 500");
    for (std::size_t r = 0; r < 1000; ++r) {
        if (r != 500) {
            // Compares the references, not the contents: an equal copy of a record would fail
            // here.
            ASSERT_EQ(after.ref(r), before.ref(r)) << r;
        }
    }
    // Setting the record a row already holds answers the same list.
    EXPECT_TRUE(before.set(3, before.ref(3)).sameAs(before));
}

TEST(TaskList, SpliceInsertsAndErasesAnywhere)
{
    std::vector<TaskRef> refs;
    for (int i = 0; i < 200; ++i) refs.push_back(task(std::to_string(i), 1));
    TaskList list(refs);
    std::vector<std::string> expected = uids(list);

    // Replaces the rows from first up to, but not including, last. {0, 0, 3} only inserts, {70,
    // 75, 0} only erases five rows, and {10, 150, 2} puts two in place of 140.
    struct Step {
        std::size_t first, last, inserted;
    };
    // Each step works on the result of the one before, so the sizes run 200, 203, 198, 328, 190,
    // 185, 189. The last step starts past the end and has to append.
    Step const steps[] = {{0, 0, 3}, {70, 75, 0}, {64, 64, 130}, {10, 150, 2}, {0, 5, 0}, {1000, 1000, 4}};
    int counter = 0;
    for (Step s : steps) {
        std::vector<TaskRef> add;
        std::vector<std::string> addIds;
        for (std::size_t i = 0; i < s.inserted; ++i) {
            std::string uid = "n" + std::to_string(counter++);
            add.push_back(task(uid, 1));
            addIds.push_back(uid);
        }
        // The plain vector needs its bounds clamped, since erasing past its end is undefined. The
        // list gets the raw bounds below and has to clamp them itself.
        std::size_t first = std::min(s.first, expected.size());
        std::size_t last = std::min(s.last, expected.size());
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(first),
            expected.begin() + static_cast<std::ptrdiff_t>(last));
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(first), addIds.begin(), addIds.end());
        TaskList next = list.splice(s.first, s.last, add);
        ASSERT_EQ(uids(next), expected);
        for (std::size_t r = 0; r < next.size(); ++r) ASSERT_EQ(next[r].uid, expected[r]) << r;  // random access
        list = next;
    }
    // An empty range changes nothing and must answer the very same list, not an equal copy.
    EXPECT_TRUE(list.erase(5, 5).sameAs(list));
    EXPECT_TRUE(list.erase(0, list.size()).empty());
}

TEST(TaskList, EditorCopiesOnlyWhatChanged)
{
    std::vector<TaskRef> refs;
    for (int i = 0; i < 300; ++i) refs.push_back(task(std::to_string(i), 1));
    TaskList base(refs);
    // An editor gathers changes against its base, and finish answers the list. Putting back the
    // record a row already holds counts as no change.
    TaskList::Editor same(base);
    same.set(7, base.ref(7));
    EXPECT_TRUE(same.finish().sameAs(base));

    TaskList::Editor editor(base);
    TaskRef a = task("a", 1), b = task("b", 2);
    // The changed rows are the two ends, so row 150, far from both, shows that untouched rows keep
    // their records.
    editor.set(0, a);
    editor.set(299, b);
    TaskList out = editor.finish();
    EXPECT_EQ(out.ref(0), a);
    EXPECT_EQ(out.ref(299), b);
    EXPECT_EQ(out.ref(150), base.ref(150));
    EXPECT_EQ(base[0].uid, "0");

    // A row set twice keeps the last record; a row set back to its own keeps
    // the base's, beside a changed row of the same chunk.
    TaskList::Editor twice(base);
    twice.set(3, a);
    twice.set(3, b);
    twice.set(4, a);
    twice.set(4, base.ref(4));
    TaskList again = twice.finish();
    EXPECT_EQ(again.ref(3), b);
    EXPECT_EQ(again.ref(4), base.ref(4));
    EXPECT_EQ(again.ref(5), base.ref(5));
    EXPECT_EQ(again.size(), base.size());
}

// Every record takes one block of the pool: a record type that outgrew the
// block would fall back to the general heap, unnoticed but for this.
TEST(TaskList, RecordsTakeOnePoolBlockEach)
{
    // The pool may already hold records, so only the difference from this count is compared.
    std::size_t const before = recordPoolUse().liveBytes;
    TaskRef made = task("pooled", 1);
    TaskRef derived = makeTaskFrom(*made, [](ProjectTask& t) { t.name = "Derived"; });
    // Both records are still held, so two blocks are live; letting go of the derived one must give
    // its block back at once.
    EXPECT_EQ(recordPoolUse().liveBytes - before, 2 * detail::kRecordBlock);
    derived.reset();
    EXPECT_EQ(recordPoolUse().liveBytes - before, detail::kRecordBlock);
}

TEST(Tree, FunctionsFollowTheOutline)
{
    // Rows:      0  1  2  3  4  5  6
    TaskList t = outline({1, 2, 3, 2, 1, 3, 2});
    // Here end is the first row after the subtree, and a parent of -1 means there is none.
    struct Case {
        std::size_t row;
        std::size_t end;
        bool subtasks;
        std::int64_t parent;
        std::vector<std::size_t> leaves;
    };
    // The parent is the nearest earlier row with a lower level, so levels may be skipped: row 5 at
    // level 3 hangs directly under row 4 at level 1. For a row without subtasks the leaves are the
    // row itself.
    Case const cases[] = {
        {0, 4, true, -1, {2, 3}},
        {1, 3, true, 0, {2}},
        {2, 3, false, 1, {2}},
        {3, 4, false, 0, {3}},
        {4, 7, true, -1, {5, 6}},
        {5, 6, false, 4, {5}},
        {6, 7, false, 4, {6}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(subtreeEnd(t, c.row), c.end);
        EXPECT_EQ(hasSubtasks(t, c.row), c.subtasks);
        EXPECT_EQ(parentIndex(t, c.row), c.parent);
        EXPECT_EQ(leafTasksUnder(t, c.row), c.leaves);
    }
    // Row 4 already starts the next subtree and is outside. A row does not count as inside its own
    // subtree either, as the third check shows.
    EXPECT_TRUE(isInsideSubtree(t, 0, 3));
    EXPECT_FALSE(isInsideSubtree(t, 0, 4));
    EXPECT_FALSE(isInsideSubtree(t, 1, 1));
    EXPECT_EQ(taskIndex(t, "5"), 4);
    EXPECT_EQ(taskIndex(t, "nope"), -1);
    // The index has to agree with taskIndex, down to -1 for an unknown uid.
    TaskUidIndex index(t);
    EXPECT_EQ(index.find("5"), 4);
    EXPECT_EQ(index.find("nope"), -1);
}

TEST(Tree, PlanMayStartBelowTheTopLevel)
{
    // The last row is at level 2, and the rows before it are at 2 and 3. None is shallower, so it
    // has no parent although it is not at the top level.
    TaskList t = outline({2, 3, 2});
    EXPECT_TRUE(hasSubtasks(t, 0));
    EXPECT_EQ(parentIndex(t, 0), -1);
    EXPECT_EQ(parentIndex(t, 2), -1);
}

TEST(Tree, RenumberRestoresIdsAndFlagsKeepingRecordsThatHold)
{
    ProjectTask a;
    a.uid = "10";
    a.id = "1";
    a.outlineLevel = 1;
    a.isSummary = false;  // wrong: the next row is deeper
    a.isMilestone = true;  // cleared on a summary
    ProjectTask b;
    b.uid = "11";
    b.id = "2";
    b.outlineLevel = 2;
    ProjectTask c;
    c.uid = "12";
    c.id = "9";  // wrong row number
    c.outlineLevel = 1;
    // This one stays: no deeper row follows, so the task is no summary.
    c.isMilestone = true;
    TaskList t(std::vector<TaskRef> {makeTask(a), makeTask(b), makeTask(c)});
    TaskList r = renumberTasks(t);
    EXPECT_TRUE(r[0].isSummary);
    EXPECT_FALSE(r[0].isMilestone);
    EXPECT_EQ(r.ref(1), t.ref(1));  // already right: the same record
    // Ids are row numbers counted from 1, so the third row's 9 turns into 3.
    EXPECT_EQ(r[2].id, "3");
    EXPECT_TRUE(r[2].isMilestone);
    // A second run finds nothing to correct and answers the same list, so sameAs tells a caller
    // whether anything changed.
    EXPECT_TRUE(renumberTasks(r).sameAs(r));
}

TEST(Plan, MinutesPerDayAndCodes)
{
    // Unset, zero and negative values fall back to 480 minutes, an eight-hour day; 450 is taken as
    // it stands.
    Project p;
    EXPECT_EQ(minutesPerDayOf(p), 480);
    p.minutesPerDay = 450;
    EXPECT_EQ(minutesPerDayOf(p), 450);
    p.minutesPerDay = -3;
    EXPECT_EQ(minutesPerDayOf(p), 480);
    p.minutesPerDay = 0;
    EXPECT_EQ(minutesPerDayOf(p), 480);

    // Codes are case-sensitive, and the two kinds fail differently: an unknown constraint gives no
    // value, an unknown link type gives FS.
    EXPECT_EQ(constraintFromCode("FNLT"), Constraint::FNLT);
    EXPECT_FALSE(constraintFromCode("fnlt"));
    EXPECT_TRUE(isConstraintType("ASAP"));
    EXPECT_FALSE(isDatedConstraint(Constraint::ALAP));
    EXPECT_TRUE(isDatedConstraint(Constraint::MSO));
    EXPECT_EQ(linkTypeFromCode("SF"), LinkType::SF);
    EXPECT_EQ(linkTypeFromCode("XX"), LinkType::FS);
    EXPECT_STREQ(engineLinkTypeName(LinkType::FF), "FINISH_TO_FINISH");
}

TEST(Plan, SourceFieldsOnlyLimitConvertedPlans)
{
    Project file;
    // Without a set of read fields the plan counts as carrying the field; once a set is given, a
    // field left out of it is not carried.
    EXPECT_TRUE(carriesField(file, SourceField::Baselines));
    Project converted;
    converted.readFields = SourceFields {SourceField::Constraints, SourceField::StatusDate};
    EXPECT_TRUE(carriesField(converted, SourceField::Constraints));
    EXPECT_FALSE(carriesField(converted, SourceField::Baselines));
    EXPECT_EQ(sourceFieldFromName("actualStarts"), SourceField::ActualStarts);
    EXPECT_STREQ(sourceFieldName(SourceField::ActivityIds), "activityIds");
    EXPECT_EQ(
        converted.readFields->list(), (std::vector<SourceField> {SourceField::Constraints, SourceField::StatusDate}));
}

TEST(Plan, SimpleExceptions)
{
    CalendarException e;
    e.from = "2024-03-05";
    e.to = "2024-03-06";
    EXPECT_TRUE(isSimpleException(e));
    e.type = "1";
    e.period = "1";
    EXPECT_TRUE(isSimpleException(e));
    // Each refused case is a copy of the accepted exception with one change: an end before the
    // start, a period other than 1, or no end.
    CalendarException backwards = e;
    backwards.to = "2024-03-04";
    EXPECT_FALSE(isSimpleException(backwards));
    CalendarException weekly = e;
    weekly.period = "2";
    EXPECT_FALSE(isSimpleException(weekly));
    CalendarException open = e;
    open.to = "";
    EXPECT_FALSE(isSimpleException(open));
}

TEST(Plan, RenamingOneTaskSharesEverythingElse)
{
    Project p;
    p.name = "Plan";
    p.tasks = outline({1, 2, 2});
    ProjectResource ana;
    ana.uid = "1";
    ana.name = "Ana";
    p.resources = {ana};
    ProjectRef before = makeProject(p);
    // Copying the plan shares its lists, so only the tasks are replaced below, and the resources
    // must still be the same list afterwards.
    Project changed = *before;
    ProjectTask t = changed.tasks[1];
    t.name = "New name";
    changed.tasks = changed.tasks.set(1, makeTask(t));
    ProjectRef after = makeProject(changed);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->tasks.ref(0), before->tasks.ref(0));
    EXPECT_EQ(after->tasks.ref(2), before->tasks.ref(2));
    EXPECT_TRUE(after->resources.sameAs(before->resources));
    EXPECT_TRUE(after->extendedAttributes.sameAs(before->extendedAttributes));
    // One changed name is enough to make the plans unequal, even with all the rest shared.
    EXPECT_FALSE(*after == *before);
}

}  // namespace
}  // namespace vx
