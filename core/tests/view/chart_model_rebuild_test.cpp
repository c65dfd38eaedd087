// A model taken over from the plan before an edit reads exactly as one built
// anew, whatever the edit changed: dates, links, names, resources, rows.

#include "base/json_writer.h"
#include "edit/edit_session.h"
#include "support/plan_generator.h"
#include "view/chart_model.h"
#include "view/view_json.h"

#include <gtest/gtest.h>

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
