#pragma once
// The resource sheet: one row per resource of the plan with its type,
// labels, maximum units, rates, e-mail, and the number and span of the tasks
// it is on; and what each editable cell sends. Rates are stored per hour and
// shown per minute, day or hour as the resource's rate format asks. Amounts
// stay numbers (view/core_text.h) for the page to write with the plan's
// currency in the user's locale.

#include "edit/edit_operations.h"
#include "model/plan.h"
#include "view/chart_model.h"
#include "view/core_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct ResourceSheetRow {
    Text uid;
    std::int64_t id = 0;  // its position in the plan's list, from 1
    std::string name;  // "Resource <uid>" for a resource without a name
    bool unnamed = false;
    ResourceType type = ResourceType::Work;
    std::string materialLabel;  // a material resource's only
    std::string initials;
    std::string group;
    std::string email;
    CoreText maxUnits;  // "150%"; empty when none
    CoreText standardRate;  // money with its unit; empty when none
    CoreText overtimeRate;
    CoreText costPerUse;  // money
    std::int64_t tasks = 0;  // tasks of the chart model it is assigned to
    std::optional<Day> start;  // the earliest start among them
    std::optional<Day> finish;  // the latest finish (due date, else start)
};

struct ResourceSheetModel {
    std::vector<ResourceSheetRow> rows;
    // A column shows when some row has a value in it.
    bool showMaterialLabel = false;
    bool showInitials = false;
    bool showGroup = false;
    bool showMaxUnits = false;
    bool showStandardRate = false;
    bool showOvertimeRate = false;
    bool showCostPerUse = false;
    bool showEmail = false;
};

ResourceSheetModel buildResourceSheet(
    List<ProjectResource> const& resources, ChartModel const& model, double minutesPerDay);

// "Work", "Material" or "Cost".
char const* resourceTypeLabel(ResourceType type);
// "<n> resource" for 1, else "<n> resources".
std::string resourceCountText(std::int64_t n);

// The unit a work resource's rate is shown in: "/min" for rate format 1,
// "/day" for 3, "/hr" for any other; "" for other resources.
std::string rateUnit(std::optional<std::int64_t> format, ResourceType type);
// A rate stored per hour as the sheet writes it: money per minute, day or
// hour; a material resource's as money alone.
CoreText rateText(double hourlyRate, std::optional<std::int64_t> format, ResourceType type, double minutesPerDay);

// The Std. rate field: the rate in its own unit (four decimals), and that
// unit, for the resource; nothing for a cost resource.
struct RateField {
    std::optional<double> value;  // none when the resource has no rate
    std::string unit;  // as rateUnit
};
std::optional<RateField> rateField(ProjectResource const& resource, double minutesPerDay);
// The Max. units field: max units as a percentage with at most two decimals.
std::optional<double> maxUnitsPercent(ProjectResource const& resource);

// The sheet's editable cells.
enum class SheetColumn { name, kind, materialLabel, initials, group, email, maxUnits, standardRate };
std::optional<SheetColumn> sheetColumnFromName(std::string_view name);

// What committing a cell's (trimmed) text sends: the updateResource edit, or
// the note to show when the cell cannot take the text (the cell then shows
// the resource's value again).
struct SheetCommit {
    std::optional<EditOperation> edit;
    std::optional<std::string> notice;
};
SheetCommit resourceCellCommit(
    ProjectResource const& resource, SheetColumn column, std::string_view text, double minutesPerDay);

}  // namespace vx
