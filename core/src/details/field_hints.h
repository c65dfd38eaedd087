#pragma once
// The custom fields manager's rules and words, and the two hints the editor
// shows after a date edit. The manager lists the plan's custom fields and
// adds, renames and removes them (each one edit, undoable); for a plan linked
// to a workspace project it also says what the workspace will do and which
// fields the user's role may not change. The hints: a typed day that is not a
// working day, and a predecessor that keeps a typed date from taking effect.

#include "edit/edit_operations.h"
#include "model/plan.h"
#include "view/core_text.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// What the user's role may do with a linked plan's fields; a local plan has
// no rights at all (and is refused nothing).
struct FieldRights {
    bool project = false;  // may change this project's fields
    bool shared = false;  // may change the fields every project of the workspace shares
    std::vector<std::string> sharedFieldIds;
    bool operator==(FieldRights const&) const = default;
};

// The rights with every plan field whose workspace field (by the link's field
// map, plan fieldId -> workspace field id) is shared added to the shared ids.
std::optional<FieldRights> withSharedFieldIds(
    std::optional<FieldRights> const& rights, std::map<std::string, std::string> const& fieldMap);

// Why the role may not add a field (`fieldId` nothing) or change one, or
// nothing when it may.
std::optional<std::string> fieldRightsMessage(
    std::optional<FieldRights> const& rights, std::optional<std::string_view> fieldId);

// "Text", "Number", "Date", "Yes or no", "Choice list"; another type in
// words ("MY_TYPE" reads "My type"), "Field" when that is empty.
std::string fieldTypeLabel(std::string_view type);

// The tasks whose value in the field is not blank.
std::int64_t fieldValueCount(Project const& project, std::string_view fieldId);

// How removing a field is confirmed.
struct RemovalWording {
    bool linked = false;  // the plan is linked to a workspace project
    bool wasOpened = true;  // the field was in the plan when it was opened (or that is not known)
    bool shared = false;  // every project of the workspace shares it
};
std::string removeFieldQuestion(std::string_view name, std::int64_t valueCount, RemovalWording const& wording);

// "Not shown here, because a Microsoft Project file cannot hold it: <names>.
// See it in the web app." (them, for several), or nothing for none.
std::optional<std::string> fieldsLeftOutNote(std::vector<std::string> const& names);

// "Kept in the file as Microsoft Project’s <field>." for the field an added
// field of the type would take, or nothing when the type has none left.
std::optional<std::string> keptAsNote(Project const& project, std::string_view fieldType);

// After setStart or setFinish: the typed day is not a working day of the
// plan's calendar, and where the task lands instead. Nothing for other edits,
// a working day, or a date that does not read.
std::optional<CoreText> nonWorkingDayHint(EditOperation const& edit, Project const& project);

enum class DateField { start, finish };
// Once the plan has changed after a typed start or finish: the task's date is
// not the typed one because a predecessor keeps it later. Nothing when the
// typed date took effect, or no predecessor date explains it.
std::optional<CoreText> blockedDateHint(
    Project const& project, std::string_view uid, DateField field, std::string_view typedDate);

}  // namespace vx
