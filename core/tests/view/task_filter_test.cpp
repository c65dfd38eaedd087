// The editor's task filter: critical tasks, one phase, outline levels and a
// date window, each keeping the summaries above what it keeps.

#include "support/view_test_support.h"
#include "view/task_filter.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vx {
namespace {

using test::datedTask;

// Site (1) > Dig (2), Pour (3) > Cure (4, critical); Office (5) > Paint (6);
// Plan (7, no dates).
ChartModelRef model()
{
    // The third argument is the outline level, and a task's summaries follow from the levels and
    // the order of the list. Moving a line here changes who contains whom.
    auto site = datedTask("1", "Site", 1, "2025-03-03", "2025-03-21");
    auto dig = datedTask("2", "Dig", 2, "2025-03-03", "2025-03-07");
    auto pour = datedTask("3", "Pour", 2, "2025-03-10", "2025-03-21");
    auto cure = datedTask("4", "Cure", 3, "2025-03-17", "2025-03-21");
    // Cure is the only critical task and lies at the third level, so a filter for critical tasks
    // must bring back two summaries, Pour and Site.
    cure.isCritical = true;
    auto office = datedTask("5", "Office", 1, "2025-03-24", "2025-03-28");
    auto paint = datedTask("6", "Paint", 2, "2025-03-24", "2025-03-28");
    paint.percentComplete = 100;
    auto plan = datedTask("7", "Plan", 1, nullptr, nullptr);
    return buildChartModel(*test::viewPlan({site, dig, pour, cure, office, paint, plan}));
}

std::vector<std::size_t> allRows(ChartModel const& m)
{
    std::vector<std::size_t> rows(m.tasks.size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// The kept rows and the match count are compared together, because the rows also hold summaries
// that did not match themselves.
struct Outcome {
    std::vector<std::string> uids;
    std::size_t matches;
    bool operator==(Outcome const&) const = default;
};

Outcome filtered(TaskFilter const& filter)
{
    // The model is held until the rows have been turned into uids, since the rows are only
    // positions in it. The outcome holds its own strings and no longer needs the model.
    ChartModelRef const m = model();
    FilterResult const r = applyTaskFilter(allRows(*m), *m, filter);
    return {test::uidsOfRows(*m, r.rows), r.matchCount};
}

TEST(TaskFilter, EachCriterionKeepsTheSummariesAboveWhatItKeeps)
{
    struct Case {
        char const* what;
        TaskFilter filter;
        Outcome outcome;
    };
    // The filter's values are: critical only, phase uid, number of levels, from, to. The backwards
    // window is read as March 17 to 21, and tasks that overlap it count: Site, Pour and Cure, but
    // not Dig, which ended on the 7th. The from date alone keeps what finishes on or after it.
    Case const cases[] = {
        {"none", {}, {{"1", "2", "3", "4", "5", "6", "7"}, 7}},
        {"a critical task deep in the outline", {true, "", 0, "", ""}, {{"1", "3", "4"}, 1}},
        {"a phase: itself, what lies inside, its summaries not counted", {false, "3", 0, "", ""}, {{"1", "3", "4"}, 2}},
        {"two levels", {false, "", 2, "", ""}, {{"1", "2", "3", "5", "6", "7"}, 6}},
        {"only a to date: tasks starting by then, undated ones out", {false, "", 0, "", "2025-03-10"},
            {{"1", "2", "3"}, 3}},
        {"a window given backwards", {false, "", 0, "2025-03-21", "2025-03-17T00:00:00"}, {{"1", "3", "4"}, 3}},
        {"a from date", {false, "", 0, "2025-03-22", ""}, {{"5", "6"}, 2}},
    };
    for (Case const& c : cases) EXPECT_EQ(filtered(c.filter), c.outcome) << c.what;
    EXPECT_FALSE(isTaskFilterActive(emptyTaskFilter));
    EXPECT_TRUE(isTaskFilterActive({false, "", 0, "", "2025-03-10"}));
}

TEST(TaskFilter, PhasesDepthAndNormalizing)
{
    ChartModelRef const m = model();
    std::vector<PhaseChoice> const phases = phaseChoices(*m);
    // A phase is a task with subtasks, so Plan at the top level is not offered while Pour at level
    // 2 is.
    EXPECT_EQ(phases, (std::vector<PhaseChoice> {{"1", "Site", 1}, {"3", "Pour", 2}, {"5", "Office", 1}}));
    EXPECT_EQ(outlineDepth(*m), 3);
    TaskFilter const asked {false, "9", 3, "", ""};
    EXPECT_EQ(normalizeTaskFilter(asked, phases, 3), emptyTaskFilter);  // a deleted phase; a depth that hides nothing
    TaskFilter const kept {false, "3", 2, "", ""};
    // Phase 3 exists and two levels hide Cure in an outline three deep, so nothing is reset.
    EXPECT_EQ(normalizeTaskFilter(kept, phases, 3), kept);
}

TEST(TaskFilter, ByResourceAndByASetOfTasks)
{
    auto dig = datedTask("2", "Dig", 2, "2025-03-03", "2025-03-07");
    Project p = *test::viewPlan({datedTask("1", "Site", 1, "2025-03-03", "2025-03-07"), dig,
        datedTask("3", "Survey", 1, "2025-03-03", "2025-03-07")});
    ProjectResource zed;
    zed.uid = "9";
    zed.name = "Zed";
    ProjectResource ann;
    ann.uid = "8";
    p.resources = List<ProjectResource>({zed, ann});
    // Each assignment is task uid, resource uid and units. Resource 9 works on tasks 2 and 3,
    // resource 8 on task 3 only.
    p.assignments =
        List<Assignment>({{Text("2"), Text("9"), 100}, {Text("3"), Text("9"), 50}, {Text("3"), Text("8"), 50}});
    ChartModelRef const m = buildChartModel(p);
    // A resource without a name is shown as "Resource" and its uid. The choices do not follow the
    // plan's order, which lists 9 first.
    EXPECT_EQ(resourcesWithTaskCounts(*m), (std::vector<ResourceChoice> {{"8", "Resource 8", 1}, {"9", "Zed", 2}}));
    FilterResult const zeds = filterRowsByResource(allRows(*m), *m, "9");
    // Site has no assignment and is kept only as the summary of Dig, so three rows stand against
    // two matches.
    EXPECT_EQ(test::uidsOfRows(*m, zeds.rows), (std::vector<std::string> {"1", "2", "3"}));
    EXPECT_EQ(zeds.matchCount, 2u);
    // An empty resource id means no filter, as does a missing set of ids at the end of this test.
    EXPECT_EQ(filterRowsByResource(allRows(*m), *m, "").matchCount, 3u);
    FilterResult const some = filterRowsByIds(allRows(*m), *m, std::set<std::string, std::less<>> {"3"});
    EXPECT_EQ(test::uidsOfRows(*m, some.rows), (std::vector<std::string> {"3"}));
    EXPECT_EQ(filterRowsByIds(allRows(*m), *m, std::nullopt).rows.size(), 3u);
}

}  // namespace
}  // namespace vx
