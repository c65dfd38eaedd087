#pragma once
// The task details dialog's fields: what each sends when the user commits a
// value. Every change goes out at once as one edit, so the plan reschedules
// while the dialog is open; a value the field cannot take gives the problem
// shown under it and sends nothing; a value equal to the task's sends
// nothing either, so no step lands in the undo history for it.

#include "edit/edit_operations.h"
#include "model/plan.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx {

// What committing a field gives: the edit to send, or a problem to show, or
// neither (nothing to do).
struct FieldCommit {
    std::optional<EditOperation> edit;
    std::optional<std::string> problem;
};

// The date a newly chosen dated constraint pins: the YYYY-MM-DD of the
// task's finish for MFO, FNET and FNLT, of its start for the others; nothing
// for ASAP and ALAP or when the task lacks that date.
std::optional<std::string> constraintDateFor(ProjectTask const& task, Constraint type);

// A type chosen in the Constraint list: a dated type keeps the task's
// constraint date when it has one, else pins the task's own start or finish.
EditOperation constraintChoiceEdit(ProjectTask const& task, Constraint type);
// A date typed into the constraint date field, for the type shown: only a
// whole YYYY-MM-DD sends anything.
std::optional<EditOperation> constraintDateEdit(ProjectTask const& task, Constraint shown, std::string_view typed);
// A date typed into the deadline field: empty clears, a whole YYYY-MM-DD
// sets; anything else, or the deadline's own day, sends nothing.
std::optional<EditOperation> deadlineEdit(ProjectTask const& task, std::string_view typed);
// The notes as typed, when they differ from the task's once trailing white
// space is cut.
std::optional<EditOperation> notesEdit(ProjectTask const& task, std::string_view typed);
// The resources field, when its trimmed text differs from what it showed.
std::optional<EditOperation> resourcesEdit(ProjectTask const& task, std::string_view typed, std::string_view shown);
// A custom field's value as its control commits it (check boxes send "Yes"
// or "No", date fields a whole date or ""). A number field refuses what does
// not read as a number with "<field name> takes a number."
FieldCommit customValueCommit(ProjectTask const& task, ExtendedAttribute const& field, std::string_view typed);

// The task's value of a field ("" when none; the last one counts).
std::string customValueOf(ProjectTask const& task, std::string_view fieldId);
// Each task's resources by name ("Resource <uid>" for one without), joined
// with ", ", in assignment order; read from the plan's assignments once.
class AssignedNames {
public:
    explicit AssignedNames(Project const& project);
    std::string of(std::string_view taskUid) const;

private:
    std::unordered_map<std::string, std::string> names_;
};

}  // namespace vx
