// Edits as the page writes them: every kind reads back to itself, a value the
// edit judges (a duration that is no number) reaches the edit, and a text
// that is no edit is told apart from an edit the text itself refuses.

#include "edit/edit_json.h"
#include "edit/edit_session.h"
#include "support/edit_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

// Reading is checked with EXPECT and not ASSERT, because googletest's ASSERT macros need a
// function that returns void. A failed read therefore falls back to an empty rename, so the caller
// still gets an edit to work with and fails on its own checks too.
EditOperation readBack(std::string const& text)
{
    EditReading r = editFromJson(text);
    EXPECT_EQ(r.outcome, EditReading::Outcome::read) << text << ": " << r.reason;
    return r.edit.value_or(EditOperation(RenameEdit {}));
}

TEST(EditJson, EveryKindReadsBackToTheSameText)
{
    // Each text has to be in the writer's exact form, since it is compared as a string: a
    // different key order, an added space or 40.0 for 40 would fail. The entries also pin optional
    // parts. The second link has no lagMinutes and must not gain one, an insert without a name
    // stays without, while a null anchor, date or constraint is written out as null.
    char const* const texts[] = {
        R"({"type":"rename","uid":"4","name":"Pour slab"})",
        R"({"type":"setDuration","uid":"4","days":2.5})",
        R"({"type":"setStart","uid":"4","date":"2024-03-09"})",
        R"({"type":"setFinish","uid":"4","date":"2024-03-09"})",
        R"({"type":"setPercentComplete","uid":"4","percent":40})",
        R"({"type":"setPredecessors","uid":"4","links":[{"predecessorUid":"2","type":"SS","lagDays":-1,"lagMinutes":-480},{"predecessorUid":"3","type":"FS","lagDays":0}]})",
        R"({"type":"addLink","predecessorUid":"2","successorUid":"4","linkType":"FF","lagMinutes":240})",
        R"({"type":"removeLink","predecessorUid":"2","successorUid":"4","linkType":"FS"})",
        R"({"type":"setConstraint","uid":"4","constraintType":"MSO","constraintDate":"2024-03-11"})",
        R"({"type":"setConstraint","uid":"4","constraintType":null,"constraintDate":null})",
        R"({"type":"setDeadline","uid":"4","date":null})",
        R"({"type":"setMilestone","uid":"4","isMilestone":true})",
        R"({"type":"setNotes","uid":"4","notes":"Line one\nline \"two\""})",
        R"({"type":"setCustomValue","uid":"4","fieldId":"188743731","value":"Yes"})",
        R"({"type":"addCustomField","name":"Phase","fieldType":"DROPDOWN","choices":["A","B"]})",
        R"({"type":"renameCustomField","fieldId":"188743731","name":"Stage"})",
        R"({"type":"removeCustomField","fieldId":"188743731"})",
        R"({"type":"insert","anchorUid":null,"mode":"after","name":"New"})",
        R"({"type":"insert","anchorUid":"4","mode":"child"})",
        R"({"type":"delete","uid":"4"})",
        R"({"type":"indent","uid":"4"})",
        R"({"type":"outdent","uid":"4"})",
        R"({"type":"move","uid":"4","targetUid":"2","mode":"before"})",
        R"({"type":"addResource","name":"Crane"})",
        R"({"type":"updateResource","resourceUid":"1","patch":{"name":"Crew","kind":"material","maxUnits":null,"standardRate":12.5}})",
        R"({"type":"deleteResource","resourceUid":"1"})",
        R"({"type":"setTaskResources","uid":"4","names":["Ann","Bob"]})",
        R"({"type":"batch","label":"Indent 2 tasks","edits":[{"type":"indent","uid":"2"},{"type":"indent","uid":"3"}]})",
    };
    // Going through both directions catches a field that the reader drops or the writer forgets. A
    // new kind of edit needs its own text in the list, as nothing here notices a missing one.
    for (char const* text : texts) EXPECT_EQ(editToJson(readBack(text)), text);
}

TEST(EditJson, ANumberThatIsNoNumberReachesTheEditWhichRefusesIt)
{
    // JSON has no way to write NaN, so null stands in its place. The reader must turn it into NaN
    // and still answer "read", which leaves the judgement to the edit.
    EditOperation const edit = readBack(R"({"type":"setDuration","uid":"1","days":null})");
    // The kind is asserted first because std::get on a variant that holds another kind throws.
    ASSERT_TRUE(std::holds_alternative<SetDurationEdit>(edit.kind));
    EXPECT_TRUE(std::isnan(std::get<SetDurationEdit>(edit.kind).days));

    EditSessionRef s = createEditSession(test::planOf({test::taskOf("1", "Dig")}), nullptr, std::nullopt, 19800);
    // Applying a refused edit still answers a session, and that session carries the reason in its
    // refusal field.
    s = applySessionEdit(s, edit);
    EXPECT_EQ(s->refusal, "A duration is a number of working days, 0 or more.");
}

TEST(EditJson, AnUnknownLinkTypeInAListIsTheEditsOwnRefusal)
{
    // The bad code sits two levels down, in a link list inside a batch. Its reason must come out
    // unchanged, and the outcome is refused, not malformed, because the text has the shape of an
    // edit and only the link type is wrong.
    EditReading const r = editFromJson(
        R"({"type":"batch","label":"x","edits":[{"type":"setPredecessors","uid":"1","links":[{"predecessorUid":"2","type":"XX","lagDays":0}]}]})");
    EXPECT_EQ(r.outcome, EditReading::Outcome::refused);
    EXPECT_EQ(r.reason, "\"XX\" is not a link type.");
}

TEST(EditJson, TextsThatAreNoEditAreMalformed)
{
    struct Case {
        char const* text;
        char const* reason;
    };
    // The cases go from text that does not parse, through a wrong outer shape, to wrong fields. A
    // uid given as the number 7 gets the same reason as a missing one, so numbers are not
    // converted to text. An unknown resource kind is malformed, unlike an unknown link type in a
    // list. Three nested batches are too deep even though the innermost is empty.
    Case const cases[] = {
        {"", "The edit is not JSON."},
        {"{\"type\":", "The edit is not JSON."},
        {"[1,2]", "An edit is a JSON object."},
        {R"({"uid":"1"})", "The edit has no \"type\"."},
        {R"({"type":"explode","uid":"1"})", "\"explode\" is not a kind of edit."},
        {R"({"type":"rename","name":"x"})", "The edit has no text \"uid\"."},
        {R"({"type":"rename","uid":7,"name":"x"})", "The edit has no text \"uid\"."},
        {R"({"type":"move","uid":"1","targetUid":"2","mode":"beside"})", "\"beside\" is not a place to put a task."},
        {R"({"type":"setMilestone","uid":"1"})", "The edit has no flag \"isMilestone\"."},
        {R"({"type":"setPredecessors","uid":"1"})", "The edit has no list \"links\"."},
        {R"({"type":"updateResource","resourceUid":"1","patch":{"kind":"robot"}})",
            "\"robot\" is not a kind of resource."},
        {R"({"type":"batch","label":"a","edits":[{"type":"batch","label":"b","edits":[{"type":"batch","label":"c","edits":[]}]}]})",
            "Batches nest too deeply."},
    };
    for (Case const& c : cases) {
        EditReading const r = editFromJson(c.text);
        EXPECT_EQ(r.outcome, EditReading::Outcome::malformed) << c.text;
        EXPECT_EQ(r.reason, c.reason) << c.text;
    }
}

TEST(EditJson, ABatchInsideABatchReachesTheEditWhichRefusesIt)
{
    // Two levels of batch must still be readable, one more than the edit allows. If the reader
    // stopped at one level, the user would get a complaint about the text in place of the edit's
    // own sentence.
    EditOperation const edit =
        readBack(R"({"type":"batch","label":"a","edits":[{"type":"batch","label":"b","edits":[]}]})");
    EditSessionRef s = createEditSession(test::planOf({test::taskOf("1", "Dig")}), nullptr, std::nullopt, 19800);
    EXPECT_EQ(applySessionEdit(s, edit)->refusal, "A batch cannot hold another batch.");
}

}  // namespace
}  // namespace vx
