// What the task details dialog's fields send when the user commits a value.

#include "details/task_details.h"

#include "edit/edit_json.h"
#include "support/edit_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::fieldOf;
using test::taskOf;

// "none" cannot be mistaken for an edit's JSON, so the tables can expect "no edit" in the same
// column as an edit.
std::string jsonOf(std::optional<EditOperation> const& edit)
{
    return edit ? editToJson(*edit) : "none";
}

// The start and finish fall on different days, so the date in an edit shows which of the two it
// was taken from.
ProjectTask walls()
{
    ProjectTask t = taskOf("5", "Walls");
    t.start = "2025-03-03T08:00:00";
    t.finish = "2025-03-07T17:00:00";
    return t;
}

TEST(TaskDetails, ChoosingAConstraintPinsTheTasksOwnDate)
{
    ProjectTask pinned = walls();
    pinned.constraintType = Constraint::MSO;
    pinned.constraintDate = "2025-03-03T08:00:00";
    struct Case {
        char const* name;
        ProjectTask task;
        Constraint type;
        char const* edit;
    };
    // The type decides which date is pinned: MSO takes the start, March 3, and FNLT the finish,
    // March 7, with the time of day dropped. ASAP sends null for both type and date, since it is
    // the absence of a constraint, whereas ALAP is sent as a type with a null date.
    Case const cases[] = {
        {"must start on without a date pins the start", walls(), Constraint::MSO,
            R"({"type":"setConstraint","uid":"5","constraintType":"MSO","constraintDate":"2025-03-03"})"},
        {"finish no later than pins the finish", walls(), Constraint::FNLT,
            R"({"type":"setConstraint","uid":"5","constraintType":"FNLT","constraintDate":"2025-03-07"})"},
        {"switching keeps the date it had", pinned, Constraint::SNET,
            R"({"type":"setConstraint","uid":"5","constraintType":"SNET","constraintDate":"2025-03-03"})"},
        {"as soon as possible clears", pinned, Constraint::ASAP,
            R"({"type":"setConstraint","uid":"5","constraintType":null,"constraintDate":null})"},
        {"as late as possible has no date", walls(), Constraint::ALAP,
            R"({"type":"setConstraint","uid":"5","constraintType":"ALAP","constraintDate":null})"},
    };
    for (Case const& c : cases) EXPECT_EQ(editToJson(constraintChoiceEdit(c.task, c.type)), c.edit) << c.name;
}

TEST(TaskDetails, DateFieldsSendOnlyWholeDates)
{
    ProjectTask task = walls();
    // The stored deadline has a time of day but the typed one does not, so they must be compared
    // by date: typing 2025-03-10 changes nothing and sends no edit.
    task.deadline = "2025-03-10T17:00:00";
    struct Case {
        char const* name;
        std::optional<EditOperation> edit;
        char const* json;
    };
    // Text that is not yet a whole date sends nothing, so a half typed "2025-03" cannot overwrite
    // the stored value; nor can 2025-13-01, which has the right shape but no such month. Emptying
    // the field sends a null date, but on a task without a deadline there is nothing to clear.
    Case const cases[] = {
        {"constraint date typed whole", constraintDateEdit(task, Constraint::MSO, "2025-03-04"),
            R"({"type":"setConstraint","uid":"5","constraintType":"MSO","constraintDate":"2025-03-04"})"},
        {"constraint date half typed", constraintDateEdit(task, Constraint::MSO, "2025-03"), "none"},
        {"a new deadline", deadlineEdit(task, "2025-03-12"), R"({"type":"setDeadline","uid":"5","date":"2025-03-12"})"},
        {"the deadline it has", deadlineEdit(task, "2025-03-10"), "none"},
        {"an emptied deadline clears", deadlineEdit(task, ""), R"({"type":"setDeadline","uid":"5","date":null})"},
        {"not a date", deadlineEdit(task, "2025-13-01"), "none"},
        {"nothing to clear", deadlineEdit(walls(), ""), "none"},
    };
    for (Case const& c : cases) EXPECT_EQ(jsonOf(c.edit), c.json) << c.name;
}

TEST(TaskDetails, NotesAreSentAsTypedUnlessOnlyTrailingSpaceDiffers)
{
    ProjectTask task = walls();
    task.notes = "Order bricks";
    // Trailing space decides whether the notes changed, not what is sent. Here it is the sole
    // difference, so there is no edit; in the next check the text itself changed, and its trailing
    // space is sent along.
    EXPECT_EQ(jsonOf(notesEdit(task, "Order bricks  \n\n")), "none");
    EXPECT_EQ(jsonOf(notesEdit(task, "Order bricks\nand mortar ")),
        R"({"type":"setNotes","uid":"5","notes":"Order bricks\nand mortar "})");
    EXPECT_EQ(jsonOf(notesEdit(walls(), "   ")), "none");
}

TEST(TaskDetails, ResourcesAreSplitWhenTheTrimmedTextChanged)
{
    // The second text is what the field showed before. Both are compared after trimming, so
    // leaving the field with stray blanks does not rewrite the assignments.
    EXPECT_EQ(jsonOf(resourcesEdit(walls(), " Ann, Bob ", "Ann, Bob")), "none");
    // Both semicolon and comma separate names, and the empty piece after the last comma is
    // dropped.
    EXPECT_EQ(jsonOf(resourcesEdit(walls(), "Ann; Cy,", "Ann, Bob")),
        R"({"type":"setTaskResources","uid":"5","names":["Ann","Cy"]})");
}

TEST(TaskDetails, CustomValuesFollowTheFieldType)
{
    ProjectTask task = walls();
    // Fields 1 and 3 have stored values to compare with, while field 4 has none, so checking the
    // box counts as a change.
    task.extendedValues = List<ExtendedValue>({{"1", "12"}, {"3", "2025-01-01"}});
    ExtendedAttribute const cost = fieldOf("1", "Cost code", FieldType::NUMBER);
    ExtendedAttribute const due = fieldOf("3", "Due", FieldType::DATE);
    ExtendedAttribute const flag = fieldOf("4", "Checked", FieldType::CHECKBOX);
    struct Case {
        char const* name;
        ExtendedAttribute field;
        char const* typed;
        char const* edit;
        char const* problem;
    };
    // Numbers are compared by value, so "12.0" equals the stored "12" and sends nothing. A comma
    // is normalized, and "1,5" is stored as "1.5". Text that is no number is reported with the
    // field's name, but a half typed date gives neither an edit nor a problem, because the user
    // may still be typing.
    Case const cases[] = {
        {"a comma reads as a decimal point", cost, "1,5",
            R"({"type":"setCustomValue","uid":"5","fieldId":"1","value":"1.5"})", ""},
        {"not a number", cost, "1.2.3", "none", "Cost code takes a number."},
        {"the same number written otherwise", cost, "12.0", "none", ""},
        {"an emptied number clears", cost, "", R"({"type":"setCustomValue","uid":"5","fieldId":"1","value":""})", ""},
        {"a half typed date", due, "2025-02", "none", ""},
        {"a cleared date", due, "", R"({"type":"setCustomValue","uid":"5","fieldId":"3","value":""})", ""},
        {"a check box", flag, "Yes", R"({"type":"setCustomValue","uid":"5","fieldId":"4","value":"Yes"})", ""},
    };
    for (Case const& c : cases) {
        FieldCommit const commit = customValueCommit(task, c.field, c.typed);
        EXPECT_EQ(jsonOf(commit.edit), c.edit) << c.name;
        EXPECT_EQ(commit.problem.value_or(""), c.problem) << c.name;
    }
}

TEST(TaskDetails, AssignedNamesFollowAssignmentOrder)
{
    Project plan;
    plan.resources = List<ProjectResource>({test::resourceOf("1", "Ann"), test::resourceOf("2", "")});
    // Resource 2 is assigned to task 5 twice and before resource 1. The result names it once and
    // first, so the order comes from the assignments and not from the resource list.
    plan.assignments = List<Assignment>({{"5", "2", 100}, {"5", "1", 50}, {"5", "2", 100}, {"6", "1", 100}});
    AssignedNames const names(plan);
    EXPECT_EQ(names.of("5"), "Resource 2, Ann");
    EXPECT_EQ(names.of("6"), "Ann");
    // A task without assignments gets an empty text, so callers need no check before asking.
    EXPECT_EQ(names.of("7"), "");
}

}  // namespace
}  // namespace vx
