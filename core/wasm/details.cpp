// The editing dialogs and the resource sheet across the boundary: task
// details with its date explanation, bulk edit, the custom fields manager,
// the date hints and the resource sheet's cells. One entry over a plan takes
// {fn, ...} as JSON and answers JSON, so that a function needs a line here
// and one in web/core; the resource sheet reads a session (plan and model).

#include "boundary.h"
#include "plan_drivers.h"

#include "base/json_input.h"
#include "base/json_writer.h"
#include "details/bulk_edit.h"
#include "details/date_reasons.h"
#include "details/field_hints.h"
#include "details/resource_sheet.h"
#include "details/task_details.h"
#include "edit/custom_fields.h"
#include "edit/edit_json.h"
#include "edit/edit_session.h"
#include "edit/resources.h"
#include "model/plan_json.h"
#include "view/gantt_look.h"
#include "view/view_json.h"

#include <emscripten/emscripten.h>

#include <functional>
#include <map>

using namespace vx;
using namespace vx::wasm;

namespace {

using json::Value;

// Gives a reference to the drivers held for this plan, not a copy. The callers here use it, and
// the DateDrive found through it, while their call runs and keep neither; a caller that stored one
// would depend on how long the drivers are held.
DateDrivers const& driversOf(ProjectRef const& plan)
{
    return *sharedDateDrivers(plan);
}

// A missing key and an empty text both read as "". For a lookup by uid, that means a request
// without one is handled like one whose uid isn't found.
std::string textOf(Value const& request, char const* key)
{
    return json::textAt(request, key).value_or("");
}

// A missing list reads as empty, so callers can loop over the result without a check.
std::vector<std::string> textsOf(Value const& request, char const* key)
{
    return json::textsAt(request, key).value_or(std::vector<std::string>());
}

// Answers null for a uid the plan doesn't have. The pointer leads into plan.tasks, so it holds as
// long as that plan does.
ProjectTask const* taskOf(Project const& plan, std::string_view uid)
{
    std::int64_t const row = taskIndex(plan.tasks, uid);
    return row < 0 ? nullptr : &plan.tasks[static_cast<std::size_t>(row)];
}

// Writes one value in both cases, so it can follow j.key() without leaving a key that has no
// value.
void writeOptionalCoreText(JsonWriter& j, std::optional<CoreText> const& text)
{
    if (text)
        text->write(j);
    else
        j.null();
}

// Every key is written each time; slip, deadline and calendar are null when there is nothing to
// tell. The page can therefore test the values and need not ask whether a key exists.
void writeWhy(JsonWriter& j, WhyTheseDates const& why)
{
    j.beginObject();
    j.key("reason");
    why.reason.write(j);
    j.key("predecessors");
    j.beginArray();
    for (PredecessorLine const& line : why.predecessors) {
        j.beginObject();
        j.field("phrase", line.phrase);
        j.key("effect");
        // CoreText writes its own JSON value, which is why a key comes just before it, while
        // phrase is plain text and goes out through field().
        line.effect.write(j);
        j.flag("driving", line.driving);
        j.endObject();
    }
    j.endArray();
    j.nullableString("slip", why.slip);
    j.key("deadline");
    writeOptionalCoreText(j, why.deadline);
    j.flag("finishesLate", why.finishesLate);
    j.nullableString("calendar", why.calendar);
    j.endObject();
}

// What a committed field or cell sends: the edit, and the text to show
// instead (a problem under a field, a note for a cell).
void writeCommit(JsonWriter& j, std::optional<EditOperation> const& edit, char const* textKey,
    std::optional<std::string> const& text)
{
    // textKey names the second member: "problem" for task details and "notice" for a resource
    // cell. Both members are written each time, so a commit that changes nothing and has nothing
    // to say still answers an object.
    j.beginObject();
    j.key("edit");
    writeOptionalEdit(j, edit);
    j.nullableString(textKey, text);
    j.endObject();
}

// The plan's custom fields as the dialogs edit them, with a task's values
// when one is given.
void writeFields(JsonWriter& j, Project const& plan, ProjectTask const* task)
{
    // Writes a key and its array, not an object of its own, so the caller must have an object open
    // and must close it afterwards. taskDetails and bulkForm both do.
    j.key("customFields");
    j.beginArray();
    for (ExtendedAttribute const& field : plan.extendedAttributes) {
        j.beginObject();
        j.text("fieldId", field.fieldId);
        j.text("name", field.name);
        j.field("fieldType", fieldTypeName(field.fieldType));
        j.key("choices");
        writeTexts(j, customFieldChoices(field));
        // Without a task each field gets the value "", and checked is worked out from that same
        // text, so the two members agree with each other.
        std::string const value = task ? customValueOf(*task, field.fieldId) : std::string();
        j.field("value", value);
        j.flag("checked", isCheckedValue(value));
        j.endObject();
    }
    j.endArray();
}

// Task details: the task, whether it is a summary, its resources by name,
// the explanation of its dates, and each custom field with its value.
void taskDetails(ProjectRef const& plan, Value const& request, JsonWriter& j)
{
    std::string const uid = textOf(request, "uid");
    std::int64_t const row = taskIndex(plan->tasks, uid);
    // A uid that is no longer in the plan answers null instead of a refusal, so the page has to
    // expect null from this call.
    if (row < 0) {
        j.null();
        return;
    }
    ProjectTask const& task = plan->tasks[static_cast<std::size_t>(row)];
    // appendTaskJson writes into a string rather than the writer, and raw() then puts that string
    // in as it stands. It must be one complete JSON value, or the whole answer stops being valid
    // JSON.
    std::string out;
    appendTaskJson(task, out);
    j.beginObject();
    j.key("task");
    j.raw(out);
    // hasSubtasks needs the row and not just the task, which is why this function looks up the
    // index itself instead of calling taskOf.
    j.flag("summary", hasSubtasks(plan->tasks, static_cast<std::size_t>(row)));
    j.field("resourceNames", AssignedNames(*plan).of(uid));
    j.key("why");
    // Null when the task's dates have no explanation; the rest of the details is written all the
    // same.
    std::optional<TaskDateExplanation> const explanation = explainTaskDates(*plan, driversOf(plan), uid);
    if (explanation)
        writeWhy(j, whyTheseDates(*explanation, TaskNames(*plan)));
    else
        j.null();
    // Passing the task fills in its own value for each custom field. bulkForm makes the same call
    // with null.
    writeFields(j, *plan, &task);
    j.endObject();
}

// What a committed field of task details sends. `field`: constraintType,
// constraintDate (with `shownType`), deadline, notes, resources (with
// `shown`), or cf:<fieldId>.
FieldCommit detailsCommit(Project const& plan, Value const& request)
{
    // An unknown task, like an unknown field at the end, gives an empty commit: no edit and no
    // problem, so nothing is sent and nothing is shown.
    ProjectTask const* task = taskOf(plan, textOf(request, "uid"));
    if (!task) return {};
    std::string const field = textOf(request, "field");
    std::string const value = textOf(request, "value");
    if (field == "constraintType") {
        std::optional<Constraint> const type = constraintFromCode(value);
        // A code that constraintFromCode doesn't know sends no edit, so a bad choice leaves the
        // task's constraint as it is.
        return {type ? std::optional<EditOperation>(constraintChoiceEdit(*task, *type)) : std::nullopt, std::nullopt};
    }
    if (field == "constraintDate") {
        // Uses the constraint type the dialog shows, taken from the request, because it may differ
        // from the one stored in the task. Without a known type the date is not sent.
        std::optional<Constraint> const shown = constraintFromCode(textOf(request, "shownType"));
        return {shown ? constraintDateEdit(*task, *shown, value) : std::nullopt, std::nullopt};
    }
    if (field == "deadline") return {deadlineEdit(*task, value), std::nullopt};
    if (field == "notes") return {notesEdit(*task, value), std::nullopt};
    if (field == "resources") return {resourcesEdit(*task, value, textOf(request, "shown")), std::nullopt};
    // The field id is what follows the three characters of "cf:", so "cf:abc" looks for the
    // attribute "abc". This is the one branch that can answer a problem, since customValueCommit
    // builds the whole FieldCommit; the branches above leave it empty. An id that matches no
    // attribute falls through to the empty commit.
    if (field.starts_with("cf:"))
        for (ExtendedAttribute const& attribute : plan.extendedAttributes)
            if (attribute.fieldId == std::string_view(field).substr(3))
                return customValueCommit(*task, attribute, value);
    return {};
}

// A bulk edit's selection and form, as the page keeps them.
struct BulkRequest {
    // The selected uids, split into plain tasks and summaries.
    SummarySplit selection;
    // The starting point of the form, worked out from the plan and the selection and not taken
    // from the page.
    CommonValues common;
    // What the user sees: the starting form with the page's texts and touched keys laid over it.
    BulkForm form;
};

BulkRequest bulkRequest(Project const& plan, Value const& request)
{
    // Built anew for every bulk call, as nothing of the dialog is kept between calls; the page
    // must send its uids, texts and touched keys each time. The order is fixed: the common values
    // need the selection, the starting form needs the common values, and the page's texts have to
    // come last or the starting form would overwrite them.
    BulkRequest out;
    out.selection = splitSummaries(plan, textsOf(request, "uids"));
    // The request's working day length wins; the plan's own is the fallback when none is sent.
    double const minutesPerDay = json::numberAt(request, "minutesPerDay").value_or(minutesPerDayOf(plan));
    out.common = commonValues(plan, out.selection, minutesPerDay, AssignedNames(plan));
    out.form = startingForm(out.common);
    // Lays the page's texts over the starting form key by key. A key that isn't sent, or whose
    // value is not text, keeps its starting value; "" is text and does replace it.
    if (Value const* texts = json::member(request, "texts"); texts && texts->is_object())
        for (auto const& [key, value] : texts->items())
            if (auto text = json::text(value)) out.form.texts[key] = *text;
    // Touched is kept apart from the texts: sending a text doesn't mark its key as touched, so the
    // page must list that key here too.
    for (std::string const& key : textsOf(request, "touched")) out.form.touched.insert(key);
    return out;
}

void bulkForm(Project const& plan, Value const& request, JsonWriter& j)
{
    BulkRequest const bulk = bulkRequest(plan, request);
    j.beginObject();
    j.key("tasks");
    writeTexts(j, bulk.selection.tasks);
    j.key("summaries");
    writeTexts(j, bulk.selection.summaries);
    // The note gets the number of summaries and the size of the whole selection, not the number of
    // plain tasks.
    j.nullableString("summaryNote", bulkSummaryNote(bulk.selection.summaries.size(), bulk.selection.size()));
    j.key("common");
    j.beginObject();
    // A common value can be null, which is kept apart from an empty text.
    for (auto const& [key, value] : bulk.common) j.nullableString(key.c_str(), value);
    j.endObject();
    // Read from the form and not from the common values, so a "cmode" among the request's texts
    // shows up here.
    j.field("cmode", bulk.form.text("cmode"));
    // There is no single task to read from, so the fields come with their names, types and choices
    // and an empty value.
    writeFields(j, plan, nullptr);
    j.endObject();
}

void bulkApply(Project const& plan, Value const& request, JsonWriter& j)
{
    BulkRequest const bulk = bulkRequest(plan, request);
    // Judges the form against the common values, so both must come from the same bulkRequest; that
    // is why they travel in one struct.
    BulkCollection const collected = collectBulkChanges(plan, bulk.common, bulk.form);
    j.beginObject();
    j.key("problems");
    j.beginObject();
    for (auto const& [key, problem] : collected.problems) j.field(key.c_str(), problem);
    j.endObject();
    j.key("edit");
    // All or nothing: a single problem holds back the whole edit. With three changed fields and
    // one of them wrong, problems has one key and no edit is sent, not even for the two good
    // fields. bulkEdits is not called in that case.
    writeOptionalEdit(j,
        collected.problems.empty() ? bulkEdits(plan, bulk.selection, collected.changes)
                                   : std::optional<EditOperation>());
    j.endObject();
}

void bulkSkips(Project const& plan, Value const& request, JsonWriter& j)
{
    BulkRequest const bulk = bulkRequest(plan, request);
    // Counts from the form as it stands now, so the page must ask again after the form or the
    // selection changes.
    std::int64_t const skipped = constraintSkipCount(plan, bulk.selection, bulk.form);
    j.beginObject();
    j.numberKey("count", static_cast<double>(skipped));
    j.nullableString("note", constraintSkipNote(skipped, bulk.form));
    j.endObject();
}

// Runs a custom-field edit on the plan to show its refusal at once; answers
// the sentence, or null when the edit would go through.
void fieldRefusal(ProjectRef const& plan, Value const& request, JsonWriter& j)
{
    std::string const kind = textOf(request, "kind");
    // Starts out as the plan unchanged, and stays so for a kind that is none of the three below.
    // That answers null, just like an edit that would go through, so null alone doesn't prove that
    // the kind was known.
    ProjectEditResult result = ProjectEditResult(plan);
    if (kind == "add")
        result =
            addCustomField(plan, textOf(request, "name"), textOf(request, "fieldType"), textsOf(request, "choices"));
    else if (kind == "rename")
        result = renameCustomField(plan, textOf(request, "fieldId"), textOf(request, "name"));
    else if (kind == "remove")
        result = removeCustomField(plan, textOf(request, "fieldId"));
    // The result is asked only whether it went through; the plan it holds is dropped here. The
    // edit has to be made separately to take effect.
    j.stringOrNull(result.ok() ? std::nullopt : std::optional<std::string>(result.sentence()));
}

void removeQuestion(Project const& plan, Value const& request, JsonWriter& j)
{
    std::string const fieldId = textOf(request, "fieldId");
    std::string name;
    // An unknown field id leaves the name empty, and the question is still written.
    for (ExtendedAttribute const& field : plan.extendedAttributes)
        if (field.fieldId == fieldId) name = field.name.str();
    RemovalWording wording;
    // The fallbacks are not all alike: a request that leaves these out is worded as not linked,
    // not shared, but opened before.
    wording.linked = json::booleanAt(request, "linked").value_or(false);
    wording.wasOpened = json::booleanAt(request, "wasOpened").value_or(true);
    wording.shared = json::booleanAt(request, "shared").value_or(false);
    j.string(removeFieldQuestion(name, fieldValueCount(plan, fieldId), wording));
}

void editHint(Project const& plan, Value const& request, JsonWriter& j)
{
    Value const* edit = json::member(request, "edit");
    // The edit is turned back into text because editFromJson reads text. A request without a
    // readable edit answers null, the same as an edit that needs no hint.
    EditReading const reading = editFromJson(edit ? edit->dump() : std::string());
    writeOptionalCoreText(j, reading.edit ? nonWorkingDayHint(*reading.edit, plan) : std::nullopt);
}

void blockedHint(Project const& plan, Value const& request, JsonWriter& j)
{
    // Every field name but "finish" is taken as start, a missing one included.
    DateField const field = textOf(request, "field") == "finish" ? DateField::finish : DateField::start;
    writeOptionalCoreText(j, blockedDateHint(plan, textOf(request, "uid"), field, textOf(request, "typed")));
}

void resourceCell(ProjectRef const& planRef, Value const& request, JsonWriter& j)
{
    Project const& plan = *planRef;
    std::string const uid = textOf(request, "resourceUid");
    std::optional<SheetColumn> const column = sheetColumnFromName(textOf(request, "column"));
    // Points into plan.resources and stays null for an unknown uid. planRef keeps the plan in
    // place while the pointer is used.
    ProjectResource const* resource = nullptr;
    for (ProjectResource const& r : plan.resources)
        if (r.uid == uid) resource = &r;
    // Stays empty when the resource or the column isn't found, and the page then gets no edit and
    // no notice.
    SheetCommit commit;
    if (resource && column)
        commit = resourceCellCommit(*resource, *column, textOf(request, "text"),
            json::numberAt(request, "minutesPerDay").value_or(minutesPerDayOf(plan)));
    // A value the edit itself refuses (a name taken, units out of range) is a note
    // too, so the cell shows the resource's value again instead of the refused one.
    if (auto const* update = commit.edit ? std::get_if<UpdateResourceEdit>(&commit.edit->kind) : nullptr) {
        // A trial run on the plan: its result is read for the refusal and then dropped, and the
        // edit itself goes back to the page to be sent. Edits of other kinds are not tried here.
        ProjectEditResult const tried = updateResource(planRef, uid, update->patch);
        // Replacing commit destroys the edit that update points into, so update must not be used
        // after this line.
        if (!tried.ok()) commit = {std::nullopt, tried.sentence()};
    }
    writeCommit(j, commit.edit, "notice", commit.notice);
}

using PlanCall = std::function<void(ProjectRef const&, Value const&, JsonWriter&)>;

// Every entry has the same signature, so functions that already fit are listed by name and the
// others are wrapped. The handlers take a ProjectRef, not a plain Project, because the shared date
// drivers and the trial edits need the reference itself; the wrappers unpack it for functions that
// just read.
std::map<std::string, PlanCall, std::less<>> const& planCalls()
{
    static std::map<std::string, PlanCall, std::less<>> const table {
        {"taskDetails", taskDetails},
        {"detailsCommit",
            [](ProjectRef const& p, Value const& r, JsonWriter& j) {
                FieldCommit const commit = detailsCommit(*p, r);
                writeCommit(j, commit.edit, "problem", commit.problem);
            }},
        {"dateReason",
            [](ProjectRef const& p, Value const& r, JsonWriter& j) {
                // Null when the drivers have no entry for the uid, and also when there is an entry
                // but no sentence for it. The pointer leads into the shared drivers and is used at
                // once.
                DateDrive const* drive = driversOf(p).driveOf(textOf(r, "uid"));
                j.stringOrNull(drive ? dateReasonSentence(*drive, TaskNames(*p)) : std::nullopt);
            }},
        {"dateReasons",
            [](ProjectRef const& p, Value const&, JsonWriter& j) {
                // Each reason is a pair [uid, sentence] and not an object, so the page reads them
                // by position.
                j.beginArray();
                for (DateReason const& reason : dateReasonSentences(driversOf(p), TaskNames(*p))) {
                    j.beginArray();
                    j.string(reason.uid.str());
                    j.string(reason.sentence);
                    j.endArray();
                }
                j.endArray();
            }},
        {"bulkForm", [](ProjectRef const& p, Value const& r, JsonWriter& j) { bulkForm(*p, r, j); }},
        {"bulkApply", [](ProjectRef const& p, Value const& r, JsonWriter& j) { bulkApply(*p, r, j); }},
        {"bulkSkips", [](ProjectRef const& p, Value const& r, JsonWriter& j) { bulkSkips(*p, r, j); }},
        {"fieldRefusal", fieldRefusal},
        {"fieldValueCount",
            [](ProjectRef const& p, Value const& r, JsonWriter& j) {
                j.number(static_cast<double>(fieldValueCount(*p, textOf(r, "fieldId"))));
            }},
        {"removeFieldQuestion", [](ProjectRef const& p, Value const& r, JsonWriter& j) { removeQuestion(*p, r, j); }},
        {"keptAsNote",
            [](ProjectRef const& p, Value const& r, JsonWriter& j) {
                j.stringOrNull(keptAsNote(*p, textOf(r, "fieldType")));
            }},
        {"nonWorkingDayHint", [](ProjectRef const& p, Value const& r, JsonWriter& j) { editHint(*p, r, j); }},
        {"blockedDateHint", [](ProjectRef const& p, Value const& r, JsonWriter& j) { blockedHint(*p, r, j); }},
        {"resourceCellCommit", resourceCell},
        {"nextResourceUid",
            [](ProjectRef const& p, Value const&, JsonWriter& j) { j.string(nextResourceUid(p->resources)); }},
    };
    return table;
}

// row and resource must describe the same resource: most cells come from the row, ready to show,
// while the values an editor starts from (type, maxUnitsPercent, rateField) are read from the
// resource. A mismatched pair would show one resource and edit another.
void writeSheetRow(JsonWriter& j, ResourceSheetRow const& row, ProjectResource const& resource, double minutesPerDay)
{
    j.beginObject();
    j.text("uid", row.uid);
    j.numberKey("id", static_cast<double>(row.id));
    j.field("name", row.name);
    j.flag("unnamed", row.unnamed);
    // The kind as a code from the resource, with its label for display in the next member taken
    // from the row.
    j.field("type", resourceKind(resource));
    j.field("typeLabel", resourceTypeLabel(row.type));
    j.field("materialLabel", row.materialLabel);
    j.field("initials", row.initials);
    j.field("group", row.group);
    j.field("email", row.email);
    j.key("maxUnits");
    row.maxUnits.write(j);
    // The same quantity as maxUnits above, but as a number to edit instead of a text to show, and
    // null when there is none.
    j.nullableNumber("maxUnitsPercent", maxUnitsPercent(resource));
    j.key("standardRate");
    row.standardRate.write(j);
    j.key("rateField");
    // There are two levels of null: rateField itself is null when the resource has no rate to
    // edit, and within an existing rateField the value can be null while the unit is still given.
    if (std::optional<RateField> const rate = rateField(resource, minutesPerDay)) {
        j.beginObject();
        j.nullableNumber("value", rate->value);
        j.field("unit", rate->unit);
        j.endObject();
    } else {
        j.null();
    }
    j.key("overtimeRate");
    row.overtimeRate.write(j);
    j.key("costPerUse");
    row.costPerUse.write(j);
    j.numberKey("tasks", static_cast<double>(row.tasks));
    // Both days are null when the row has none, so the page must not count on a date.
    j.nullableDay("start", row.start);
    j.nullableDay("finish", row.finish);
    j.endObject();
}

}  // namespace

extern "C" {

// Calls one of the functions above over a plan: {fn, ...} in, JSON out.
EMSCRIPTEN_KEEPALIVE char const* vx_details_call(Handle plan, char const* text, std::uint32_t size)
{
    // Held for the whole call, since the handlers work on this plan and keep pointers into it
    // while they write.
    auto const project = held<Project>(plan);
    if (!project) return refusedText(kPlanNoLongerOpen);
    Value const request = json::parse(input(text, size));
    std::optional<std::string> const fn = json::textAt(request, "fn");
    auto const found = fn ? planCalls().find(*fn) : planCalls().end();
    // Checked before answerJson starts, so a refusal never follows a half-written answer. A
    // request without a readable fn ends here too, with an empty name in the message.
    if (found == planCalls().end()) return refusedText("The core has no function \"" + fn.value_or("") + "\".");
    return answerJson([&](JsonWriter& j) { found->second(project, request, j); });
}

// The resource sheet of a session's plan, as JSON: the rows (in the plan's
// order) and which optional columns show.
EMSCRIPTEN_KEEPALIVE char const* vx_details_resource_sheet(Handle session)
{
    return answerJsonOf<EditSession>(session, [](JsonWriter& j, EditSession const& s) {
        Project const& plan = *s.project;
        // Plan, model and minutes per day are all taken from the one session, so the rows and the
        // model they are built from belong together.
        ResourceSheetModel const sheet = buildResourceSheet(plan.resources, *s.model, s.minutesPerDay);
        j.beginObject();
        j.flag("showMaterialLabel", sheet.showMaterialLabel);
        j.flag("showInitials", sheet.showInitials);
        j.flag("showGroup", sheet.showGroup);
        j.flag("showMaxUnits", sheet.showMaxUnits);
        j.flag("showStandardRate", sheet.showStandardRate);
        j.flag("showOvertimeRate", sheet.showOvertimeRate);
        j.flag("showCostPerUse", sheet.showCostPerUse);
        j.flag("showEmail", sheet.showEmail);
        j.nullableText("currency", plan.currency.view());
        j.key("rows");
        j.beginArray();
        // Rows and resources are matched by position: the first row goes with the first resource,
        // the second with the second, and so on. This holds as long as buildResourceSheet gives
        // exactly one row for each resource in the plan's order. Sorting or leaving out rows there
        // would pair wrong resources or read past the end of sheet.rows, so such a change needs a
        // lookup by uid here.
        std::size_t at = 0;
        for (ProjectResource const& resource : plan.resources)
            writeSheetRow(j, sheet.rows[at++], resource, s.minutesPerDay);
        j.endArray();
        j.endObject();
    });
}
}
