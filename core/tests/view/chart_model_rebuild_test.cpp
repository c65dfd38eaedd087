// A model taken over from the plan before an edit reads exactly as one built
// anew, whatever the edit changed: dates, links, names, resources, rows.

#include "base/json_writer.h"
#include "edit/edit_session.h"
#include "support/plan_generator.h"
#include "support/random_edits.h"
#include "support/sample_plans.h"
#include "view/chart_model.h"
#include "view/view_json.h"

#include <gtest/gtest.h>

#include <set>

namespace vx {
namespace {

std::string modelText(ChartModel const& m)
{
    std::string out;
    JsonWriter j(out);
    j.beginArray();
    for (ChartTask const& t : m.tasks) writeChartTask(j, t, m);
    j.endArray();
    for (std::string const& w : m.warnings) out += "\n" + w;
    out += "\n" + m.name.str() + " " + std::to_string(m.customFields.size());
    return out;
}

// A model derived after an edit holds the very rows of the model before
// wherever no row of their chunk changed: an edit that moved a few tasks
// copies a few chunks, not the plan's rows. Answers how many rows it found
// shared.
std::size_t expectUnchangedChunksShared(
    Project const& before, ChartModel const& beforeModel, Project const& after, ChartModel const& afterModel)
{
    std::size_t const chunk = SharedRows<ChartTask>::kChunkRows;
    std::set<std::size_t> touched;
    for (std::size_t row = 0; row < after.tasks.size(); ++row)
        if (after.tasks.ref(row) != before.tasks.ref(row)) touched.insert(row / chunk);
    std::size_t shared = 0;
    for (std::size_t row = 0; row < after.tasks.size(); ++row) {
        if (touched.contains(row / chunk)) continue;
        EXPECT_TRUE(afterModel.tasks.sharesRow(beforeModel.tasks, row)) << row;
        ++shared;
    }
    return shared;
}

// Walks `plan` through everyday edits in a session, and steps back through
// them: each model reads as one built anew, and shares what did not change.
std::size_t walkModels(ProjectRef const& plan, std::uint64_t seed, std::size_t steps)
{
    std::size_t shared = 0;
    Day const today = *dateOnlyDay("2024-06-03");
    testing::SplitMix rng(seed);
    EditSessionRef session = createEditSession(plan, nullptr, std::nullopt, today);
    for (std::size_t step = 0; step < steps; ++step) {
        EditOperation const op = test::randomEdit(*session->project, rng, today);
        EditSessionRef const next = applySessionEdit(session, op);
        EXPECT_EQ(modelText(*next->model), modelText(*buildChartModel(*next->project))) << editLabel(op);
        if (next->project->tasks.size() == session->project->tasks.size())
            shared += expectUnchangedChunksShared(*session->project, *session->model, *next->project, *next->model);
        if (::testing::Test::HasFailure()) return shared;
        session = next;
    }
    for (EditSessionRef s = undoSession(session); s != session; session = s, s = undoSession(s))
        EXPECT_EQ(modelText(*s->model), modelText(*buildChartModel(*s->project)));
    return shared;
}

TEST(ChartModelRebuild, RandomEditsOfGeneratedPlansReadAsABuildAnew)
{
    testing::PlanShape const shapes[] = {{300, 1, 20, 3}, {1200, 2, 60, 4}, {2000, 4, 0, 2}};
    for (testing::PlanShape const& shape : shapes) {
        SCOPED_TRACE(shape.tasks);
        // Plans larger than a chunk keep most of their rows through an everyday edit.
        std::size_t const shared = walkModels(testing::generatePlan(shape), shape.seed * 17, 60);
        ASSERT_FALSE(HasFailure());
        EXPECT_GT(shared, 0u);
    }
}

TEST(ChartModelRebuild, RandomEditsOfFilesOfOtherProgramsReadAsABuildAnew)
{
    std::vector<test::SamplePlan> const samples = test::samplePlans();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        walkModels(samples[i].plan, i + 1, 25);
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_GE(samples.size(), 10u);
}

TEST(ChartModelRebuild, ALinkChangeCopiesOnlyTheRowsWhoseLinksMoved)
{
    ProjectRef const before = testing::generatePlan({2000, 3, 0, 2});
    ChartModelRef const model = buildChartModel(*before);
    // The last leaf's links go: no other row's links move in the model's list.
    std::size_t row = before->tasks.size();
    while (before->tasks[--row].isSummary || before->tasks[row].predecessorLinks.empty()) { }
    Project after = *before;
    after.tasks =
        after.tasks.set(row, makeTaskFrom(before->tasks[row], [](ProjectTask& t) { t.predecessorLinks = {}; }));
    ChartModelRef const next = buildChartModel(after, *before, model);
    EXPECT_EQ(modelText(*next), modelText(*buildChartModel(after)));
    EXPECT_EQ(next->dependencies.size(), model->dependencies.size() - before->tasks[row].predecessorLinks.size());
    std::size_t const shared = expectUnchangedChunksShared(*before, *model, after, *next);
    EXPECT_GE(shared, row / SharedRows<ChartTask>::kChunkRows * SharedRows<ChartTask>::kChunkRows);
}

TEST(ChartModelRebuild, ReadsAsABuildAnewAfterEveryKindOfEdit)
{
    ProjectRef const plan = testing::generatePlan({300, 3, 20, 3});
    EditSessionRef session = createEditSession(plan, nullptr, std::nullopt, *dateOnlyDay("2024-06-03"));
    TaskList const& tasks = plan->tasks;
    std::vector<std::string> leaves;
    for (auto const& t : tasks)
        if (!t.isSummary) leaves.push_back(t.uid.str());
    std::vector<EditOperation> const edits {
        SetDurationEdit {leaves[3], 12},
        RenameEdit {leaves[5], "Renamed"},
        AddLinkEdit {leaves[1], leaves[40], "SS", 480},
        RemoveLinkEdit {leaves[1], leaves[40], "SS"},
        SetPercentCompleteEdit {leaves[7], 100},
        SetConstraintEdit {leaves[9], "MSO", "2024-02-05"},
        SetTaskResourcesEdit {leaves[11], {"Resource 1", "Someone new"}},
        SetCustomValueEdit {leaves[2], "188743731", "x"},
        AddCustomFieldEdit {"Phase", "TEXT", {}},
        InsertEdit {leaves[20], Placement::child, std::string("Child")},
        IndentEdit {leaves[30]},
        DeleteEdit {leaves[50]},
    };
    for (EditOperation const& edit : edits) {
        EditSessionRef const next = applySessionEdit(session, edit);
        EXPECT_EQ(modelText(*next->model), modelText(*buildChartModel(*next->project))) << editLabel(edit);
        session = next;
    }
    // And the steps back and forth.
    for (EditSessionRef s = undoSession(session); s != session; session = s, s = undoSession(s))
        EXPECT_EQ(modelText(*s->model), modelText(*buildChartModel(*s->project)));
    EditSessionRef const redone = redoSession(redoSession(session));
    EXPECT_EQ(modelText(*redone->model), modelText(*buildChartModel(*redone->project)));
}

TEST(ChartModelRebuild, ADroppedLinkStaysWarnedAbout)
{
    ProjectTask a;
    a.uid = "1";
    a.id = "1";
    a.name = "A";
    ProjectTask b = a;
    b.uid = "2";
    b.id = "2";
    b.predecessorLinks = List<PredecessorLink>({PredecessorLink {Text("99"), LinkType::FS, 0, 0}});
    Project p;
    p.tasks = TaskList({makeTask(a), makeTask(b)});
    ProjectRef const before = makeProject(p);
    ChartModelRef const model = buildChartModel(*before);
    Project renamed = p;
    a.name = "Alpha";
    renamed.tasks = renamed.tasks.set(0, makeTask(a));
    ChartModelRef const next = buildChartModel(renamed, *before, model);
    EXPECT_EQ(next->warnings, model->warnings);
    EXPECT_EQ(next->tasks[0].title, "Alpha");
    EXPECT_EQ(next->tasks[1].parentRow, -1);
}

}  // namespace
}  // namespace vx
