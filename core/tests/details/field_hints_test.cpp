// The custom fields manager's rights and words, and the editor's date hints.

#include "details/field_hints.h"

#include "support/edit_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::fieldOf;
using test::linkFrom;
using test::planOf;
using test::taskOf;

// fieldRightsMessage answers with a refusal or with nothing. Absent rights stand for a local plan,
// where both adding and changing are allowed; an absent field id asks about adding, a present one
// about changing that field.
TEST(FieldHints, RightsRefuseByRoleAndSharing)
{
    // The braces fill the members by position: the right over the project's own fields, the right
    // over shared fields, then the ids of the shared fields. Field 9 is shared in all three
    // values, so the cases differ by role alone.
    FieldRights const none {false, false, {"9"}};
    FieldRights const projectOnly {true, false, {"9"}};
    // The first flag stays false here, so "shared role adds" shows that the shared right is enough
    // to add a field without the project right.
    FieldRights const sharedToo {false, true, {"9"}};
    char const* const addRefused = "Only this project’s owner or a project manager can add fields to it.";
    char const* const changeRefused = "Only this project’s owner or a project manager can change its fields.";
    char const* const sharedRefused =
        "Every project in your workspace shares this field, and your role cannot rename or remove it.";
    struct Case {
        char const* name;
        std::optional<FieldRights> rights;
        std::optional<std::string_view> fieldId;
        char const* refusal;
    };
    // The same role gets different answers by field: projectOnly may change field 1, which is not
    // in the shared list, but is refused for field 9, which is. The refusal for a shared field has
    // its own words, since the project's owner cannot lift it.
    Case const cases[] = {
        {"a local plan adds", std::nullopt, std::nullopt, ""},
        {"a local plan changes", std::nullopt, "9", ""},
        {"no role adds", none, std::nullopt, addRefused},
        {"project role adds", projectOnly, std::nullopt, ""},
        {"shared role adds", sharedToo, std::nullopt, ""},
        {"no role changes a field", none, "1", changeRefused},
        {"project role changes a field", projectOnly, "1", ""},
        {"project role changes a shared field", projectOnly, "9", sharedRefused},
        {"shared role changes a shared field", sharedToo, "9", ""},
    };
    // value_or turns "no refusal" into an empty text, so an empty string in the table means the
    // action is allowed.
    for (Case const& c : cases) EXPECT_EQ(fieldRightsMessage(c.rights, c.fieldId).value_or(""), c.refusal) << c.name;
}

TEST(FieldHints, SharedIdsFollowTheFieldMap)
{
    FieldRights const rights {true, false, {"w9"}};
    // The map pairs a plan's field id with the id used in the rights. 188743731 maps to w9, which
    // is shared, so it is appended after w9; 188743734 maps to w2, which is not shared, so it is
    // left out. The original ids stay in front, and the comparison depends on that order.
    std::optional<FieldRights> const mapped = withSharedFieldIds(rights, {{"188743731", "w9"}, {"188743734", "w2"}});
    EXPECT_EQ(mapped->sharedFieldIds, (std::vector<std::string> {"w9", "188743731"}));
    EXPECT_EQ(withSharedFieldIds(rights, {}), rights);
    // Absent rights must stay absent even with a map, because a present value would make a local
    // plan look like one with a role.
    EXPECT_FALSE(withSharedFieldIds(std::nullopt, {{"1", "w9"}}));
}

TEST(FieldHints, TypeLabels)
{
    struct Case {
        char const* type;
        char const* label;
    };
    // An empty type still gets a usable label, "Field", so a caller has something to show when the
    // type is not known.
    Case const cases[] = {{"TEXT", "Text"}, {"NUMBER", "Number"}, {"DATE", "Date"}, {"CHECKBOX", "Yes or no"},
        {"DROPDOWN", "Choice list"}, {"COST_CODE", "Cost code"}, {"", "Field"}};
    for (Case const& c : cases) EXPECT_EQ(fieldTypeLabel(c.type), c.label) << c.type;
}

TEST(FieldHints, RemovalQuestions)
{
    struct Case {
        char const* name;
        std::int64_t values;
        RemovalWording wording;
        char const* question;
    };
    // The count picks the sentence: 0 says that no task has a value and that Undo brings "it"
    // back, 1 uses the singular "task", and more use the plural with "both". The warning about
    // Updating needs the second flag as well as the first: with {true, false, false} the field is
    // linked but the question reads like a local one. The third flag adds the words about every
    // project in the workspace.
    Case const cases[] = {
        {"local, no values", 0, {}, "Remove Colour? No task has a value in it. Undo brings it back."},
        {"local, three values", 3, {}, "Remove Colour and its value on 3 tasks? Undo brings both back."},
        {"local, one value", 1, {}, "Remove Colour and its value on 1 task? Undo brings both back."},
        {"linked", 2, {true, true, false},
            "Remove Colour and its value on 2 tasks? Undo brings both back until you Update. Updating deletes it in "
            "Vendrix with its values, for good."},
        {"linked and shared", 0, {true, true, true},
            "Remove Colour? No task has a value in it. Undo brings it back until you Update. Updating deletes it in "
            "Vendrix, in every project in your workspace, with its values, for good."},
        {"linked, added since the plan was opened", 0, {true, false, false},
            "Remove Colour? No task has a value in it. Undo brings it back."},
    };
    for (Case const& c : cases) EXPECT_EQ(removeFieldQuestion("Colour", c.values, c.wording), c.question) << c.name;
}

TEST(FieldHints, ValueCountsAndTheFieldAnAddTakes)
{
    ProjectTask a = taskOf("1", "A");
    a.extendedValues = List<ExtendedValue>({{"188743731", "red"}});
    ProjectTask b = taskOf("2", "B");
    // A value of blanks counts as no value. Of the three tasks, A has "red", B has two spaces and
    // C has nothing, so the count below is 1.
    b.extendedValues = List<ExtendedValue>({{"188743731", "  "}});
    Project p = *planOf({a, b, taskOf("3", "C")});
    // The field has to occupy Text1 for the notes below: a choice list is kept in a text field
    // too, so the next one goes to Text2, while Flag1 is still free for a check box. A type
    // without a matching Project field gets no note.
    p.extendedAttributes = List<ExtendedAttribute>({fieldOf("188743731", "Colour", FieldType::TEXT, "Text1")});
    EXPECT_EQ(fieldValueCount(p, "188743731"), 1);
    EXPECT_EQ(fieldValueCount(p, "188743734"), 0);
    EXPECT_EQ(keptAsNote(p, "DROPDOWN"), "Kept in the file as Microsoft Project’s Text2.");
    EXPECT_EQ(keptAsNote(p, "CHECKBOX"), "Kept in the file as Microsoft Project’s Flag1.");
    EXPECT_FALSE(keptAsNote(p, "OTHER"));
}

// With nothing left out there is no note at all. One name takes "it" and two take "them", in both
// sentences of the note.
TEST(FieldHints, LeftOutFields)
{
    EXPECT_FALSE(fieldsLeftOutNote({}));
    EXPECT_EQ(fieldsLeftOutNote({"Owner"}),
        "Not shown here, because a Microsoft Project file cannot hold it: Owner. See it in the web app.");
    EXPECT_EQ(fieldsLeftOutNote({"Owner", "Tags"}),
        "Not shown here, because a Microsoft Project file cannot hold them: Owner, Tags. See them in the web app.");
}

TEST(FieldHints, NonWorkingDays)
{
    ProjectRef const p = planOf({taskOf("1", "Walls")});  // no calendar: Monday to Friday
    struct Case {
        char const* name;
        EditOperation edit;
        char const* hint;
    };
    // A start moves forward and a finish moves back. From Saturday, March 8 the start goes to
    // Monday the 10th; from Sunday the 9th the finish goes to Friday the 7th. February 30 has the
    // shape of a date but is not one, so it gives no hint, and neither does a deadline, though it
    // falls on the same Saturday.
    Case const cases[] = {
        {"a Saturday start", SetStartEdit {"1", "2025-03-08"},
            "Sat, Mar 8 is not a working day on this plan’s calendar, so the earliest this task can start is Mon, "
            "Mar 10."},
        {"a Sunday finish", SetFinishEdit {"1", "2025-03-09"},
            "Sun, Mar 9 is not a working day on this plan’s calendar, so this task finishes on Fri, Mar 7, the "
            "working day before."},
        {"a working day", SetStartEdit {"1", "2025-03-07"}, ""},
        {"not a date", SetStartEdit {"1", "2025-02-30"}, ""},
        {"another edit", SetDeadlineEdit {"1", "2025-03-08"}, ""},
    };
    for (Case const& c : cases) {
        std::optional<CoreText> const hint = nonWorkingDayHint(c.edit, *p);
        EXPECT_EQ(hint ? hint->english() : "", c.hint) << c.name;
    }
}

TEST(FieldHints, APredecessorBlocksATypedDate)
{
    ProjectTask pred = taskOf("1", "Survey");
    pred.start = "2025-03-03T08:00:00";
    pred.finish = "2025-03-07T17:00:00";
    ProjectTask walls = taskOf("2", "Walls");
    // The hint is made after rescheduling, so it compares the typed date with where the task now
    // stands. The survey ends on Friday the 7th at 17:00, and the next working day is Monday the
    // 10th.
    walls.start = "2025-03-10T08:00:00";  // where the reschedule left it
    walls.finish = "2025-03-11T17:00:00";
    walls.predecessorLinks = List<PredecessorLink>({linkFrom("1")});
    // This copy and the next are taken after the link is set, so pinned keeps the finish-based
    // link and startToStart replaces it with its own.
    ProjectTask pinned = walls;
    pinned.constraintType = Constraint::SNET;
    pinned.constraintDate = "2025-03-04T08:00:00";
    ProjectTask startToStart = walls;
    startToStart.predecessorLinks = List<PredecessorLink>({linkFrom("1", LinkType::SS)});
    struct Case {
        char const* name;
        ProjectTask task;
        DateField field;
        char const* typed;
        char const* hint;
    };
    // A hint needs a typed date that the task did not take and a predecessor to blame for it. A
    // start typed as March 10 is where the task stands, so there is nothing to say. The finish
    // typed as March 8 differs from the actual March 11, but it is later than the survey's March
    // 7, so the predecessor is not named as the cause.
    Case const cases[] = {
        {"typed before the predecessor's finish", walls, DateField::start, "2025-03-04",
            "Walls cannot start before Mon, Mar 10: Survey finishes Fri, Mar 7."},
        {"with a dated constraint", pinned, DateField::start, "2025-03-04",
            "Walls cannot start before Mon, Mar 10: Survey finishes Fri, Mar 7. Kept as start no earlier than Tue, "
            "Mar 4. Clear it from the row menu."},
        {"a start-to-start link names its start", startToStart, DateField::start, "2025-03-03",
            "Walls cannot start before Mon, Mar 10: Survey starts Mon, Mar 3."},
        {"the typed date took effect", walls, DateField::start, "2025-03-10", ""},
        {"typed later than every predecessor date", walls, DateField::finish, "2025-03-08", ""},
        {"typed not a date", walls, DateField::start, "soon", ""},
    };
    for (Case const& c : cases) {
        ProjectRef const p = planOf({pred, c.task});
        std::optional<CoreText> const hint = blockedDateHint(*p, "2", c.field, c.typed);
        EXPECT_EQ(hint ? hint->english() : "", c.hint) << c.name;
    }
    // An id that no task in the plan has gives no hint instead of failing.
    EXPECT_FALSE(blockedDateHint(*planOf({pred, walls}), "99", DateField::start, "2025-03-04"));
}

}  // namespace
}  // namespace vx
