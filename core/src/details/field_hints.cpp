/*
 * Builds the short texts shown beside custom fields and date edits: whether a field may be
 * changed, what removing it means, and why a typed date does not hold. The plan is only read, and
 * an empty optional means there is nothing to say, which for the rights check also means the
 * change is allowed. The two date hints are separate: nonWorkingDayHint tests the typed day
 * against the plan's calendar, while blockedDateHint compares it with the task's current date and
 * its latest predecessor. Widen the rights with withSharedFieldIds before asking
 * fieldRightsMessage about a field by its plan id.
 */
#include "details/field_hints.h"

#include "base/unicode_text.h"
#include "base/utf8_text.h"
#include "details/date_reasons.h"
#include "edit/custom_fields.h"
#include "schedule/calendar.h"
#include "view/gantt_look.h"

#include <algorithm>

namespace vx {

// The map goes from plan field id to workspace field id. With f1 mapped to w9 and w9 shared, f1
// joins the shared ids, so a lookup by either id finds the field.
std::optional<FieldRights> withSharedFieldIds(
    std::optional<FieldRights> const& rights, std::map<std::string, std::string> const& fieldMap)
{
    if (!rights || fieldMap.empty()) return rights;
    FieldRights out = *rights;
    auto const isShared = [&](std::string const& id) {
        return std::find(rights->sharedFieldIds.begin(), rights->sharedFieldIds.end(), id) !=
            rights->sharedFieldIds.end();
    };
    // isShared looks at the rights passed in, not at the growing copy, so an id added here never
    // makes another one shared. Map keys are unique, so no id is added twice.
    for (auto const& [planFieldId, workspaceFieldId] : fieldMap)
        if (isShared(workspaceFieldId) && !isShared(planFieldId)) out.sharedFieldIds.push_back(planFieldId);
    return out;
}

std::optional<std::string> fieldRightsMessage(
    std::optional<FieldRights> const& rights, std::optional<std::string_view> fieldId)
{
    // Without rights there is no limit to report, so no message is given.
    if (!rights) return std::nullopt;
    bool const projectOrShared = rights->project || rights->shared;
    // No field id asks about adding a field, for which either right is enough.
    if (!fieldId) {
        if (projectOrShared) return std::nullopt;
        return "Only this project’s owner or a project manager can add fields to it.";
    }
    bool const sharedField = std::find(rights->sharedFieldIds.begin(), rights->sharedFieldIds.end(), *fieldId) !=
        rights->sharedFieldIds.end();
    if (sharedField) {
        // The project right alone is not enough for a shared field: someone with only that right
        // can add fields and change the project's own, but gets the message below for a shared
        // one.
        if (rights->shared) return std::nullopt;
        return "Every project in your workspace shares this field, and your role cannot rename or remove it.";
    }
    if (projectOrShared) return std::nullopt;
    return "Only this project’s owner or a project manager can change its fields.";
}

std::string fieldTypeLabel(std::string_view type)
{
    if (std::optional<FieldType> const known = fieldTypeFromName(type)) {
        switch (*known) {
        case FieldType::TEXT: return "Text";
        case FieldType::NUMBER: return "Number";
        case FieldType::DATE: return "Date";
        case FieldType::CHECKBOX: return "Yes or no";
        case FieldType::DROPDOWN: return "Choice list";
        }
    }
    // A type that is not known is made readable from its own name: "MULTI_PICK" becomes "Multi
    // pick".
    std::string words(type);
    std::replace(words.begin(), words.end(), '_', ' ');
    words = lowerCaseText(words);
    // Must come before words[0] is read. The capital is set for a to z only, so a first letter of
    // several bytes is left whole.
    if (words.empty()) return "Field";
    if (words[0] >= 'a' && words[0] <= 'z') words[0] = static_cast<char>(words[0] - 'a' + 'A');
    return words;
}

std::int64_t fieldValueCount(Project const& project, std::string_view fieldId)
{
    std::int64_t count = 0;
    for (ProjectTask const& task : project.tasks) {
        // Counts tasks, not values: two values of the field on one task count once, and a value of
        // white space alone does not count.
        bool const hasValue = std::any_of(task.extendedValues.begin(), task.extendedValues.end(),
            [&](ExtendedValue const& v) { return v.fieldId == fieldId && !trimWhiteSpace(v.value).empty(); });
        if (hasValue) ++count;
    }
    return count;
}

std::string removeFieldQuestion(std::string_view name, std::int64_t valueCount, RemovalWording const& wording)
{
    std::string const field(name);
    std::string out = valueCount == 0
        ? "Remove " + field + "? No task has a value in it."
        : "Remove " + field + " and its value on " + countText(valueCount, "task", "tasks") + "?";
    // "both" stands for the field and its values; with no values there is only the field to bring
    // back.
    std::string const what = valueCount > 0 ? "both" : "it";
    // Both flags are needed for the longer warning; with either one missing, the question ends
    // with the plain Undo sentence.
    if (wording.linked && wording.wasOpened) {
        out += " Undo brings " + what + " back until you Update. Updating deletes it in Vendrix";
        if (wording.shared) out += ", in every project in your workspace,";
        return out + " with its values, for good.";
    }
    return out + " Undo brings " + what + " back.";
}

std::optional<std::string> fieldsLeftOutNote(std::vector<std::string> const& names)
{
    if (names.empty()) return std::nullopt;
    std::string list;
    for (std::string const& n : names) list += (list.empty() ? "" : ", ") + n;
    if (names.size() == 1)
        return "Not shown here, because a Microsoft Project file cannot hold it: " + list + ". See it in the web app.";
    return "Not shown here, because a Microsoft Project file cannot hold them: " + list + ". See them in the web app.";
}

std::optional<std::string> keptAsNote(Project const& project, std::string_view fieldType)
{
    std::optional<FieldType> const type = fieldTypeFromName(fieldType);
    if (!type) return std::nullopt;
    // Looks at the plan's attributes as they stand and reserves nothing, so the name holds only
    // until the plan's fields change.
    std::optional<FreeField> const free = nextFreeField(project.extendedAttributes, *type);
    if (!free) return std::nullopt;
    return "Kept in the file as Microsoft Project’s " + free->fieldName + ".";
}

namespace {

// The date of a start or finish edit, by the field it sets.
struct TypedDate {
    DateField field;
    std::string_view date;
};

// The date is a view into the edit's own text, so the result must not outlive the edit. Edits of
// other kinds give nothing, which keeps the hint silent.
std::optional<TypedDate> typedDateOf(EditOperation const& edit)
{
    if (auto const* start = std::get_if<SetStartEdit>(&edit.kind)) return TypedDate {DateField::start, start->date};
    if (auto const* finish = std::get_if<SetFinishEdit>(&edit.kind)) return TypedDate {DateField::finish, finish->date};
    return std::nullopt;
}

constexpr DateStyle kHintDay = DateStyle::weekdayMonthDay;

// The day of a date text's first ten characters, when they form YYYY-MM-DD.
std::optional<Day> leadingDay(std::string_view text)
{
    std::string_view const head = text.substr(0, std::min<std::size_t>(text.size(), 10));
    // A time after the date is ignored: "2025-03-14T08:00" gives 14 March. Text shorter than a
    // full date gives nothing.
    return isValidDateText(head) ? dateOnlyDay(head) : std::nullopt;
}

struct LatestPredecessor {
    std::string name;
    Day date = 0;
    bool anchorIsFinish = true;
};

// The predecessor whose date the task's links wait on latest: its finish for
// FS and FF links, its start for SS and SF; the first one on a tie.
std::optional<LatestPredecessor> latestPredecessor(
    Project const& project, ProjectTask const& task, TaskUidIndex const& index, TaskNames const& names)
{
    std::optional<LatestPredecessor> latest;
    for (PredecessorLink const& link : task.predecessorLinks) {
        std::int64_t const row = index.find(link.predecessorUid);
        // A link to a task that is not in the plan has no date to compare.
        if (row < 0) continue;
        ProjectTask const& pred = project.tasks[static_cast<std::size_t>(row)];
        bool const byFinish = link.type == LinkType::FS || link.type == LinkType::FF;
        std::optional<Day> const date = leadingDay((byFinish ? pred.finish : pred.start).text());
        // Using <= keeps the first link on a tie: dates of 10, 12 and 12 March pick the second
        // link. Lag plays no part; the predecessor's own date is compared.
        if (!date || (latest && *date <= latest->date)) continue;
        latest = LatestPredecessor {names.nameOf(pred.uid), *date, byFinish};
    }
    return latest;
}

}  // namespace

std::optional<CoreText> nonWorkingDayHint(EditOperation const& edit, Project const& project)
{
    std::optional<TypedDate> const typed = typedDateOf(edit);
    if (!typed) return std::nullopt;
    // The whole text must be a date here, unlike in leadingDay, so a half-typed date gives no
    // hint.
    std::optional<Day> const day = isValidDateText(typed->date) ? dateOnlyDay(typed->date) : std::nullopt;
    if (!day) return std::nullopt;
    CalendarRef const calendar = engineCalendar(project);
    if (isWorkingDay(*day, calendar.get())) return std::nullopt;
    CoreText out;
    out.add(*day, kHintDay).add(" is not a working day on this plan’s calendar, so ");
    // A start moves forward and a finish moves back. With a Monday to Friday calendar, a typed
    // Saturday gives Monday as the start but Friday as the finish.
    if (typed->field == DateField::start)
        return out.add("the earliest this task can start is ")
            .add(nextWorkingDay(*day, calendar.get()), kHintDay)
            .add(".");
    return out.add("this task finishes on ")
        .add(addWorkingDays(*day, -1, calendar.get()), kHintDay)
        .add(", the working day before.");
}

std::optional<CoreText> blockedDateHint(
    Project const& project, std::string_view uid, DateField field, std::string_view typedDate)
{
    // Built anew on each call, as is the one inside TaskNames below, so this suits a single edit
    // and not a loop over the plan.
    TaskUidIndex const index(project.tasks);
    std::int64_t const row = index.find(uid);
    if (row < 0) return std::nullopt;
    ProjectTask const& task = project.tasks[static_cast<std::size_t>(row)];
    bool const start = field == DateField::start;
    std::optional<Day> const now = leadingDay((start ? task.start : task.finish).text());
    std::optional<Day> const typed = leadingDay(typedDate);
    // The task's date in the plan is where it ended up, so pass the plan with the edit already
    // applied. Equal days mean the typed date held.
    if (!now || !typed || *now == *typed) return std::nullopt;

    TaskNames const names(project);
    std::optional<LatestPredecessor> const latest = latestPredecessor(project, task, index, names);
    // A predecessor dated before the typed day is not what holds the task, but one on the same day
    // still counts. Typed 10 March, predecessor finishing 12 March and task now at 13 March: it
    // cannot start before the 13th, because the predecessor finishes on the 12th.
    if (!latest || latest->date < *typed) return std::nullopt;

    CoreText out(names.nameOf(task.uid) + (start ? " cannot start before " : " cannot finish before "));
    out.add(*now, kHintDay).add(": " + latest->name + (latest->anchorIsFinish ? " finishes " : " starts "));
    out.add(latest->date, kHintDay).add(".");
    std::optional<Day> const pinned = task.constraintDate.day();
    // Added only when there is a dated constraint to clear; ASAP, or a constraint without a date,
    // leaves the hint at the predecessor sentence.
    if (task.constraintType != Constraint::ASAP && pinned) {
        out.add(" Kept as " + lowerCaseText(constraintLabel(task.constraintType)) + " ")
            .add(*pinned, kHintDay)
            .add(". Clear it from the row menu.");
    }
    return out;
}

}  // namespace vx
