// Comparing another version of a plan (a) with the open one (b).

#include "analysis/version_compare.h"

#include "support/analyses_support.h"
#include "support/plan_generator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vx {
namespace {

using testing::D;
using testing::PlanRows;
using Strings = std::vector<std::string>;

// Hours, slack, links and resources of A -> B -> C, wherever the rows lie.
void chainABC(PlanRows& p)
{
    // The hours fit the dates that basePlan gives the rows, at eight hours a day: two days for A
    // and B, one for C. The rows must have been added before this is called.
    p["A"].estimatedHours = 16;
    p["B"].estimatedHours = 16;
    p["C"].estimatedHours = 8;
    // Zero is a known slack, not a missing one. A later edit to 480 minutes then counts as a float
    // change, whereas a slack unset on one side is not compared.
    for (char const* uid : {"A", "B", "C"}) p[uid].totalSlackMinutes = 0;
    p.link("A", "B");
    p.link("B", "C");
    ProjectResource crane, alpha;
    crane.uid = "1";
    crane.name = "Crane";
    alpha.uid = "2";
    alpha.name = "Alpha";
    // This replaces the plan's whole resource list. The assignments in later tests refer to these
    // two by uid "1" and "2".
    p.plan().resources = {crane, alpha};
}

// A runs Monday and Tuesday, B Wednesday and Thursday, C on Friday, so each task starts on the
// working day after its predecessor ends. Most tests edit this plan, and the expected day counts
// rest on these weekdays.
PlanRows basePlan()
{
    PlanRows p;
    p.add("A", "2024-03-04", "2024-03-05");
    p.add("B", "2024-03-06", "2024-03-07");
    p.add("C", "2024-03-08", "2024-03-08");
    chainABC(p);
    return p;
}

// Keeps the order of the changes, so tests that compare the result also pin the order in which the
// fields are reported.
Strings fieldNames(TaskChange const& c)
{
    Strings out;
    for (auto const& f : c.changes) out.push_back(fieldChangeName(f));
    return out;
}

Strings categoryNames(std::vector<ChangeCategory> const& cs)
{
    Strings out;
    for (auto c : cs) out.push_back(changeCategoryName(c));
    return out;
}

// Turns the library's text values into plain strings so that whole lists can be compared at once.
// It is also used for resource names, not just uids.
Strings uids(std::vector<Text> const& ts)
{
    Strings out;
    for (auto const& t : ts) out.push_back(t.str());
    return out;
}

// Finds the first change of the given type. If there is none, it records a failure and returns an
// empty value, so the test goes on to its other checks. It does not verify that there is just one
// such change: asked for a date change when both start and finish moved, it gives the start.
template <class T>
T const& only(TaskChange const& c)
{
    // It is static because a reference to it is returned and has to outlive the call.
    static T const none {};
    for (auto const& f : c.changes)
        if (auto const* x = std::get_if<T>(&f)) return *x;
    ADD_FAILURE() << "no such field change";
    return none;
}

// The baseline for the tests below: identical plans give a full match, no notes, zero in each
// category count, and a finish shift of zero, not an absent one.
TEST(VersionCompare, APlanComparedWithItselfHasNoChanges)
{
    Project const plan = basePlan().build();
    ComparisonResult const r = compareVersions(plan, plan);
    EXPECT_TRUE(r.tasks.empty());
    EXPECT_EQ(r.matching.matchRate, 1);
    EXPECT_EQ(r.matching.matched, 3);
    EXPECT_FALSE(r.matching.fallbackSuggested);
    EXPECT_TRUE(r.notes.empty());
    EXPECT_FALSE(r.calendarChanged);
    EXPECT_FALSE(r.notComparable);
    for (auto n : r.counts) EXPECT_EQ(n, 0);
    EXPECT_EQ(r.finish.workingDays, 0);
    EXPECT_EQ(r.finish.calendarDays, 0);
    EXPECT_EQ(r.b.taskCount, 3);
    EXPECT_EQ(r.b.finish, D("2024-03-08"));
}

// Each row edits a copy of the base plan and names the fields and categories expected for task B.
// Fields and categories are not one to one: a moved start and finish are two fields but one
// category, and a deadline counts as a constraint change.
TEST(VersionCompare, EachChangeCategory)
{
    // An empty list of fields means that the edit must go unnoticed and that no task is reported.
    struct Case {
        char const* name;
        std::function<void(PlanRows&)> change;
        Strings fields;
        Strings categories;
    };
    // Two rows are meant to find nothing. 16.0000001 hours differ from 16 by a ten-millionth,
    // which is inside the tolerance, and a float known on one side only cannot be called changed.
    Case const cases[] = {
        {"dates moved",
            [](PlanRows& p) {
                p["B"].start = "2024-03-11T08:00:00";
                p["B"].finish = "2024-03-12T17:00:00";
            },
            {"start", "finish"}, {"datesMoved"}},
        {"duration", [](PlanRows& p) { p["B"].estimatedHours = 24; }, {"duration"}, {"durationChanged"}},
        {"duration within a millionth of an hour", [](PlanRows& p) { p["B"].estimatedHours = 16.0000001; }, {}, {}},
        {"progress", [](PlanRows& p) { p["B"].percentComplete = 50; }, {"percentComplete"}, {"progressChanged"}},
        {"renamed", [](PlanRows& p) { p["B"].name = "Build"; }, {"name"}, {"renamed"}},
        {"constraint", [](PlanRows& p) { p["B"].constraintType = Constraint::SNET; }, {"constraint"},
            {"constraintChanged"}},
        {"deadline", [](PlanRows& p) { p["B"].deadline = "2024-03-08T17:00:00"; }, {"deadline"}, {"constraintChanged"}},
        {"float", [](PlanRows& p) { p["B"].totalSlackMinutes = 480; }, {"float"}, {"floatChanged"}},
        {"float unknown on one side", [](PlanRows& p) { p["B"].totalSlackMinutes.reset(); }, {}, {}},
        {"critical", [](PlanRows& p) { p["B"].isCritical = true; }, {"critical"}, {"criticalChanged"}},
        {"link added", [](PlanRows& p) { p.link("A", "B", LinkType::SS); }, {"links"}, {"linksChanged"}},
        {"link removed", [](PlanRows& p) { p["B"].predecessorLinks = {}; }, {"links"}, {"linksChanged"}},
        {"resources",
            [](PlanRows& p) {
                // Uid "9" belongs to no resource of the plan. However many assignments were added,
                // they make a single field change.
                p.plan().assignments = {{"B", "1", 100}, {"B", "2", 100}, {"B", "9", 100}};
            },
            {"assignments"}, {"assignmentsChanged"}},
        {"several at once",
            [](PlanRows& p) {
                // The edits are made in a different order from the expected fields: the name is
                // set first but reported after finish and duration. The report has a fixed field
                // order of its own.
                p["B"].name = "Build";
                p["B"].estimatedHours = 24;
                p["B"].finish = "2024-03-08T17:00:00";
                p["B"].isCritical = true;
            },
            {"finish", "duration", "name", "critical"},
            {"datesMoved", "durationChanged", "renamed", "criticalChanged"}},
    };
    Project const a = basePlan().build();
    for (auto const& c : cases) {
        // Fresh rows for each case, so that an edit cannot leak into the next one.
        PlanRows rows = basePlan();
        c.change(rows);
        ComparisonResult const r = compareVersions(a, rows.build());
        if (c.fields.empty()) {
            EXPECT_TRUE(r.tasks.empty()) << c.name;
            continue;
        }
        // Stops the test before the first element is read from an empty list.
        ASSERT_EQ(r.tasks.size(), 1u) << c.name;
        TaskChange const& t = r.tasks[0];
        EXPECT_EQ(t.kind, TaskChangeKind::changed);
        EXPECT_EQ(t.uid, "B");
        EXPECT_EQ(t.aUid, "B");
        EXPECT_EQ(t.matchedBy, MatchMethod::Uid);
        EXPECT_EQ(fieldNames(t), c.fields) << c.name;
        EXPECT_EQ(categoryNames(changeCategoriesOf(t)), c.categories) << c.name;
        // The sum over all categories must equal the number expected. Together with the check for
        // one per category below, this shows that nothing was counted twice or under another
        // category. For the row with several edits the sum is 4.
        std::int64_t total = 0;
        for (auto n : r.counts) total += n;
        EXPECT_EQ(total, static_cast<std::int64_t>(c.categories.size())) << c.name;
        for (auto const& cat : changeCategoriesOf(t)) EXPECT_EQ(r.count(cat), 1) << c.name;
    }
}

// Looks at the values inside the changes, not just their names. The other version also gets an
// assignment, so that a resource present on both sides can be told from a new one.
TEST(VersionCompare, FieldValuesOfChanges)
{
    PlanRows rows = basePlan();
    rows["B"].start = "2024-03-11T08:00:00";
    rows["B"].finish = "2024-03-12T17:00:00";
    rows["B"].constraintType = Constraint::SNET;
    rows["B"].constraintDate = "2024-03-05T08:00:00";
    // The link to A must be cleared first. Linking adds to what is there, so without this the old
    // link without lag would remain beside the new one.
    rows["B"].predecessorLinks = {};
    // The lag is given in working days here and reported in minutes, so 1 appears as 480 in the
    // expected change.
    rows.link("A", "B", LinkType::FS, 1);
    // Together with B -> C this makes a loop. The comparison still has to give a result, as it
    // compares links and saved dates one by one.
    rows.link("C", "B", LinkType::SS);
    rows.plan().assignments = {{"B", "1", 100}, {"B", "2", 100}};
    PlanRows before = basePlan();
    // Crane is assigned at 50 here and at 100 in the newer version. Only Alpha is expected as
    // added, so a change in the units alone is neither an addition nor a removal.
    before.plan().assignments = {{"B", "1", 50}};
    ComparisonResult const r = compareVersions(before.build(), rows.build());
    ASSERT_EQ(r.tasks.size(), 1u);
    TaskChange const& t = r.tasks[0];

    auto const& start = only<DateFieldChange>(t);
    // The same type serves start and finish, and this flag tells them apart.
    EXPECT_FALSE(start.finish);
    EXPECT_EQ(start.a, D("2024-03-06"));
    EXPECT_EQ(start.b, D("2024-03-11"));
    // From Wednesday the 6th to Monday the 11th the working days are Thursday, Friday and Monday,
    // which makes 3. The weekend is not counted.
    EXPECT_EQ(start.workingDays, 3);

    auto const& constraint = only<ConstraintChange>(t);
    // A task with no constraint set reads as ASAP without a date, so gaining a constraint always
    // has a value to start from.
    EXPECT_EQ(constraint.a, (ConstraintValue {Constraint::ASAP, std::nullopt}));
    EXPECT_EQ(constraint.b, (ConstraintValue {Constraint::SNET, D("2024-03-05")}));

    auto const& links = only<LinksChange>(t);
    EXPECT_EQ(links.added, (std::vector<LinkKey> {{"C", "Task C", LinkType::SS}}));
    EXPECT_TRUE(links.removed.empty());
    // A link with the same predecessor and type but another lag is one changed link, not a removal
    // plus an addition. The two numbers are the old and new lag in minutes.
    EXPECT_EQ(links.lagChanged, (std::vector<LagChange> {{{"A", "Task A", LinkType::FS}, 0, 480}}));

    auto const& people = only<AssignmentsChange>(t);
    EXPECT_EQ(uids(people.added), Strings {"Alpha"});
    EXPECT_TRUE(people.removed.empty());

    // C allows B on 2024-03-08; this version saves it a working day later.
    EXPECT_EQ(t.savedDatesDisagree, (std::vector<SavedDatesDisagreement> {{'b', DriveReason::later, 1}}));
}

// S becomes a summary because B follows it one level deeper. The links and dates of B are the same
// in both versions, so the outline is the only difference.
TEST(VersionCompare, MovedInTheOutline)
{
    PlanRows rows;
    rows.add("A", "2024-03-04", "2024-03-05");
    rows.add("S");
    rows.add("B", "2024-03-06", "2024-03-07", 2);
    rows.add("C", "2024-03-08", "2024-03-08");
    chainABC(rows);
    Project const b = rows.build();
    Project const a = basePlan().build();
    ComparisonResult const r = compareVersions(a, b);
    // S exists only in the newer version, yet it is not reported as added: summaries are not
    // listed as tasks of their own.
    ASSERT_EQ(r.tasks.size(), 1u);
    auto const& outline = only<OutlineChange>(r.tasks[0]);
    // The values come in pairs, old before new: the parent's uid, the parent's name, and the
    // outline level. A task at the top has no parent, so the old side is empty, and the level goes
    // from 1 to 2.
    EXPECT_EQ(outline, (OutlineChange {std::nullopt, Text("S"), std::nullopt, Text("Task S"), 1, 2}));
    EXPECT_EQ(r.count(ChangeCategory::movedInOutline), 1);

    // Outline matching has no identity, so the outline is never compared.
    CompareOptions byOutline;
    byOutline.match = MatchMethod::OutlinePathAndName;
    EXPECT_EQ(compareVersions(a, b, byOutline).count(ChangeCategory::movedInOutline), 0);
}

// Added and changed tasks come in the row order of the newer version, so N stands before C.
// Removed tasks have no row there and follow at the end.
TEST(VersionCompare, AddedAndRemovedTasksAfterTheChangedOnes)
{
    PlanRows before = basePlan();
    before.add("O", "2024-03-04", "2024-03-04");
    // Because of this link, removing O also changes C, which is why C is reported although its own
    // dates and hours are the same.
    before.link("O", "C");
    PlanRows now;
    now.add("A", "2024-03-04", "2024-03-05");
    now.add("N", "2024-03-04", "2024-03-04");
    now.add("B", "2024-03-06", "2024-03-07");
    now.add("C", "2024-03-08", "2024-03-08");
    chainABC(now);

    ComparisonResult const r = compareVersions(before.build(), now.build());
    ASSERT_EQ(r.tasks.size(), 3u);
    EXPECT_EQ(r.tasks[0].kind, TaskChangeKind::added);
    EXPECT_EQ(r.tasks[0].uid, "N");
    EXPECT_EQ(r.tasks[0].name, "Task N");
    EXPECT_EQ(r.tasks[1].kind, TaskChangeKind::changed);
    EXPECT_EQ(r.tasks[1].uid, "C");
    // The link from O, which this version lacks, is keyed by the other version's uid.
    EXPECT_EQ(only<LinksChange>(r.tasks[1]).removed, (std::vector<LinkKey> {{"O", "Task O", LinkType::FS}}));
    EXPECT_EQ(r.tasks[2].kind, TaskChangeKind::removed);
    // A removed task has no uid in the newer version, so the one from the other version is used.
    EXPECT_EQ(r.tasks[2].uid, "O");
    EXPECT_EQ(r.count(ChangeCategory::added), 1);
    EXPECT_EQ(r.count(ChangeCategory::removed), 1);
    EXPECT_EQ(r.count(ChangeCategory::linksChanged), 1);
    EXPECT_EQ(r.matching.matched, 3);
    EXPECT_EQ(r.matching.unmatchedA, 1);
    EXPECT_EQ(r.matching.unmatchedB, 1);
    // Each version has four tasks and three of them pair up, so the rate is 3 / 4.
    EXPECT_EQ(r.matching.matchRate, 0.75);
}

// B1 stands one level below B in the newer version, which turns B into a summary there. B has a
// counterpart but is a task on one side only, so it is neither compared nor called removed. A note
// tells the reader instead.
TEST(VersionCompare, ALeafThatBecameASummaryIsLeftOut)
{
    Project const a = basePlan().build();
    PlanRows now;
    now.add("A", "2024-03-04", "2024-03-05");
    now.add("B", "2024-03-06", "2024-03-07");
    now.add("B1", "2024-03-06", "2024-03-07", 2);
    now.add("C", "2024-03-08", "2024-03-08");
    chainABC(now);
    ComparisonResult const r = compareVersions(a, now.build());
    ASSERT_EQ(r.tasks.size(), 1u);
    EXPECT_EQ(r.tasks[0].kind, TaskChangeKind::added);
    EXPECT_EQ(r.tasks[0].uid, "B1");
    EXPECT_EQ(r.notes, Strings {"1 task became a summary or stopped being one, and is left out."});

    // Both ways round, two such tasks.
    PlanRows twice = now;
    // C1 makes C a summary too. With B that gives two such tasks, which brings out the plural
    // wording.
    twice.add("C1", "", "", 2);
    // The sides are swapped, so the summaries are now in the other version and the tasks in the
    // open one. The note must count both directions.
    ComparisonResult const back = compareVersions(twice.build(), a);
    EXPECT_EQ(back.notes, Strings {"2 tasks became a summary or stopped being one, and are left out."});
}

// Names match regardless of case and spacing, so X1 and X2 share one path in the newer version. X
// in the older one could pair with either and is left out as well. Y1 and Y2 share a path on their
// own side. That makes five.
TEST(VersionCompare, AmbiguousOutlinePathsAreLeftUnmatched)
{
    PlanRows before;
    before.add("P");
    before.add("X", "2024-03-04", "2024-03-04", 2).name = "Pour concrete";
    before.add("Q");
    before.add("Y1", "", "", 2).name = "Cure";
    before.add("Y2", "", "", 2).name = "Cure";
    PlanRows now;
    now.add("P");
    now.add("X1", "2024-03-04", "2024-03-04", 2).name = "pour  concrete";
    now.add("X2", "2024-03-04", "2024-03-04", 2).name = " Pour concrete";
    CompareOptions byOutline;
    byOutline.match = MatchMethod::OutlinePathAndName;
    ComparisonResult const r = compareVersions(before.build(), now.build(), byOutline);
    EXPECT_EQ(r.matching.matched, 0);
    // The tasks of the newer version are listed first, then those of the older one, each in row
    // order and with the name as it was written.
    EXPECT_EQ(r.matching.ambiguous,
        (std::vector<AmbiguousTask> {{'b', "X1", "pour  concrete"}, {'b', "X2", " Pour concrete"},
            {'a', "X", "Pour concrete"}, {'a', "Y1", "Cure"}, {'a', "Y2", "Cure"}}));
    EXPECT_TRUE(r.tasks.empty());  // ambiguous tasks are neither added nor removed
    EXPECT_EQ(r.notes,
        (Strings {"Tasks were matched by outline path and name, because their IDs did not line up.",
            "5 tasks share an outline path and name with another task, so they were left "
            "unmatched."}));
}

// The same rule for Activity IDs: a key used twice on one side is void on both. The two tasks with
// A100 and the one they might have matched make three. Only task 3, whose ID is unique, is
// reported as added.
TEST(VersionCompare, AmbiguousActivityIdNote)
{
    PlanRows before;
    before.add("1").activityId = "A100";
    PlanRows now;
    now.add("1").activityId = "A100";
    now.add("2").activityId = "A100";
    now.add("3").activityId = "A300";
    CompareOptions byActivity;
    byActivity.match = MatchMethod::ActivityId;
    ComparisonResult const r = compareVersions(before.build(), now.build(), byActivity);
    EXPECT_EQ(r.matching.ambiguous.size(), 3u);
    ASSERT_EQ(r.tasks.size(), 1u);
    EXPECT_EQ(r.tasks[0].uid, "3");
    EXPECT_EQ(r.notes, Strings {"3 tasks share an Activity ID with another task, so they were left unmatched."});

    PlanRows single;
    single.add("1").activityId = "A100";
    single.add("2").activityId = "A100";
    PlanRows none;
    none.add("9");
    // The duplicates are counted even when the other side has nothing to match them with. Task 9
    // has no Activity ID and is not counted as ambiguous.
    ComparisonResult const one = compareVersions(none.build(), single.build(), byActivity);
    EXPECT_EQ(one.notes, Strings {"2 tasks share an Activity ID with another task, so they were left unmatched."});
    PlanRows once;
    once.add("7").activityId = "A200";
    once.add("8").activityId = "A200";
    // Each side has its own pair of duplicates with different IDs, so both pairs count: 2 + 2 = 4.
    EXPECT_EQ(compareVersions(once.build(), single.build(), byActivity).matching.ambiguous.size(), 4u);
}

// The suggestion to match by outline is made when few tasks match by ID, but not when outline
// matching is already in use, however badly that went.
TEST(VersionCompare, LowMatchRateSuggestsOutlineMatching)
{
    PlanRows before;
    PlanRows now;
    for (int i = 1; i <= 10; ++i) {
        std::string const id = std::to_string(i);
        before.add(id.c_str()).activityId = "X" + id;
        // Tasks 1 to 4 keep their IDs and the others become 15 to 20, so 4 of 10 match by uid or
        // Activity ID. The new names match none of the old ones, which brings outline matching to
        // 0.
        std::string const other = std::to_string(i <= 4 ? i : i + 10);
        now.add(other.c_str()).activityId = "X" + other;
        now[other.c_str()].name = "Now " + other;
    }
    for (MatchMethod method : {MatchMethod::Uid, MatchMethod::ActivityId, MatchMethod::OutlinePathAndName}) {
        CompareOptions o;
        o.match = method;
        ComparisonResult const r = compareVersions(before.build(), now.build(), o);
        bool const outline = method == MatchMethod::OutlinePathAndName;
        EXPECT_EQ(r.matching.matchRate, outline ? 0 : 0.4) << matchMethodName(method);
        EXPECT_EQ(r.matching.fallbackSuggested, !outline) << matchMethodName(method);
        // Says whether the plans carry Activity IDs, whichever method was used for matching.
        EXPECT_TRUE(r.matching.activityIds);
    }
}

// The uids differ throughout, so comparing predecessor uids directly would report a removed and an
// added link. The predecessor 1 has to be translated to its counterpart 11 first, which leaves a
// change of lag only.
TEST(VersionCompare, LinksFollowTheCounterpartsOfTheirPredecessors)
{
    PlanRows before;
    before.add("1", "2024-03-04", "2024-03-04").activityId = "A100";
    before.add("2", "2024-03-05", "2024-03-05").activityId = "A200";
    before.link("1", "2");
    PlanRows now;
    now.add("11", "2024-03-04", "2024-03-04").activityId = "A100";
    now.add("12", "2024-03-05", "2024-03-05").activityId = "A200";
    now.link("11", "12", LinkType::FS, 1);
    // The names must be equal for the outline method, which does not look at Activity IDs.
    before["1"].name = now["11"].name = "Dig";
    before["2"].name = now["12"].name = "Pour";
    for (MatchMethod method : {MatchMethod::ActivityId, MatchMethod::OutlinePathAndName}) {
        CompareOptions o;
        o.match = method;
        ComparisonResult const r = compareVersions(before.build(), now.build(), o);
        ASSERT_EQ(r.tasks.size(), 1u) << matchMethodName(method);
        EXPECT_EQ(r.tasks[0].uid, "12");
        // The uid is the one in the newer version and aUid the one in the older. The link below is
        // likewise keyed by the newer uid, "11".
        EXPECT_EQ(r.tasks[0].aUid, "2");
        EXPECT_EQ(r.tasks[0].matchedBy, method);
        auto const& links = only<LinksChange>(r.tasks[0]);
        EXPECT_TRUE(links.added.empty());
        EXPECT_TRUE(links.removed.empty());
        EXPECT_EQ(links.lagChanged, (std::vector<LagChange> {{{"11", "Dig", LinkType::FS}, 0, 480}}));
    }
}

// Everything a comparison reports, as lines, to tell two comparisons apart.
Strings reportLines(ComparisonResult const& r)
{
    Strings out;
    // One line per task, with its kind, both uids, the name, the names of changed fields and the
    // disagreements in saved dates. The old and new values are not included, so two reports that
    // differ only in those look the same.
    for (auto const& t : r.tasks) {
        std::string line =
            std::to_string(static_cast<int>(t.kind)) + " " + t.uid.str() + " " + t.aUid.str() + " " + t.name.str();
        for (auto const& f : t.changes) line += std::string(" ") + fieldChangeName(f);
        for (auto const& d : t.savedDatesDisagree)
            line += " " + std::string(1, d.version) + std::to_string(d.workingDays);
        out.push_back(line);
    }
    std::string counts = "counts";
    for (auto c : r.counts) counts += " " + std::to_string(c);
    out.push_back(counts);
    // The driving and critical paths go in by size alone, not by their members.
    out.push_back("path " + std::to_string(r.finish.onDrivingPath.size()) + " joined " +
        std::to_string(r.criticalPath.joined.size()) + " left " + std::to_string(r.criticalPath.left.size()) +
        " matched " + std::to_string(r.matching.matched));
    for (auto const& n : r.notes) out.push_back(n);
    return out;
}

// A version made from the other by editing keeps its rows' uids in place and
// is matched row by row; a copy of it that does not know so is matched by
// looking each uid up. Both give the same comparison.
TEST(VersionCompare, AnEditedVersionComparesLikeACopyOfIt)
{
    // The generated plan is the common origin of both versions below, so that they differ from it
    // by the same edits.
    ProjectRef const base = testing::generatePlan({800, 3});
    std::shared_ptr<TextIndex const> const index = base->tasks.uidIndex();  // made once, handed on by the editor
    TaskList::Editor editor(base->tasks);
    std::size_t changed = 0;
    // Every third row is edited: odd rows get another name, even rows eight more hours. Rows that
    // are also multiples of five lose their links, so row 15 is both renamed and unlinked,
    // provided it had links.
    for (std::size_t row = 0; row < base->tasks.size(); row += 3) {
        ProjectTask t = base->tasks[row];
        if (row % 2)
            t.name = t.name.str() + " (revised)";
        else
            t.estimatedHours = t.estimatedHours.value_or(0) + 8;
        if (row % 5 == 0 && !t.predecessorLinks.empty()) t.predecessorLinks = {};
        editor.set(row, makeTask(std::move(t)));
        ++changed;
    }
    Project edited = *base;
    edited.tasks = editor.finish();
    // Compares pointers, not contents. The edited list must share the index of the original, since
    // otherwise the test would not reach the row by row path at all.
    ASSERT_EQ(edited.tasks.uidIndex(), index);
    Project copy = edited;
    // Building a list from the same rows gives it an index of its own. The contents are equal, but
    // the shared index that marks it as an edit of the base is gone.
    copy.tasks = TaskList(edited.tasks.refs());
    ASSERT_NE(copy.tasks.uidIndex(), index);
    for (MatchMethod method : {MatchMethod::Uid, MatchMethod::OutlinePathAndName}) {
        CompareOptions o;
        o.match = method;
        ComparisonResult const inPlace = compareVersions(*base, edited, o);
        ComparisonResult const lookedUp = compareVersions(*base, copy, o);
        // Guards against an empty success: two comparisons that found nothing would also agree
        // with each other.
        EXPECT_GT(inPlace.tasks.size(), changed / 2) << matchMethodName(method);
        EXPECT_EQ(reportLines(inPlace), reportLines(lookedUp)) << matchMethodName(method);
        EXPECT_EQ(rowMatches(*base, edited, o), rowMatches(*base, copy, o)) << matchMethodName(method);
    }
}

// A link to a task neither version has has no counterpart here: it reads as
// removed and added, however alike the two links are.
TEST(VersionCompare, ALinkToAMissingTaskIsNeverTheSame)
{
    PlanRows before = basePlan();
    PlanRows now = basePlan();
    // Neither plan has a task with this uid. Both links are made the same way, so only the missing
    // counterpart can make them differ.
    before.link("Ghost", "C");
    now.link("Ghost", "C");
    ComparisonResult const r = compareVersions(before.build(), now.build());
    ASSERT_EQ(r.tasks.size(), 1u);
    EXPECT_EQ(r.tasks[0].uid, "C");
    auto const& links = only<LinksChange>(r.tasks[0]);
    // The key keeps the uid from the link, and the name is empty because there is no task to take
    // it from.
    EXPECT_EQ(links.removed, (std::vector<LinkKey> {{"Ghost", "", LinkType::FS}}));
    EXPECT_EQ(links.added, (std::vector<LinkKey> {{"Ghost", "", LinkType::FS}}));
    EXPECT_TRUE(links.lagChanged.empty());
}

// Large plans compared in turn reuse working memory: every comparison is the
// same as on its own.
TEST(VersionCompare, LargePlansInTurnGiveTheSameComparison)
{
    ProjectRef const a = testing::generatePlan({6000, 1});
    ProjectRef const b = testing::generatePlan({6000, 2});
    ProjectRef const c = testing::generatePlan({9000, 3, 50, 5});
    // The first result is kept and the same pair compared again after a different, larger plan has
    // been through. Anything left over from that plan would show up in the second report.
    Strings const alone = reportLines(compareVersions(*a, *b));
    Strings const other = reportLines(compareVersions(*c, *a));
    // Makes sure that the comparison in between really gave something else. Otherwise leftovers
    // could go unnoticed.
    EXPECT_NE(other, alone);
    EXPECT_EQ(reportLines(compareVersions(*a, *b)), alone);
}

// Case and spacing are ignored when looking for the counterpart but not when comparing the names.
// The two tasks pair up in spite of different uids, and the difference in spelling is then
// reported as a rename.
TEST(VersionCompare, OutlineMatchingReportsRenamesByCaseOrSpacing)
{
    PlanRows before;
    before.add("1").name = "Pour  Concrete";
    PlanRows now;
    now.add("2").name = " pour concrete";
    CompareOptions o;
    o.match = MatchMethod::OutlinePathAndName;
    ComparisonResult const r = compareVersions(before.build(), now.build(), o);
    ASSERT_EQ(r.tasks.size(), 1u);
    EXPECT_EQ(only<NameChange>(r.tasks[0]), (NameChange {"Pour  Concrete", " pour concrete"}));
    EXPECT_EQ(r.count(ChangeCategory::renamed), 1);
}

// A field that one side did not deliver would look like a change in each task that has it. Such
// fields are left out of the comparison and named in the result instead. The four edits to B give
// one field to lose or keep for each case below.
TEST(VersionCompare, FieldsASideDidNotCarryAreNotCompared)
{
    PlanRows rows = basePlan();
    rows["B"].constraintType = Constraint::SNET;
    rows["B"].deadline = "2024-03-08T17:00:00";
    rows["B"].isCritical = true;
    rows["B"].totalSlackMinutes = 960;
    Project const a = basePlan().build();
    Project const b = rows.build();
    SourceFields const all {SourceField::Constraints, SourceField::Deadlines, SourceField::Baselines};

    CompareOptions noConstraints;
    // The first set is what was read for the older version, the second for the newer.
    noConstraints.read = CompareOptions::Read {SourceFields {SourceField::Deadlines}, all};
    ComparisonResult const r = compareVersions(a, b, noConstraints);
    ASSERT_TRUE(r.notComparable);
    // Without constraints on one side, float and critical are dropped too, although both plans
    // carry values for them. Only the deadline remains to be compared.
    EXPECT_EQ(r.notComparable->fields, (Strings {"constraint", "float", "critical"}));
    EXPECT_EQ(r.notComparable->sides, std::vector<char> {'a'});
    // The older side lacks baselines as well, but no compared field depends on them, so they are
    // not listed as missing.
    EXPECT_EQ(r.notComparable->missing, std::vector<SourceField> {SourceField::Constraints});
    ASSERT_EQ(r.tasks.size(), 1u);
    EXPECT_EQ(fieldNames(r.tasks[0]), Strings {"deadline"});
    // The critical path lists follow the same rule: B is critical in the newer version only, yet
    // it has not joined.
    EXPECT_TRUE(r.criticalPath.joined.empty());
    EXPECT_TRUE(r.criticalPath.left.empty());

    CompareOptions noDeadlines;
    noDeadlines.read = CompareOptions::Read {SourceFields {SourceField::Constraints}, SourceFields {}};
    ComparisonResult const both = compareVersions(a, b, noDeadlines);
    ASSERT_TRUE(both.notComparable);
    EXPECT_EQ(both.notComparable->fields, (Strings {"constraint", "deadline", "float", "critical"}));
    EXPECT_EQ(both.notComparable->sides, (std::vector<char> {'a', 'b'}));
    EXPECT_EQ(
        both.notComparable->missing, (std::vector<SourceField> {SourceField::Constraints, SourceField::Deadlines}));
    // The four fields edited on B are exactly the four that cannot be compared, so nothing is left
    // to report.
    EXPECT_TRUE(both.tasks.empty());

    CompareOptions everything;
    everything.read = CompareOptions::Read {all, all};
    EXPECT_FALSE(compareVersions(a, b, everything).notComparable);
}

// With no tasks there is nothing to divide by. The match rate is set to 1 so that no other method
// is suggested, and the finish dates and shifts are absent, not zero.
TEST(VersionCompare, PlansWithoutLeaves)
{
    Project const empty;
    ComparisonResult const r = compareVersions(empty, empty);
    EXPECT_EQ(r.matching.matchRate, 1);
    EXPECT_FALSE(r.matching.fallbackSuggested);
    EXPECT_FALSE(r.finish.a);
    EXPECT_FALSE(r.finish.b);
    EXPECT_FALSE(r.finish.workingDays);
    EXPECT_FALSE(r.finish.calendarDays);
    EXPECT_TRUE(r.finish.onDrivingPath.empty());
}

// Checks the shift of the plan's finish and which moved tasks lie on the chain that drives it. B
// moves to Monday and Tuesday and C follows on Wednesday, while D moves a day without affecting
// the finish.
TEST(VersionCompare, FinishShiftAndThePathToTheFinish)
{
    PlanRows before = basePlan();
    before.add("D", "2024-03-04", "2024-03-04");
    PlanRows now = basePlan();
    now.add("D", "2024-03-05", "2024-03-05");  // moved, but drives nothing
    now["B"].start = "2024-03-11T08:00:00";
    now["B"].finish = "2024-03-12T17:00:00";
    now["C"].start = "2024-03-13T08:00:00";
    now["C"].finish = "2024-03-13T17:00:00";
    ComparisonResult const r = compareVersions(before.build(), now.build());
    EXPECT_EQ(r.finish.a, D("2024-03-08"));
    EXPECT_EQ(r.finish.b, D("2024-03-13"));
    // From Friday the 8th to Wednesday the 13th there are 3 working days, Monday to Wednesday, but
    // 5 calendar days.
    EXPECT_EQ(r.finish.workingDays, 3);
    EXPECT_EQ(r.finish.calendarDays, 5);
    // C is driven by B; B starts later than A allows, so A is not on the path.
    EXPECT_EQ(uids(r.finish.onDrivingPath), (Strings {"B", "C"}));
    // B, C and D all moved and are counted, even though D is not on the path to the finish.
    EXPECT_EQ(r.count(ChangeCategory::datesMoved), 3);

    // The shift is newer minus older, so swapping the sides only turns the signs round.
    ComparisonResult const back = compareVersions(now.build(), before.build());
    EXPECT_EQ(back.finish.workingDays, -3);
    EXPECT_EQ(back.finish.calendarDays, -5);
}

// Membership is judged on each side separately. A new critical task therefore counts as joined and
// a removed one as left, besides those whose flag changed. Both versions have two critical tasks,
// so the totals alone would show no difference.
TEST(VersionCompare, TasksThatJoinedOrLeftTheCriticalPath)
{
    PlanRows before = basePlan();
    before["B"].isCritical = true;
    before.add("O").isCritical = true;  // removed since
    PlanRows now = basePlan();
    now["C"].isCritical = true;
    now.add("N").isCritical = true;  // new
    ComparisonResult const r = compareVersions(before.build(), now.build());
    EXPECT_EQ(uids(r.criticalPath.joined), (Strings {"C", "N"}));
    EXPECT_EQ(uids(r.criticalPath.left), (Strings {"B", "O"}));
    EXPECT_EQ(r.a.criticalCount, 2);
    EXPECT_EQ(r.b.criticalCount, 2);
}

// The tasks are the same in both versions, so only the note about the calendar is expected.
TEST(VersionCompare, DifferentWorkingCalendarsAreNoted)
{
    PlanRows now = basePlan();
    ProjectCalendar sixDays;
    sixDays.name = "Six days";
    sixDays.workDays = {6, 1, 2, 3, 4, 5};
    now.plan().calendar = std::make_shared<ProjectCalendar const>(sixDays);
    ComparisonResult const r = compareVersions(basePlan().build(), now.build());
    EXPECT_TRUE(r.calendarChanged);
    EXPECT_EQ(r.notes,
        Strings {"The two versions use different working calendars, so some dates can move without any "
                 "task changing."});
    EXPECT_EQ(r.b.calendarName, Text("Six days"));
    // A plan without a calendar reports no name, which is different from an empty one.
    EXPECT_FALSE(r.a.calendarName);

    // Listing Monday to Friday is the same as having no calendar.
    PlanRows weekdays = basePlan();
    ProjectCalendar five;
    // The days are in reverse order on purpose: the set of working days counts, not the order in
    // which they are listed.
    five.workDays = {5, 4, 3, 2, 1};
    weekdays.plan().calendar = std::make_shared<ProjectCalendar const>(five);
    EXPECT_FALSE(compareVersions(basePlan().build(), weekdays.build()).calendarChanged);
    PlanRows shorter = basePlan();
    // The length of the working day is part of the calendar comparison too, even when neither plan
    // has a calendar of its own.
    shorter.plan().minutesPerDay = 450;
    EXPECT_TRUE(compareVersions(basePlan().build(), shorter.build()).calendarChanged);
}

// Unlike the list of changed tasks, the row pairs take in summaries. T and U share an ID in the
// older version, so t stays without a partner. Task z matches 3 by ID although it sits on another
// outline level.
TEST(VersionCompare, RowMatchesIncludeSummaries)
{
    PlanRows before;
    before.add("S").activityId = "S1";
    before.add("1", "", "", 2).activityId = "A1";
    before.add("T").activityId = "T1";
    before.add("2", "", "", 2).activityId = "A2";
    before.add("U").activityId = "T1";  // a second summary with T1: the key is void
    before.add("3", "", "", 2).activityId = "A3";
    PlanRows now;
    now.add("s").activityId = "S1";
    now.add("x", "", "", 2).activityId = "A1";
    now.add("t").activityId = "T1";
    now.add("y", "", "", 2).activityId = "A2";
    now.add("z").activityId = "A3";
    CompareOptions byActivity;
    byActivity.match = MatchMethod::ActivityId;
    auto const rows = rowMatches(before.build(), now.build(), byActivity);
    std::map<std::string, std::string> got;
    // The pairs hold the newer uid first and the older second. Sorting them into a map makes the
    // check independent of their order.
    for (auto const& [b, a] : rows) got[b.str()] = a.str();
    EXPECT_EQ(got, (std::map<std::string, std::string> {{"s", "S"}, {"x", "1"}, {"y", "2"}, {"z", "3"}}));

    // Without options these plans, which have no Activity IDs, are matched by uid.
    auto const byUid = rowMatches(basePlan().build(), basePlan().build());
    EXPECT_EQ(byUid.size(), 3u);
}

// The spans hold where each matched task lay in the older version: B keeps the 6th to the 7th
// although it starts on the 11th now. N has no counterpart and gets no span.
TEST(VersionCompare, ComparedSpansAreTheOtherVersionsDates)
{
    PlanRows before = basePlan();
    // Two rows without a finish. The milestone needs only its start and gets a span of that one
    // day, whereas U is an ordinary task and gets none.
    before.add("M", "2024-03-06", "").isMilestone = true;
    before.add("U", "2024-03-06", "");
    PlanRows now = basePlan();
    now["B"].start = "2024-03-11T08:00:00";
    now.add("M", "2024-03-11", "2024-03-11").isMilestone = true;
    now.add("U", "2024-03-06", "2024-03-06");
    now.add("N", "2024-03-06", "2024-03-06");
    auto const spans = comparedSpans(before.build(), now.build());
    std::map<std::string, std::pair<std::string, std::string>> got;
    for (auto const& [uid, span] : spans) got[uid.str()] = {dayKey(span.start), dayKey(span.end)};
    using Span = std::pair<std::string, std::string>;
    EXPECT_EQ(got,
        (std::map<std::string, Span> {{"A", {"2024-03-04", "2024-03-05"}}, {"B", {"2024-03-06", "2024-03-07"}},
            {"C", {"2024-03-08", "2024-03-08"}}, {"M", {"2024-03-06", "2024-03-06"}}}));
}

// Activity IDs are preferred only when both versions have them. With IDs on one side nothing could
// pair up, so uids are used.
TEST(VersionCompare, DefaultMatchMethod)
{
    PlanRows with;
    with.add("1").activityId = "A";
    PlanRows without;
    without.add("1");
    EXPECT_EQ(defaultMatchMethod(with.build(), with.build()), MatchMethod::ActivityId);
    EXPECT_EQ(defaultMatchMethod(with.build(), without.build()), MatchMethod::Uid);
    EXPECT_EQ(defaultMatchMethod(without.build(), with.build()), MatchMethod::Uid);
}

TEST(VersionCompare, CategoryOrderOfTheChangesView)
{
    // This order is what a reader of the changes sees. It is not the order in which the fields of
    // a task are reported, where for instance the name comes after the duration and before
    // critical.
    EXPECT_EQ(categoryNames({changeCategoryOrder.begin(), changeCategoryOrder.end()}),
        (Strings {"datesMoved", "durationChanged", "linksChanged", "constraintChanged", "renamed", "movedInOutline",
            "assignmentsChanged", "floatChanged", "criticalChanged", "progressChanged", "added", "removed"}));
}

}  // namespace
}  // namespace vx
