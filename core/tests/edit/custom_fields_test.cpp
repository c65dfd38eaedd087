// Custom fields: the Project field each new field takes, the limits and
// refusals, and the one rule of a checked value.

#include "edit/custom_fields.h"
#include "support/edit_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::fieldOf;

// Builds a plan of two tasks with the given fields already defined, for tests that need some of
// Project's fields to be taken.
ProjectRef planWithFields(std::vector<ExtendedAttribute> fields)
{
    Project p = *test::planOf({test::taskOf("1", "Pour"), test::taskOf("2", "Cure")});
    p.extendedAttributes = List<ExtendedAttribute>(std::move(fields));
    return makeProject(std::move(p));
}

TEST(AddCustomField, TakesTheFirstFreeProjectField)
{
    ProjectRef plan = planWithFields({});
    // Adding returns a new plan, so it has to be fed into the next call; otherwise the second
    // field would again find Text1 free.
    plan = addCustomField(plan, " Team ", "TEXT").value();
    // A choice list takes a text field, and Text1 went to Team, so this one gets Text2. The
    // choices are trimmed first, then blanks and repeats are dropped, which leaves a and b.
    plan = addCustomField(plan, "Phase", "DROPDOWN", {" a ", "a", "", "b"}).value();
    plan = addCustomField(plan, "Cost code", "NUMBER").value();
    // Choices mean nothing for a check box, so they are dropped without a refusal.
    plan = addCustomField(plan, "Signed", "CHECKBOX", {"ignored"}).value();
    // The size is asserted first because the checks below index all four fields.
    ASSERT_EQ(plan->extendedAttributes.size(), 4u);
    auto const& f = plan->extendedAttributes;
    EXPECT_EQ(f[0].fieldId, "188743731");
    EXPECT_EQ(f[0].name, "Team");
    EXPECT_EQ(f[0].fieldName, "Text1");
    EXPECT_EQ(f[0].cfType, "21");
    EXPECT_EQ(f[1].fieldId, "188743734");
    EXPECT_EQ(f[1].fieldName, "Text2");
    EXPECT_EQ(f[1].options, List<Text>({Text("a"), Text("b")}));
    EXPECT_EQ(f[2].fieldId, "188743767");
    EXPECT_EQ(f[2].cfType, "15");
    EXPECT_EQ(f[3].fieldId, "188743752");
    EXPECT_EQ(f[3].fieldName, "Flag1");
    EXPECT_TRUE(f[3].options.empty());
}

TEST(NextFreeField, SkipsIdsAndNamesInUse)
{
    // A field read from a file under another ID still blocks its name.
    EXPECT_EQ(nextFreeField(List<ExtendedAttribute>({fieldOf("1", "Old", FieldType::TEXT, "TEXT1")}), FieldType::TEXT),
        (FreeField {"188743734", "Text2", "21"}));
    std::vector<ExtendedAttribute> numbers;
    // These five ids run on from 188743767, but the sixth number field has id 188743982. The ids
    // of a family are not one unbroken run, so the next one cannot be found by adding 1. No
    // Project field name is given here, so the ids have to do the blocking.
    for (int i = 0; i < 5; ++i)
        numbers.push_back(fieldOf(std::to_string(188743767 + i), "N" + std::to_string(i), FieldType::NUMBER));
    EXPECT_EQ(
        nextFreeField(List<ExtendedAttribute>(numbers), FieldType::NUMBER), (FreeField {"188743982", "Number6", "15"}));
    EXPECT_EQ(nextFreeField({}, FieldType::DATE), (FreeField {"188743945", "Date1", "4"}));
}

TEST(AddCustomField, RefusesWhenAFamilyIsUsedUp)
{
    ProjectRef plan = planWithFields({});
    // Odd rounds add a text field and even rounds a choice list, 15 of each. Together they use up
    // the 30 text fields, which proves that the two types draw on one supply.
    for (int i = 1; i <= 30; ++i) {
        ProjectEditResult r = addCustomField(plan, "T" + std::to_string(i), i % 2 ? "TEXT" : "DROPDOWN", {"x"});
        // A refused result has no plan to take, so this must hold before value() is read; the
        // refusal's own sentence is printed if it does not.
        ASSERT_TRUE(r.ok()) << r.sentence();
        plan = r.value();
    }
    EXPECT_EQ(plan->extendedAttributes.back().fieldId, "188744016");
    EXPECT_EQ(plan->extendedAttributes.back().fieldName, "Text30");
    EXPECT_EQ(test::refusalOf(addCustomField(plan, "More", "DROPDOWN", {"x"})),
        "Every text field Microsoft Project has is already used in this plan. Remove one first.");
    // A full text family must not block the others: a number field still fits.
    EXPECT_TRUE(addCustomField(plan, "Count", "NUMBER").ok());

    for (int i = 1; i <= 20; ++i) plan = addCustomField(plan, "F" + std::to_string(i), "CHECKBOX").value();
    EXPECT_EQ(plan->extendedAttributes.back().fieldId, "188743981");
    EXPECT_EQ(test::refusalOf(addCustomField(plan, "Flag 21", "CHECKBOX")),
        "Every yes-or-no field Microsoft Project has is already used in this plan. Remove one first.");
}

TEST(AddCustomField, Refusals)
{
    // One existing field is enough for the duplicate name case; the other cases are refused for
    // reasons of their own.
    ProjectRef const plan = planWithFields({fieldOf("188743731", "Team")});
    struct Case {
        std::string name;
        char const* type;
        std::vector<std::string> choices;
        char const* reason;
    };
    // The name is trimmed and compared without regard to case, so " TEAM " collides with Team even
    // though the new field is a number, and the message quotes the trimmed name. Choices that are
    // all blank leave an empty list, which is refused like a missing one. The long texts are one
    // character over their limits.
    Case const cases[] = {
        {"Colour", "COLOR", {}, "\"COLOR\" is not a field type this app can add."},
        {"  ", "TEXT", {}, "A field needs a name."},
        {std::string(101, 'n'), "TEXT", {}, "A field name is 100 characters at most."},
        {" TEAM ", "NUMBER", {}, "This plan already has a field called \"TEAM\"."},
        {"Phase", "DROPDOWN", {" ", ""}, "A choice list needs at least one choice."},
        {"Phase", "DROPDOWN", std::vector<std::string>(1, std::string(201, 'c')),
            "A choice is 200 characters at most."},
    };
    for (auto const& c : cases) EXPECT_EQ(test::refusalOf(addCustomField(plan, c.name, c.type, c.choices)), c.reason);

    std::vector<std::string> many;
    for (int i = 0; i < 101; ++i) many.push_back("c" + std::to_string(i));
    EXPECT_EQ(
        test::refusalOf(addCustomField(plan, "Phase", "DROPDOWN", many)), "A choice list holds 100 choices at most.");
    // Dropping one choice leaves 100, and the name below has 100 characters too, so both limits
    // include their last value.
    many.pop_back();
    EXPECT_TRUE(addCustomField(plan, std::string(100, 'n'), "DROPDOWN", many).ok());
}

TEST(RenameAndRemoveCustomField, KeepIdsAndValues)
{
    Project p = *planWithFields({fieldOf("188743731", "Team", FieldType::TEXT, "Text1"), fieldOf("188743734", "Site")});
    // The task is copied, changed and put back with set, which returns a new list that has to be
    // assigned.
    ProjectTask pour = p.tasks[0];
    pour.extendedValues = List<ExtendedValue>(
        {ExtendedValue {Text("188743731"), Text("Red")}, ExtendedValue {Text("188743734"), Text("North")}});
    p.tasks = p.tasks.set(0, makeTask(pour));
    ProjectRef const plan = makeProject(std::move(p));

    EXPECT_EQ(test::refusalOf(renameCustomField(plan, "1", "X")), "That field is not one this plan defines.");
    EXPECT_EQ(test::refusalOf(renameCustomField(plan, "188743731", "site")),
        "This plan already has a field called \"site\".");
    // The trimmed name is the one the field already has, so the plan comes back as it was given
    // and no change is made.
    EXPECT_EQ(renameCustomField(plan, "188743731", " Team ").value(), plan);
    // A field does not collide with itself: TEAM matches Team when case is ignored, yet the rename
    // goes through.
    ProjectRef const renamed = renameCustomField(plan, "188743731", "TEAM").value();
    EXPECT_EQ(renamed->extendedAttributes[0].name, "TEAM");
    EXPECT_EQ(renamed->extendedAttributes[0].fieldName, "Text1");
    // Values are tied to the field id, not to its name, so a rename leaves the task records as
    // they are.
    EXPECT_EQ(renamed->tasks.ref(0), plan->tasks.ref(0));

    EXPECT_EQ(test::refusalOf(removeCustomField(plan, "1")), "That field is not one this plan defines.");
    ProjectRef const removed = removeCustomField(plan, "188743731").value();
    ASSERT_EQ(removed->extendedAttributes.size(), 1u);
    // Removing a field takes its value off the tasks too. Red goes with field 188743731, while
    // North, which belongs to the other field, stays.
    EXPECT_EQ(
        removed->tasks[0].extendedValues, List<ExtendedValue>({ExtendedValue {Text("188743734"), Text("North")}}));
    EXPECT_EQ(removed->tasks.ref(1), plan->tasks.ref(1));  // no value: the same record

    // This starts again from the plan with both fields, so removing Site leaves Red as the one
    // value. It checks that the edit route gives the same effect as the direct call, plus a label.
    EditResult const viaEdit = test::tryEdit(plan, RemoveCustomFieldEdit {"188743734"});
    EXPECT_EQ(viaEdit->label, "Remove field");
    EXPECT_EQ(viaEdit->project->tasks[0].extendedValues.size(), 1u);
}

TEST(IsCheckedValue, ReadsYesTrueAndOne)
{
    // Blanks around the value and its case are ignored, but the whole text has to match: "y" and
    // "11" are not accepted as short or longer forms of Yes and 1.
    for (char const* checked : {"Yes", " TRUE ", "1", "yes"}) EXPECT_TRUE(isCheckedValue(checked)) << checked;
    for (char const* unchecked : {"no", "0", "y", "", "checked", "11"})
        EXPECT_FALSE(isCheckedValue(unchecked)) << unchecked;
    EXPECT_TRUE(isCustomFieldType("DROPDOWN"));
    // Type names, unlike checked values, must match in case.
    EXPECT_FALSE(isCustomFieldType("dropdown"));
}

}  // namespace
}  // namespace vx
