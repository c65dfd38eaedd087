// Which rows a view draws again after an edit: the rows whose records the
// edit (and its reschedule) replaced, the tasks whose resources read
// differently, and a change of the rows themselves told as such.

#include "edit/edit_session.h"
#include "support/edit_test_support.h"
#include "view/plan_changes.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::linkFrom;
using test::taskOf;

// Dig -> Pour -> Cure; Report alone, with Ann on Report.
EditSessionRef session()
{
    auto pour = taskOf("2", "Pour");
    pour.predecessorLinks = List<PredecessorLink>({linkFrom("1")});
    auto cure = taskOf("3", "Cure");
    cure.predecessorLinks = List<PredecessorLink>({linkFrom("2")});
    ProjectRef plan = test::planOf({taskOf("1", "Dig"), pour, cure, taskOf("4", "Report")});
    EditSessionRef s = createEditSession(plan, nullptr, std::nullopt, *dateOnlyDay("2024-03-04"));
    // One reschedule first, so that the plan's dates are the engine's.
    s = applySessionEdit(s, SetTaskResourcesEdit {"4", {"Ann"}});
    return applySessionEdit(s, SetDurationEdit {"4", 2});
}

std::vector<std::string> changedUids(EditSessionRef const& before, EditSessionRef const& after)
{
    PlanChanges const c = planChanges(*before->project, *after->project);
    std::vector<std::string> out;
    for (std::size_t row : c.rows) out.push_back(after->project->tasks[row].uid.str());
    return out;
}

TEST(PlanChanges, NamesTheEditedRowAndTheRowsTheRescheduleMoved)
{
    EditSessionRef const s = session();
    EditSessionRef const longer = applySessionEdit(s, SetDurationEdit {"1", 4});
    // Report does not move, but the later finish gives it more float.
    EXPECT_EQ(changedUids(s, longer), (std::vector<std::string> {"1", "2", "3", "4"}));
    PlanChanges const c = planChanges(*s->project, *longer->project);
    EXPECT_FALSE(c.same || c.structure || c.fields || c.resources);

    EditSessionRef const renamed = applySessionEdit(s, RenameEdit {"3", "Cure slab"});
    EXPECT_EQ(changedUids(s, renamed), (std::vector<std::string> {"3"}));
}

TEST(PlanChanges, TheSamePlanChangesNothing)
{
    EditSessionRef const s = session();
    PlanChanges const c = planChanges(*s->project, *clearSessionFocus(s)->project);
    EXPECT_TRUE(c.same);
    EXPECT_TRUE(c.rows.empty());
}

TEST(PlanChanges, RowsAddedRemovedOrIndentedAreAChangeOfStructure)
{
    EditSessionRef const s = session();
    for (EditOperation const& edit :
        {EditOperation(InsertEdit {"2", Placement::before, std::nullopt}), EditOperation(DeleteEdit {"3"}),
            EditOperation(IndentEdit {"2"}), EditOperation(MoveEdit {"4", "1", Placement::before})}) {
        EditSessionRef const next = applySessionEdit(s, edit);
        ASSERT_FALSE(next->refusal) << *next->refusal;
        PlanChanges const c = planChanges(*s->project, *next->project);
        EXPECT_TRUE(c.structure);
        EXPECT_TRUE(c.rows.empty());
    }
}

TEST(PlanChanges, ResourcesNameTheTasksWhoseNamesReadDifferently)
{
    EditSessionRef const s = session();
    // Assigning changes no task record, yet the row shows other names.
    EditSessionRef const assigned = applySessionEdit(s, SetTaskResourcesEdit {"2", {"Ann"}});
    PlanChanges const a = planChanges(*s->project, *assigned->project);
    EXPECT_FALSE(a.resources);
    EXPECT_EQ(changedUids(s, assigned), (std::vector<std::string> {"2"}));

    // Renaming a resource changes the rows of every task it is on.
    std::string const ann = assigned->project->resources[0].uid.str();
    ResourcePatch patch;
    patch.name = "Anna";
    EditSessionRef const renamed = applySessionEdit(assigned, UpdateResourceEdit {ann, patch});
    PlanChanges const r = planChanges(*assigned->project, *renamed->project);
    EXPECT_TRUE(r.resources);
    EXPECT_EQ(changedUids(assigned, renamed), (std::vector<std::string> {"2", "4"}));
}

TEST(PlanChanges, TheSameRowsAndDatesWhenOnlyValuesChanged)
{
    EditSessionRef const s = session();
    EXPECT_TRUE(sameRowsAndDates(*s->project, *applySessionEdit(s, SetDurationEdit {"1", 6})->project));
    EXPECT_FALSE(sameRowsAndDates(*s->project, *applySessionEdit(s, IndentEdit {"2"})->project));
    EXPECT_FALSE(sameRowsAndDates(*s->project, *applySessionEdit(s, InsertEdit {})->project));

    // A task that loses its finish has no bar any more.
    Project undated = *s->project;
    auto cure = undated.tasks[2];
    cure.finish = DateText();
    undated.tasks = undated.tasks.set(2, makeTask(cure));
    EXPECT_FALSE(sameRowsAndDates(*s->project, undated));
    // ... unless it is a milestone, whose start stands for its finish.
    cure.isMilestone = true;
    Project milestone = *s->project;
    auto before = milestone.tasks[2];
    before.isMilestone = true;
    milestone.tasks = milestone.tasks.set(2, makeTask(before));
    undated.tasks = undated.tasks.set(2, makeTask(cure));
    EXPECT_TRUE(sameRowsAndDates(milestone, undated));
}

TEST(PlanChanges, CustomFieldsAreTold)
{
    EditSessionRef const s = session();
    EditSessionRef const added = applySessionEdit(s, AddCustomFieldEdit {"Phase", "TEXT", {}});
    PlanChanges const c = planChanges(*s->project, *added->project);
    EXPECT_TRUE(c.fields);
    EXPECT_TRUE(c.rows.empty());
}

}  // namespace
}  // namespace vx
