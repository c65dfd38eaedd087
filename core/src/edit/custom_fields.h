#pragma once
// Custom task fields. Plans are written back as Project XML, so every field
// the user adds takes one of the custom task fields Microsoft Project itself
// has, under its published field ID. None of these edits reschedules.

#include "edit/edit_operations.h"
#include "model/plan.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

inline constexpr std::size_t MAX_FIELD_NAME_LENGTH = 100;
inline constexpr std::size_t MAX_CHOICE_LENGTH = 200;
inline constexpr std::size_t MAX_CHOICES = 100;

// The types a field can have, in the order the app offers them.
inline constexpr std::array<FieldType, 5> customFieldTypes = {
    FieldType::TEXT, FieldType::NUMBER, FieldType::DATE, FieldType::CHECKBOX, FieldType::DROPDOWN};

// A free Project field for a new custom field.
struct FreeField {
    std::string fieldId;
    std::string fieldName;  // the family word and position: Text1, Number6, ...
    std::string cfType;
    bool operator==(FreeField const&) const = default;
};

ProjectEditResult addCustomField(ProjectRef const& project, std::string_view name, std::string_view fieldType,
    std::vector<std::string> const& choices = {});
ProjectEditResult renameCustomField(ProjectRef const& project, std::string_view fieldId, std::string_view name);
ProjectEditResult removeCustomField(ProjectRef const& project, std::string_view fieldId);

// The first field of the type's family whose ID and name no field of the
// plan uses, or nothing when the family is used up.
std::optional<FreeField> nextFreeField(List<ExtendedAttribute> const& fields, FieldType type);

bool isCustomFieldType(std::string_view value);

// A yes-or-no value reads as checked when, trimmed and lower-cased, it is
// "yes", "true" or "1".
bool isCheckedValue(std::string_view value);

}  // namespace vx
