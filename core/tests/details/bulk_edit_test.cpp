// Bulk edit: the values the selection shares, what an apply changes and
// refuses, and the one batch it sends.

#include "details/bulk_edit.h"

#include "edit/edit_json.h"
#include "edit/edit_session.h"
#include "support/edit_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace vx {
namespace {

using test::fieldOf;
using test::planOf;
using test::taskOf;

// Summary S over A (2 days) and B (3 days, starting on the 6th), then C at
// the top (2 days, a custom value).
ProjectRef plan()
{
    // The summary is the only task here that starts out with a dated constraint, so a test that
    // clears constraints has something to change on it and nothing on its subtasks.
    ProjectTask s = taskOf("S", "Phase");
    s.constraintType = Constraint::SNET;
    s.constraintDate = "2024-03-04T08:00:00";
    ProjectTask a = taskOf("A", "Dig", 2);
    ProjectTask b = taskOf("B", "Pour", 2);
    // B differs from A in its start, finish and work, so a selection of both has mixed dates and
    // durations.
    b.start = "2024-03-06T08:00:00";
    b.finish = "2024-03-08T17:00:00";
    b.estimatedHours = 24;
    ProjectTask c = taskOf("C", "Cure");
    // Only C has a value in the first custom field, and no task has one in the second. That gives
    // one mixed field and one that is empty for all.
    c.extendedValues = List<ExtendedValue>({{"188743731", "red"}});
    Project p = *planOf({s, a, b, c});
    p.extendedAttributes =
        List<ExtendedAttribute>({fieldOf("188743731", "Colour"), fieldOf("188743767", "Cost code", FieldType::NUMBER)});
    return makeProject(std::move(p));
}

// Stands in for the dialog without its window. The members are built in the order they are
// declared, and each one reads those before it: the selection needs the project, the common values
// need both, and the form starts from the common values. Changing the order would read members
// that are not built yet.
struct Dialog {
    ProjectRef project;
    SummarySplit selection;
    CommonValues common;
    BulkForm form;

    Dialog(ProjectRef p, std::vector<std::string> const& uids)
        : project(std::move(p))
        , selection(splitSummaries(*project, uids))
        , common(commonValues(*project, selection, 480, AssignedNames(*project)))
        , form(startingForm(common))
    {
    }
    // A field stays touched even when its text goes back to what it was, as when a user types and
    // deletes again. Returning the dialog lets calls be chained.
    Dialog& type(std::string const& key, std::string const& text)
    {
        form.texts[key] = text;
        form.touched.insert(key);
        return *this;
    }
    // Collects afresh from the form on each call, so a test can go on typing between two calls.
    BulkCollection collect() const { return collectBulkChanges(*project, common, form); }
    // The batch an apply sends, as JSON ("problems" when it refuses, "none" when nothing changes).
    std::string apply() const
    {
        // Problems are looked at first, so a form with a problem in one field sends nothing for
        // the others either.
        BulkCollection const c = collect();
        if (!c.problems.empty()) return "problems";
        std::optional<EditOperation> const batch = bulkEdits(*project, selection, c.changes);
        return batch ? editToJson(*batch) : "none";
    }
};

TEST(BulkEdit, SplitsSummariesAndReadsSharedValues)
{
    // The uids are out of order and one is not in the plan. The split puts them in table order and
    // drops the unknown one.
    Dialog const d(plan(), {"C", "A", "S", "B", "unknown"});
    EXPECT_EQ(d.selection.tasks, (std::vector<std::string> {"A", "B", "C"}));
    EXPECT_EQ(d.selection.summaries, (std::vector<std::string> {"S"}));
    // An empty optional means that the tasks differ, while an empty string means that they all
    // have no value. Duration, dates and constraint come from the plain tasks alone: S has a
    // constraint of its own, yet the type still reads ASAP. Custom fields take in the summary as
    // well.
    std::map<std::string, std::optional<std::string>> const want {
        {"duration", std::nullopt},  // 2, 3 and 2 days
        {"start", std::nullopt},
        {"percent", "0"},
        {"milestone", "no"},
        {"ctype", "ASAP"},
        {"cdate", ""},
        {"resources", ""},
        {"deadline", ""},
        {"cf:188743731", std::nullopt},  // the summary has none, C has red
        {"cf:188743767", ""},
    };
    for (auto const& [key, value] : want) EXPECT_EQ(d.common.at(key), value) << key;
    // A mixed value shows as an empty field. Only the touched set tells it apart from a field the
    // user has emptied.
    EXPECT_EQ(d.form.text("duration"), "");
    EXPECT_EQ(d.form.text("cmode"), "own");
}

TEST(BulkEdit, UntouchedMixedFieldsSendNothing)
{
    // A and B differ in duration and start, so those fields are empty in the form. They must not
    // be sent as cleared values when only the percent was typed.
    Dialog d(plan(), {"A", "B"});
    d.type("percent", "50");
    EXPECT_EQ(d.apply(),
        R"({"type":"batch","label":"Change 2 tasks","edits":[)"
        R"({"type":"setPercentComplete","uid":"A","percent":50},)"
        R"({"type":"setPercentComplete","uid":"B","percent":50}]})");
}

TEST(BulkEdit, ProblemsOfEachField)
{
    // The key is the one the problem is filed under. It is not always the field typed in: the
    // constraint's type, mode and date share the key "constraint".
    struct Case {
        char const* name;
        std::vector<std::pair<char const*, char const*>> typed;
        char const* key;
        char const* problem;
    };
    // The first case types an empty text into a mixed field. The text is the same as at the start,
    // but the field is now touched, so it is read as a missing number and refused.
    Case const cases[] = {
        {"duration typed and deleted again", {{"duration", ""}}, "duration",
            "A duration is a number of working days, 0 or more."},
        {"negative duration", {{"duration", "-1"}}, "duration", "A duration is a number of working days, 0 or more."},
        {"half a start", {{"start", "2024-03"}}, "start", "Enter a start date."},
        {"percent above 100", {{"percent", "101"}}, "percent", "Percent complete is a number from 0 to 100."},
        {"one date for all without a date", {{"ctype", "MSO"}, {"cmode", "one"}, {"cdate", ""}}, "constraint",
            "Must start on needs a date."},
        {"own finish with a new start", {{"ctype", "FNLT"}, {"start", "2024-03-11"}}, "constraint",
            "Pin each task to its own finish in a separate change from moving its start or its work, so the finish "
            "it keeps is the one you see."},
        {"deadline not a date", {{"deadline", "soon"}}, "deadline", "Enter a date, or clear it."},
        {"a number field", {{"cf:188743767", "1.2.3"}}, "cf:188743767", "Cost code takes a number."},
    };
    for (Case const& c : cases) {
        Dialog d(plan(), {"A", "B"});
        for (auto const& [key, text] : c.typed) d.type(key, text);
        BulkCollection const collected = d.collect();
        // Exactly one problem is expected, so a bad value must not set off a complaint about
        // another field.
        EXPECT_EQ(collected.problems.size(), 1u) << c.name;
        auto const found = collected.problems.find(c.key);
        EXPECT_EQ(found != collected.problems.end() ? found->second : "", c.problem) << c.name;
        EXPECT_EQ(d.apply(), "problems") << c.name;
    }
}

TEST(BulkEdit, WhatAnApplySends)
{
    struct Case {
        char const* name;
        std::vector<std::string> uids;
        std::vector<std::pair<char const*, char const*>> typed;
        char const* batch;
    };
    // The batches are compared as exact text, so the order counts: task by task in table order,
    // and within a task the start before the constraint and the resources before the deadline. The
    // label counts the tasks selected, not those changed. Clearing the constraint on S, A and B
    // sends one edit, for S, as the others have none, and the label still says 3 tasks.
    Case const cases[] = {
        {"a milestone takes no duration", {"A", "B"}, {{"milestone", "yes"}, {"duration", "4"}},
            R"({"type":"batch","label":"Change 2 tasks","edits":[)"
            R"({"type":"setMilestone","uid":"A","isMilestone":true},)"
            R"({"type":"setMilestone","uid":"B","isMilestone":true}]})"},
        {"own finish alone pins each finish", {"A", "B"}, {{"ctype", "FNLT"}},
            R"({"type":"batch","label":"Change 2 tasks","edits":[)"
            R"({"type":"setConstraint","uid":"A","constraintType":"FNLT","constraintDate":"2024-03-05"},)"
            R"({"type":"setConstraint","uid":"B","constraintType":"FNLT","constraintDate":"2024-03-08"}]})"},
        {"own start with a new start pins the new start", {"A", "B"}, {{"start", "2024-03-11"}, {"ctype", "SNET"}},
            R"({"type":"batch","label":"Change 2 tasks","edits":[)"
            R"({"type":"setStart","uid":"A","date":"2024-03-11"},)"
            R"({"type":"setConstraint","uid":"A","constraintType":"SNET","constraintDate":"2024-03-11"},)"
            R"({"type":"setStart","uid":"B","date":"2024-03-11"},)"
            R"({"type":"setConstraint","uid":"B","constraintType":"SNET","constraintDate":"2024-03-11"}]})"},
        {"clearing reaches the summary", {"S", "A", "B"}, {{"ctype", kClearConstraint}},
            R"({"type":"batch",)"
            R"("label":"Change 3 tasks","edits":[{"type":"setConstraint","uid":"S","constraintType":null,)"
            R"("constraintDate":null}]})"},
        {"a dated type leaves the summary alone", {"S", "A", "B"},
            {{"ctype", "MSO"}, {"cmode", "one"}, {"cdate", "2024-03-05"}},
            R"({"type":"batch","label":"Change 3 tasks","edits":[)"
            R"({"type":"setConstraint","uid":"A","constraintType":"MSO","constraintDate":"2024-03-05"},)"
            R"({"type":"setConstraint","uid":"B","constraintType":"MSO","constraintDate":"2024-03-05"}]})"},
        {"only a custom field on three tasks", {"A", "B", "C"}, {{"cf:188743731", " blue "}},
            R"({"type":"batch","label":"Change 3 tasks","edits":[)"
            R"({"type":"setCustomValue","uid":"A","fieldId":"188743731","value":"blue"},)"
            R"({"type":"setCustomValue","uid":"B","fieldId":"188743731","value":"blue"},)"
            R"({"type":"setCustomValue","uid":"C","fieldId":"188743731","value":"blue"}]})"},
        {"percent is rounded half up", {"A"}, {{"percent", "33.5"}},
            R"({"type":"batch","label":"Change 1 task","edits":[)"
            R"({"type":"setPercentComplete","uid":"A","percent":34}]})"},
        {"a deadline and resources", {"S", "C"}, {{"deadline", "2024-04-01"}, {"resources", "Ann; Bo"}},
            R"({"type":"batch","label":"Change 2 tasks","edits":[)"
            R"({"type":"setDeadline","uid":"S","date":"2024-04-01"},)"
            R"({"type":"setTaskResources","uid":"C","names":["Ann","Bo"]},)"
            R"({"type":"setDeadline","uid":"C","date":"2024-04-01"}]})"},
        {"a field touched back to its start", {"A", "C"}, {{"percent", "0"}}, "none"},
    };
    for (Case const& c : cases) {
        // A new dialog for each case keeps touched fields from reaching the next one.
        Dialog d(plan(), c.uids);
        for (auto const& [key, text] : c.typed) d.type(key, text);
        EXPECT_EQ(d.apply(), c.batch) << c.name;
    }
}

TEST(BulkEdit, TheMixedEntryOfAListChangesNothing)
{
    // This task differs from A in constraint type and in being a milestone, which makes both lists
    // start on their mixed entry.
    ProjectTask late = taskOf("L", "Late");
    late.constraintType = Constraint::ALAP;
    late.isMilestone = true;
    Dialog d(planOf({taskOf("A", "Dig"), late}), {"A", "L"});
    EXPECT_FALSE(d.common.at("ctype"));
    EXPECT_FALSE(d.common.at("milestone"));
    // Each list is changed and then set back to its mixed entry. Both are touched with an empty
    // text, which would be a problem for a duration but means "leave as it is" for a list.
    d.type("ctype", "MSO").type("ctype", "").type("milestone", "yes").type("milestone", "");
    EXPECT_EQ(d.apply(), "none");
}

TEST(BulkEdit, PercentOfThirtyThreePointSixIsAppliedAsThirtyFour)
{
    Dialog d(plan(), {"A"});
    d.type("percent", "33.6");
    // The rounding is done while collecting, before a batch is built, so the changes already hold
    // the whole number.
    EXPECT_EQ(d.collect().changes.percent, 34);
}

TEST(BulkEdit, TheBatchIsOneUndoStep)
{
    Dialog d(plan(), {"A", "B", "C"});
    // Two fields on three tasks make several edits in one batch, which is what shows that they are
    // undone together.
    d.type("percent", "50").type("cf:188743731", "blue");
    BulkCollection const c = d.collect();
    EditSessionRef const before = createEditSession(d.project);
    // The batch is used without asking whether there is one. That holds here because 50 differs
    // from the 0 that all three tasks have.
    EditSessionRef const after = applySessionEdit(before, *bulkEdits(*d.project, d.selection, c.changes));
    ASSERT_FALSE(after->refusal) << *after->refusal;
    EXPECT_EQ(after->past.size(), 1u);
    EXPECT_EQ(undoLabel(*after), "Change 3 tasks");
    // One undo has to bring back the project the session was opened with, not a state between two
    // of the edits.
    EXPECT_EQ(undoSession(after)->project, d.project);
    for (char const* uid : {"A", "B", "C"}) EXPECT_EQ(test::taskByUid(after->project, uid).percentComplete, 50) << uid;
}

TEST(BulkEdit, ConstraintSkipsCountTasksWithoutTheirOwnDate)
{
    // With neither start nor finish, this task has no date of its own that a constraint could be
    // pinned to.
    ProjectTask undated = taskOf("U", "Undated");
    undated.start = "";
    undated.finish = "";
    ProjectRef const p = planOf({taskOf("A", "Dig"), undated, taskOf("B", "Pour")});
    Dialog d(p, {"A", "U", "B"});
    d.type("ctype", "SNET");
    // SNET takes each task's own start. A and B have one, U has none, so the count is 1.
    EXPECT_EQ(constraintSkipCount(*p, d.selection, d.form), 1);
    EXPECT_EQ(constraintSkipNote(1, d.form), "1 task has no start and will keep its constraint as it is.");
    d.type("start", "2024-03-11");
    // The new start is given to every task, so U has a date to pin and is no longer skipped.
    EXPECT_EQ(constraintSkipCount(*p, d.selection, d.form), 0);
    d.type("ctype", "FNET");
    // FNET takes the finish instead. A typed start gives U no finish, so it counts again.
    EXPECT_EQ(constraintSkipCount(*p, d.selection, d.form), 1);
    EXPECT_EQ(constraintSkipNote(2, d.form), "2 tasks have no finish and will keep their constraint as it is.");
    d.type("cmode", "one");
    // One date for all needs nothing from the tasks themselves, so none is skipped.
    EXPECT_EQ(constraintSkipCount(*p, d.selection, d.form), 0);
}

TEST(BulkEdit, SummaryNotes)
{
    // Without a summary in the selection there is nothing to explain, and no note is given.
    EXPECT_FALSE(bulkSummaryNote(0, 3));
    EXPECT_EQ(bulkSummaryNote(2, 2),
        "These are all summary tasks. Their dates and work come from the tasks inside them, so only the deadline, "
        "custom fields and clearing a constraint change here.");
    // The verb follows the number of summaries, not the size of the selection: 1 of 3 "is", 2 of 5
    // "are".
    EXPECT_EQ(bulkSummaryNote(1, 3),
        "1 of these 3 is a summary task. Their dates and work come from the tasks inside them, so only the "
        "deadline, custom fields and clearing a constraint change on them.");
    EXPECT_EQ(bulkSummaryNote(2, 5),
        "2 of these 5 are summary tasks. Their dates and work come from the tasks inside them, so only the "
        "deadline, custom fields and clearing a constraint change on them.");
}

}  // namespace
}  // namespace vx
