/*
 * Adds, renames and removes a plan's custom fields, each of which occupies one of the numbered
 * fields Microsoft Project has for its type. The apply functions work on a draft and make all
 * their checks before they touch it, so a refusal leaves the draft as it was. The functions that
 * take a project wrap the same steps with runOnPlan, so both ways in follow the same rules. Field
 * IDs tie everything together: nextFreeField hands them out, and the tasks' values refer to them.
 */
#include "edit/custom_fields.h"

#include "base/unicode_text.h"
#include "base/utf8_text.h"
#include "edit/plan_draft.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace vx {
namespace {

// The Project field family each type is stored as.
struct Family {
    char const* word;  // the family word of field names
    char const* cfType;  // Project's custom field type code
    char const* messageWord;  // how refusals name the type
};

// Choice lists share the Text family with plain text, so the two types draw on the same supply of
// fields.
Family familyOf(FieldType type)
{
    switch (type) {
    case FieldType::NUMBER: return {"Number", "15", "number"};
    case FieldType::DATE: return {"Date", "4", "date"};
    case FieldType::CHECKBOX: return {"Flag", "17", "yes-or-no"};
    case FieldType::TEXT:
    case FieldType::DROPDOWN: break;
    }
    return {"Text", "21", "text"};
}

// Runs of consecutive Project field IDs, in the order they are handed out.
struct IdRun {
    std::uint32_t first;
    std::uint32_t count;
};

// The position in the result is the field's number: nextFreeField names entry i with i + 1. The
// runs must therefore stay in number order. For numbers, the first run gives Number1 to Number5 as
// 188743767 to 188743771, and Number6 jumps to 188743982. This makes room for 20 number, 10 date,
// 20 yes-or-no and 30 text fields.
std::vector<std::uint32_t> projectFieldIds(FieldType type)
{
    auto expand = [](std::initializer_list<IdRun> runs) {
        std::vector<std::uint32_t> ids;
        for (auto const& run : runs)
            for (std::uint32_t i = 0; i < run.count; ++i) ids.push_back(run.first + i);
        return ids;
    };
    switch (type) {
    case FieldType::NUMBER: return expand({{188743767, 5}, {188743982, 15}});
    case FieldType::DATE: return expand({{188743945, 10}});
    case FieldType::CHECKBOX: return expand({{188743752, 10}, {188743972, 10}});
    case FieldType::TEXT:
    case FieldType::DROPDOWN: break;
    }
    // Text1 .. Text10 are not evenly spaced.
    return expand({{188743731, 1}, {188743734, 1}, {188743737, 1}, {188743740, 1}, {188743743, 1}, {188743746, 5},
        {188743997, 20}});
}

// Longer than n characters as the page counts them (UTF-16 units).
bool longerThan(std::string_view text, std::size_t n)
{
    // Both sizes are in bytes; the prefix is the smaller one only when something was cut off after
    // n units. A character outside the basic plane, such as most emoji, uses two units.
    return prefixOfUtf16Units(text, n).size() < text.size();
}

std::int64_t findField(List<ExtendedAttribute> const& fields, std::string_view fieldId)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].fieldId == fieldId) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// The name check of add and rename; the field being renamed (at `except`)
// does not count against itself.
Result<> checkFieldName(List<ExtendedAttribute> const& fields, std::string_view name, std::size_t except)
{
    if (name.empty()) return refused("A field needs a name.");
    if (longerThan(name, MAX_FIELD_NAME_LENGTH)) return refused("A field name is 100 characters at most.");
    std::string const key = lowerCaseText(name);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Letter case and outer blanks do not make a name different: a stored "Cost Centre "
        // clashes with a new "cost centre". The new name must arrive trimmed, as both callers see
        // to.
        if (i != except && lowerCaseText(trimWhiteSpace(fields[i].name)) == key)
            return refused("This plan already has a field called " + quoted(name) + ".");
    }
    return {};
}

}  // namespace

Result<> applyAddCustomField(PlanDraft& draft, AddCustomFieldEdit const& edit)
{
    std::optional<FieldType> const type = fieldTypeFromName(edit.fieldType);
    if (!type) return refused(quoted(edit.fieldType) + " is not a field type this app can add.");
    auto const& fields = draft.plan().extendedAttributes;
    std::string_view const name = trimWhiteSpace(edit.name);
    // The list's size matches no index, so a new name is checked against every field.
    if (Result<> step = checkFieldName(fields, name, fields.size()); !step.ok()) return step;

    std::vector<Text> choices;
    if (*type == FieldType::DROPDOWN) {
        // Holds views into the edit's own strings, which outlast this block. The first of equal
        // choices stays, in the order given, and case counts: " High", "Low", "High" and "" leave
        // High and Low.
        std::unordered_set<std::string_view> seen;
        for (auto const& raw : edit.choices) {
            std::string_view const choice = trimWhiteSpace(raw);
            if (!choice.empty() && seen.insert(choice).second) choices.emplace_back(choice);
        }
        if (choices.empty()) return refused("A choice list needs at least one choice.");
        // Counted after blanks and repeats are gone, so 120 entries with 30 repeats pass as 90.
        if (choices.size() > MAX_CHOICES) return refused("A choice list holds 100 choices at most.");
        bool const tooLong =
            std::any_of(choices.begin(), choices.end(), [](Text const& c) { return longerThan(c, MAX_CHOICE_LENGTH); });
        if (tooLong) return refused("A choice is 200 characters at most.");
    }

    std::optional<FreeField> const free = nextFreeField(fields, *type);
    if (!free)
        return refused(std::string("Every ") + familyOf(*type).messageWord +
            " field Microsoft Project has is already used in this plan. Remove one first.");
    ExtendedAttribute field;
    field.fieldId = Text(free->fieldId);
    field.name = Text(name);
    field.fieldType = *type;
    field.fieldName = Text(free->fieldName);
    field.cfType = Text(free->cfType);
    field.options = List<Text>(std::move(choices));
    // The right side of an assignment is evaluated first, so the new list is built from the
    // reference before planForUpdate is called.
    draft.planForUpdate().extendedAttributes = fields.pushed(std::move(field));
    return {};
}

Result<> applyRenameCustomField(PlanDraft& draft, RenameCustomFieldEdit const& edit)
{
    auto const& fields = draft.plan().extendedAttributes;
    std::int64_t const found = findField(fields, edit.fieldId);
    if (found < 0) return refused(kFieldNotDefined);
    auto const at = static_cast<std::size_t>(found);
    std::string_view const name = trimWhiteSpace(edit.name);
    if (Result<> step = checkFieldName(fields, name, at); !step.ok()) return step;
    // Leaves the draft untouched when the name is already exactly this. A change of case alone,
    // "cost" to "Cost", gets past both checks and is carried out.
    if (fields[at].name == name) return {};
    // Starts from a copy so that the field ID, type and choices stay, and the tasks' values still
    // belong to the field.
    ExtendedAttribute field = fields[at];
    field.name = Text(name);
    draft.planForUpdate().extendedAttributes = fields.with(at, std::move(field));
    return {};
}

// Takes the field out of the plan and then its values out of the tasks. Both are needed:
// nextFreeField can hand the same ID out again, and a value left behind would then turn up in the
// new field.
Result<> applyRemoveCustomField(PlanDraft& draft, RemoveCustomFieldEdit const& edit)
{
    auto const& fields = draft.plan().extendedAttributes;
    std::int64_t const found = findField(fields, edit.fieldId);
    if (found < 0) return refused(kFieldNotDefined);
    std::vector<ExtendedAttribute> kept = fields.toVector();
    kept.erase(kept.begin() + found);
    draft.planForUpdate().extendedAttributes = List<ExtendedAttribute>(std::move(kept));

    // Its values go from every task that has one; the others keep their records.
    for (std::size_t row = 0; row < draft.taskCount(); ++row) {
        ProjectTask const& task = draft.task(row);
        auto const& values = task.extendedValues;
        if (std::none_of(
                values.begin(), values.end(), [&](ExtendedValue const& v) { return v.fieldId == edit.fieldId; }))
            continue;
        // Drops every record with this ID, should a task hold more than one.
        std::vector<ExtendedValue> rest;
        for (auto const& v : values) {
            if (!(v.fieldId == edit.fieldId)) rest.push_back(v);
        }
        ProjectTask copy = task;
        copy.extendedValues = List<ExtendedValue>(std::move(rest));
        draft.setTask(row, std::move(copy));
    }
    return {};
}

ProjectEditResult addCustomField(ProjectRef const& project, std::string_view name, std::string_view fieldType,
    std::vector<std::string> const& choices)
{
    AddCustomFieldEdit const edit {std::string(name), std::string(fieldType), choices};
    return runOnPlan(project, [&](PlanDraft& draft) { return applyAddCustomField(draft, edit); });
}

ProjectEditResult renameCustomField(ProjectRef const& project, std::string_view fieldId, std::string_view name)
{
    RenameCustomFieldEdit const edit {std::string(fieldId), std::string(name)};
    return runOnPlan(project, [&](PlanDraft& draft) { return applyRenameCustomField(draft, edit); });
}

ProjectEditResult removeCustomField(ProjectRef const& project, std::string_view fieldId)
{
    RemoveCustomFieldEdit const edit {std::string(fieldId)};
    return runOnPlan(project, [&](PlanDraft& draft) { return applyRemoveCustomField(draft, edit); });
}

// Gives the lowest-numbered field not in use, so gaps are filled first: with Text1 and Text3
// taken, the next is Text2. A field counts as taken when either its ID or its name, in any case,
// is in the plan, whatever type that entry has. Nothing is reserved; the caller must add the field
// itself.
std::optional<FreeField> nextFreeField(List<ExtendedAttribute> const& fields, FieldType type)
{
    Family const family = familyOf(type);
    std::vector<std::uint32_t> const ids = projectFieldIds(type);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::string const id = std::to_string(ids[i]);
        std::string const name = family.word + std::to_string(i + 1);
        std::string const nameKey = lowerCaseText(name);
        bool const used = std::any_of(fields.begin(), fields.end(),
            [&](ExtendedAttribute const& f) { return f.fieldId == id || lowerCaseText(f.fieldName) == nameKey; });
        if (!used) return FreeField {id, name, family.cfType};
    }
    return std::nullopt;
}

// Uses the same lookup as applyAddCustomField, so a type passes here exactly when adding would not
// refuse it as unknown.
bool isCustomFieldType(std::string_view value)
{
    return fieldTypeFromName(value).has_value();
}

// Reads " TRUE " as checked; blank text and any word other than these three count as not checked.
bool isCheckedValue(std::string_view value)
{
    std::string const v = lowerCaseText(trimWhiteSpace(value));
    return v == "yes" || v == "true" || v == "1";
}

}  // namespace vx
