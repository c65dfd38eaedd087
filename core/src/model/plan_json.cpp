/*
 * Turns a plan, or one task of it, into JSON text by driving a JsonWriter built over the caller's
 * string. The two public functions open the writer and pass it down by reference; each helper
 * writes one complete object, so its caller must already have written the key or be inside an
 * array. Every begin call needs its matching end call on the same path. Lists are written in
 * stored order, and values are neither checked nor normalized on the way.
 */
#include "model/plan_json.h"

#include "base/json_writer.h"

#include <cmath>
#include <cstdio>

namespace vx {

namespace {

// Serves both the plan's task array and a task written alone, so the two forms cannot drift apart.
// The keys are listed by hand: a member added to ProjectTask stays out of the JSON until a call is
// added here.
void writeTask(JsonWriter& j, ProjectTask const& t)
{
    j.beginObject();
    j.text("uid", t.uid);
    j.text("id", t.id);
    j.text("name", t.name);
    j.optionalText("notes", t.notes);
    j.optionalText("notesOriginal", t.notesOriginal);
    j.optionalDate("start", t.start);
    j.optionalDate("finish", t.finish);
    j.optionalDate("actualStart", t.actualStart);
    j.optionalDate("actualFinish", t.actualFinish);
    j.numberKey("percentComplete", t.percentComplete);
    j.numberKey("priority", t.priority);
    j.numberKey("outlineLevel", t.outlineLevel);
    j.flag("isMilestone", t.isMilestone);
    j.flag("isSummary", t.isSummary);
    j.nullableNumber("estimatedHours", t.estimatedHours);
    j.nullableNumber("plannedCost", t.plannedCost);
    j.nullableNumber("fixedCost", t.fixedCost);
    j.nullableNumber("baselineCost", t.baselineCost);
    // ASAP stands for no constraint, so it is passed as an empty text instead of its code; MSO,
    // for example, passes "MSO".
    j.nullableText("constraintType", t.constraintType == Constraint::ASAP ? "" : constraintCode(t.constraintType));
    j.nullableDate("constraintDate", t.constraintDate);
    j.nullableDate("deadline", t.deadline);
    j.flag("isCritical", t.isCritical);
    j.nullableNumber("totalSlackMinutes", t.totalSlackMinutes);
    j.flag("isManual", t.isManual);
    j.nullableDate("baselineStart", t.baselineStart);
    j.nullableDate("baselineFinish", t.baselineFinish);
    // This array and the links below are written even when empty, as [], unlike the optional lists
    // of calendars and custom fields.
    j.key("extendedValues");
    j.beginArray();
    for (auto const& v : t.extendedValues) {
        j.beginObject();
        j.text("fieldId", v.fieldId);
        j.text("value", v.value);
        j.endObject();
    }
    j.endArray();
    j.key("predecessorLinks");
    j.beginArray();
    for (auto const& l : t.predecessorLinks) {
        j.beginObject();
        j.text("predecessorUid", l.predecessorUid);
        j.key("type");
        j.string(linkTypeCode(l.type));
        // The day lag is written even when it is 0 or when minutes are present too. A reader that
        // finds both must let the minutes decide.
        j.numberKey("lagDays", l.lagDays);
        j.optionalNumber("lagMinutes", l.lagMinutes);
        j.endObject();
    }
    j.endArray();
    j.optionalText("activityId", t.activityId);
    j.endObject();
}

void writeCalendar(JsonWriter& j, ProjectCalendar const& c)
{
    j.beginObject();
    j.text("uid", c.uid);
    j.text("name", c.name);
    j.key("workDays");
    j.beginArray();
    // Day numbers go out as stored: a Monday to Friday week gives [1,2,3,4,5].
    for (int d : c.workDays) j.number(d);
    j.endArray();
    j.key("exceptions");
    j.beginArray();
    // Exceptions that scheduling ignores are written as well, with their recurrence texts
    // untouched, so that they survive a save.
    for (auto const& e : c.exceptions) {
        j.beginObject();
        j.nullableDate("from", e.from);
        j.nullableDate("to", e.to);
        j.flag("working", e.working);
        j.optionalText("name", e.name);
        j.optionalDate("fromDateTime", e.fromDateTime);
        j.optionalDate("toDateTime", e.toDateTime);
        j.optionalText("enteredByOccurrences", e.enteredByOccurrences);
        j.optionalText("occurrences", e.occurrences);
        j.optionalText("type", e.type);
        j.optionalText("period", e.period);
        j.optionalText("daysOfWeek", e.daysOfWeek);
        j.optionalText("monthItem", e.monthItem);
        j.optionalText("monthPosition", e.monthPosition);
        j.optionalText("month", e.month);
        j.optionalText("monthDay", e.monthDay);
        if (!e.workingTimes.empty()) {
            j.key("workingTimes");
            j.beginArray();
            for (auto const& w : e.workingTimes) {
                // Each span is a two-element array, not an object, so position alone tells the
                // start from the end: from first, then to.
                j.beginArray();
                j.string(w.from.view());
                j.string(w.to.view());
                j.endArray();
            }
            j.endArray();
        }
        j.endObject();
    }
    j.endArray();
    j.endObject();
}

void writeResource(JsonWriter& j, ProjectResource const& r)
{
    j.beginObject();
    j.text("uid", r.uid);
    j.text("name", r.name);
    j.optionalText("email", r.email);
    // Work is the default and gets no type key. A new kind of resource would also come out without
    // one, and so look like work, until it has a branch here.
    if (r.type == ResourceType::Material) {
        j.key("type");
        j.string("material");
    } else if (r.type == ResourceType::Cost) {
        j.key("type");
        j.string("cost");
    }
    j.optionalText("materialLabel", r.materialLabel);
    j.optionalText("initials", r.initials);
    j.optionalText("group", r.group);
    j.optionalNumber("maxUnits", r.maxUnits);
    j.optionalNumber("standardRate", r.standardRate);
    j.optionalNumber("standardRateFormat", r.standardRateFormat);
    j.optionalNumber("overtimeRate", r.overtimeRate);
    j.optionalNumber("overtimeRateFormat", r.overtimeRateFormat);
    j.optionalNumber("costPerUse", r.costPerUse);
    j.endObject();
}

void writeField(JsonWriter& j, ExtendedAttribute const& f)
{
    j.beginObject();
    j.text("fieldId", f.fieldId);
    j.text("name", f.name);
    j.key("fieldType");
    j.string(fieldTypeName(f.fieldType));
    j.optionalText("fieldName", f.fieldName);
    j.optionalText("cfType", f.cfType);
    // The key is written inside the test because a key without a value would break the JSON.
    if (!f.options.empty()) {
        j.key("options");
        j.beginArray();
        for (auto const& o : f.options) j.string(o.view());
        j.endArray();
    }
    if (!f.valueList.empty()) {
        j.key("valueList");
        j.beginArray();
        for (auto const& v : f.valueList) {
            j.beginObject();
            j.text("id", v.id);
            j.text("text", v.text);
            j.endObject();
        }
        j.endArray();
    }
    j.endObject();
}

}  // namespace

void appendTaskJson(ProjectTask const& task, std::string& out)
{
    JsonWriter j(out);
    writeTask(j, task);
}

// Without tasks the "tasks" key is left out entirely, which differs from a plan that has none,
// written as []. Assignments are still written then, and name task uids that the text does not
// contain.
void appendProjectJson(Project const& p, std::string& out, bool withTasks)
{
    JsonWriter j(out);
    j.beginObject();
    j.text("name", p.name);
    // The calendar pointer may be null; the test guards the dereference and leaves the key out.
    if (p.calendar) {
        j.key("calendar");
        writeCalendar(j, *p.calendar);
    }
    j.date("startDate", p.startDate);
    j.date("endDate", p.endDate);
    if (withTasks) {
        j.key("tasks");
        j.beginArray();
        // The iterator carries its chunk and position along, where indexing would have to locate
        // the chunk again for each row.
        for (auto const& t : p.tasks) writeTask(j, t);
        j.endArray();
    }
    j.key("resources");
    j.beginArray();
    for (auto const& r : p.resources) writeResource(j, r);
    j.endArray();
    j.key("assignments");
    j.beginArray();
    for (auto const& a : p.assignments) {
        j.beginObject();
        j.text("taskUid", a.taskUid);
        j.text("resourceUid", a.resourceUid);
        j.nullableNumber("unitsPct", a.unitsPct);
        j.endObject();
    }
    j.endArray();
    j.key("extendedAttributes");
    j.beginArray();
    for (auto const& f : p.extendedAttributes) writeField(j, f);
    j.endArray();
    j.flag("newTasksAreManual", p.newTasksAreManual);
    j.nullableDate("statusDate", p.statusDate);
    j.nullableText("currency", p.currency.view());
    j.nullableNumber("projectCost", p.projectCost);
    // The stored value is written, not the one minutesPerDayOf works out: a missing value stays
    // missing and does not become 480.
    j.nullableNumber("minutesPerDay", p.minutesPerDay);
    if (!p.warnings.empty()) {
        j.key("warnings");
        j.beginArray();
        for (auto const& w : p.warnings) j.string(w.view());
        j.endArray();
    }
    // Tests presence, not emptiness as for the warnings. A present but empty set is written as []
    // and means the conversion listed no kinds, while an absent one makes carriesField answer yes
    // for every kind.
    if (p.readFields) {
        j.key("readFields");
        j.beginArray();
        for (SourceField f : p.readFields->list()) j.string(sourceFieldName(f));
        j.endArray();
    }
    j.endObject();
}

}  // namespace vx
