/*
 * Compares what was typed into a task's field with what the task holds, and builds an edit only
 * when something would change. The functions read the task and never alter it; the caller gets the
 * edit, nothing, or for custom fields a problem text. Dates are compared as YYYY-MM-DD text
 * through dayOf, so a stored date equals a typed one when the day is the same.
 */
#include "details/task_details.h"

#include "base/utf8_text.h"
#include "edit/resources.h"
#include "edit/view_edits.h"
#include "view/gantt_look.h"

namespace vx {

namespace {

// The task's date as YYYY-MM-DD, when it reads.
std::optional<std::string> dayOf(DateText const& date)
{
    std::optional<Day> const day = date.day();
    return day ? std::optional<std::string>(dayKey(*day)) : std::nullopt;
}

// Cuts the end only, though it borrows a trim of both ends: the cut falls where the trimmed part
// stops. For "  a b  " that part starts at 2 and is 3 long, so the first 5 characters stay. Blank
// text returns early, before any pointer arithmetic on an empty view.
std::string_view trimEnd(std::string_view text)
{
    std::string_view const trimmed = trimWhiteSpace(text);
    if (trimmed.empty()) return trimmed;
    return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

}  // namespace

std::optional<std::string> constraintDateFor(ProjectTask const& task, Constraint type)
{
    switch (constraintAnchor(type)) {
    case ConstraintAnchor::start: return dayOf(task.start);
    case ConstraintAnchor::finish: return dayOf(task.finish);
    case ConstraintAnchor::none: break;
    }
    return std::nullopt;
}

// ASAP is sent as no type at all, and an undated type goes out without a date. Choosing FNET for a
// task that finishes on 2024-03-08 and has no constraint date pins 2024-03-08. If no date reads,
// the dated type is still sent, without one.
EditOperation constraintChoiceEdit(ProjectTask const& task, Constraint type)
{
    SetConstraintEdit edit {task.uid.str(), std::nullopt, std::nullopt};
    if (type != Constraint::ASAP) edit.constraintType = constraintCode(type);
    if (isDatedConstraint(type)) {
        std::optional<std::string> const own = dayOf(task.constraintDate);
        edit.constraintDate = own ? own : constraintDateFor(task, type);
    }
    return edit;
}

std::optional<EditOperation> constraintDateEdit(ProjectTask const& task, Constraint shown, std::string_view typed)
{
    if (!isDatedConstraint(shown) || !isValidDateText(typed)) return std::nullopt;
    // Both must match to send nothing: the same day under another shown type is still a change, as
    // the edit carries type and date together.
    if (task.constraintType == shown && dayOf(task.constraintDate) == typed) return std::nullopt;
    return SetConstraintEdit {task.uid.str(), std::string(constraintCode(shown)), std::string(typed)};
}

std::optional<EditOperation> deadlineEdit(ProjectTask const& task, std::string_view typed)
{
    std::optional<std::string> const current = dayOf(task.deadline);
    if (typed.empty()) {
        // Tests the stored text, not the day read from it, so a deadline that does not read as a
        // date can still be cleared.
        if (task.deadline.empty()) return std::nullopt;
        return SetDeadlineEdit {task.uid.str(), std::nullopt};
    }
    if (!isValidDateText(typed) || current == typed) return std::nullopt;
    return SetDeadlineEdit {task.uid.str(), std::string(typed)};
}

std::optional<EditOperation> notesEdit(ProjectTask const& task, std::string_view typed)
{
    // Trailing white space is ignored only for the comparison; when the notes do differ, they are
    // sent exactly as typed.
    if (trimEnd(typed) == task.notes.view()) return std::nullopt;
    return SetNotesEdit {task.uid.str(), std::string(typed)};
}

std::optional<EditOperation> resourcesEdit(ProjectTask const& task, std::string_view typed, std::string_view shown)
{
    std::string_view const text = trimWhiteSpace(typed);
    if (text == trimWhiteSpace(shown)) return std::nullopt;
    return SetTaskResourcesEdit {task.uid.str(), splitResourceNames(text)};
}

FieldCommit customValueCommit(ProjectTask const& task, ExtendedAttribute const& field, std::string_view typed)
{
    std::string const current = customValueOf(task, field.fieldId);
    std::string value(trimWhiteSpace(typed));
    // A partly typed date is passed over silently, with no edit and no problem, while blank text
    // goes on and can clear the value.
    if (field.fieldType == FieldType::DATE && !value.empty() && !isValidDateText(value)) return {};
    // A number field with a choice list skips the number check, and its text is compared and sent
    // as it stands.
    if (field.fieldType == FieldType::NUMBER && customFieldChoices(field).empty()) {
        std::optional<std::string> const number = parseCellNumber(value);
        if (!number) return {std::nullopt, field.name.str() + " takes a number."};
        value = *number;
    }
    if (value == current) return {};
    return {SetCustomValueEdit {task.uid.str(), field.fieldId.str(), value}, std::nullopt};
}

std::string customValueOf(ProjectTask const& task, std::string_view fieldId)
{
    std::string out;
    for (ExtendedValue const& v : task.extendedValues)
        if (v.fieldId == fieldId) out = v.value.str();
    return out;
}

AssignedNames::AssignedNames(Project const& project)
{
    std::unordered_map<std::string, std::string> nameOfResource;
    for (ProjectResource const& r : project.resources)
        nameOfResource.emplace(r.uid.str(), r.name.empty() ? "Resource " + r.uid.str() : r.name.str());
    std::unordered_map<std::string, std::vector<std::string>> seen;
    for (Assignment const& a : project.assignments) {
        auto const found = nameOfResource.find(a.resourceUid.str());
        std::string const name = found != nameOfResource.end() ? found->second : "Resource " + a.resourceUid.str();
        std::vector<std::string>& uids = seen[a.taskUid.str()];
        // Repeated assignments of one resource to a task name it once. The check is by uid, so two
        // resources that share a name both appear.
        if (std::find(uids.begin(), uids.end(), a.resourceUid.str()) != uids.end()) continue;
        uids.push_back(a.resourceUid.str());
        std::string& joined = names_[a.taskUid.str()];
        joined += (joined.empty() ? "" : ", ") + name;
    }
}

std::string AssignedNames::of(std::string_view taskUid) const
{
    auto const found = names_.find(std::string(taskUid));
    return found != names_.end() ? found->second : std::string();
}

}  // namespace vx
