/*
 * Turns the plan's resources into display rows, and turns text typed into a cell back into an
 * update edit. On the way out, buildResourceSheet first gathers task counts and spans from the
 * chart model, then looks each resource up by uid. On the way in, resourceCellCommit trims the
 * text and gives an edit, a notice or neither. The two ways meet at the rates: the plan holds them
 * per hour, so rateCommit must exactly reverse what rateField shows.
 */
#include "details/resource_sheet.h"

#include "base/lenient_number.h"
#include "base/utf8_text.h"
#include "base/values.h"
#include "edit/view_edits.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vx {

namespace {

// A plan with 0 or fewer minutes per day counts as having eight-hour days, which also keeps
// rateCommit from dividing by zero.
double dayMinutes(double minutesPerDay)
{
    return minutesPerDay > 0 ? minutesPerDay : 480;
}

// Scales up, rounds to a whole number and scales back: 12.34567 at 4 decimals becomes 123456.7,
// then 123457, then 12.3457.
double roundTo(double x, int decimals)
{
    double const scale = std::pow(10.0, decimals);
    return roundHalf(x * scale) / scale;
}

// The tasks a resource is on, and their span.
struct Assigned {
    std::int64_t tasks = 0;
    std::optional<Day> start;
    std::optional<Day> finish;
};

// Goes over the tasks once, so that each sheet row needs just one lookup. The keys are views, not
// copies, so the uids they point to must outlive the map. A resource on no task gets no entry.
std::unordered_map<std::string_view, Assigned> assignedTasks(ChartModel const& model)
{
    std::unordered_map<std::string_view, Assigned> out;
    for (ChartTask const& task : model.tasks) {
        List<Text> const& uids = model.resourceUidsOf(task.uid);
        if (uids.empty()) continue;
        // A task with only a start date still stretches the span to that day; one without dates
        // adds to the count alone.
        std::optional<Day> const finish = task.dueDate ? task.dueDate : task.startDate;
        for (Text const& uid : uids) {
            Assigned& a = out[uid.view()];
            ++a.tasks;
            if (task.startDate && (!a.start || *task.startDate < *a.start)) a.start = task.startDate;
            if (finish && (!a.finish || *finish > *a.finish)) a.finish = finish;
        }
    }
    return out;
}

std::optional<double> typedNumber(std::string_view text)
{
    std::optional<std::string> const number = parseCellNumber(text);
    if (!number || number->empty()) return std::nullopt;
    return readScriptNumber(*number);
}

EditOperation patched(ProjectResource const& resource, ResourcePatch patch)
{
    return UpdateResourceEdit {resource.uid.str(), std::move(patch)};
}

// Percent in, fraction out: 150 is sent as 1.5. Empty text is accepted and sends max units without
// a number.
SheetCommit maxUnitsCommit(ProjectResource const& resource, std::string_view text)
{
    if (text.empty()) return {patched(resource, ResourcePatch {.maxUnits = std::optional<double>()}), std::nullopt};
    std::optional<double> const percent = typedNumber(text);
    if (!percent) return {std::nullopt, "Max units are a percentage from 0 to 60000."};
    return {patched(resource, ResourcePatch {.maxUnits = *percent / 100}), std::nullopt};
}

// Brings the typed amount back to money per hour. With a 480-minute day, 800 per day is 800 * 60 /
// 480 = 100 an hour; 2 per minute is 120. The unit comes from the resource, not from the text, and
// where rateUnit gives none the amount is sent as typed.
SheetCommit rateCommit(ProjectResource const& resource, std::string_view text, double minutesPerDay)
{
    if (text.empty()) return {patched(resource, ResourcePatch {.standardRate = std::optional<double>()}), std::nullopt};
    std::optional<double> const typed = typedNumber(text);
    if (!typed || *typed < 0) return {std::nullopt, "A rate is an amount, 0 or more."};
    std::string const unit = rateUnit(resource.standardRateFormat, resource.type);
    double hourly = *typed;
    if (unit == "/min") hourly = *typed * 60;
    if (unit == "/day") hourly = *typed * 60 / dayMinutes(minutesPerDay);
    return {patched(resource, ResourcePatch {.standardRate = hourly}), std::nullopt};
}

}  // namespace

char const* resourceTypeLabel(ResourceType type)
{
    switch (type) {
    case ResourceType::Material: return "Material";
    case ResourceType::Cost: return "Cost";
    case ResourceType::Work: break;
    }
    return "Work";
}

std::string resourceCountText(std::int64_t n)
{
    return countText(n, "resource", "resources");
}

// The type is checked before the format, so a format on a material or cost resource changes
// nothing here. rateCommit and rateField compare against these exact strings; a spelling changed
// only here would make them treat the rate as hourly.
std::string rateUnit(std::optional<std::int64_t> format, ResourceType type)
{
    if (type != ResourceType::Work) return {};
    if (format == 1) return "/min";
    if (format == 3) return "/day";
    return "/hr";
}

CoreText rateText(double hourlyRate, std::optional<std::int64_t> format, ResourceType type, double minutesPerDay)
{
    CoreText out;
    if (type == ResourceType::Material) return out.addMoney(hourlyRate);
    if (format == 1) return out.addMoney(hourlyRate / 60).add("/min");
    if (format == 3) return out.addMoney(hourlyRate * dayMinutes(minutesPerDay) / 60).add("/day");
    return out.addMoney(hourlyRate).add("/hr");
}

std::optional<RateField> rateField(ProjectResource const& resource, double minutesPerDay)
{
    if (resource.type == ResourceType::Cost) return std::nullopt;
    RateField out {std::nullopt, rateUnit(resource.standardRateFormat, resource.type)};
    if (!resource.standardRate) return out;
    double value = *resource.standardRate;
    if (out.unit == "/min") value /= 60;
    if (out.unit == "/day") value = value * dayMinutes(minutesPerDay) / 60;
    // Four decimals hide what the trip through the hourly rate leaves behind: 1000 a day on a
    // 420-minute day is held as 142.857142... and comes back as 1000.
    out.value = roundTo(value, 4);
    return out;
}

std::optional<double> maxUnitsPercent(ProjectResource const& resource)
{
    if (!resource.maxUnits) return std::nullopt;
    return roundTo(*resource.maxUnits * 100, 2);
}

ResourceSheetModel buildResourceSheet(
    List<ProjectResource> const& resources, ChartModel const& model, double minutesPerDay)
{
    std::unordered_map<std::string_view, Assigned> const assigned = assignedTasks(model);
    ResourceSheetModel sheet;
    std::int64_t id = 0;
    for (ProjectResource const& r : resources) {
        ResourceSheetRow row;
        row.uid = r.uid;
        row.id = ++id;
        row.unnamed = r.name.empty();
        row.name = row.unnamed ? "Resource " + r.uid.str() : r.name.str();
        row.type = r.type;
        // A label on a work or cost resource is left out, so it cannot switch the material label
        // column on either.
        if (r.type == ResourceType::Material) row.materialLabel = r.materialLabel.str();
        row.initials = r.initials.str();
        row.group = r.group.str();
        row.email = r.email.str();
        if (auto const pct = maxUnitsPercent(r)) row.maxUnits.addNumber(*pct, 2).add("%");
        if (r.standardRate) row.standardRate = rateText(*r.standardRate, r.standardRateFormat, r.type, minutesPerDay);
        if (r.overtimeRate) row.overtimeRate = rateText(*r.overtimeRate, r.overtimeRateFormat, r.type, minutesPerDay);
        if (r.costPerUse) row.costPerUse.addMoney(*r.costPerUse);
        // Resources missing from the map keep a count of 0 and no dates.
        if (auto const found = assigned.find(r.uid.view()); found != assigned.end()) {
            row.tasks = found->second.tasks;
            row.start = found->second.start;
            row.finish = found->second.finish;
        }
        // The flags are only ever switched on, so one row with a value shows the column for the
        // whole sheet.
        sheet.showMaterialLabel |= !row.materialLabel.empty();
        sheet.showInitials |= !row.initials.empty();
        sheet.showGroup |= !row.group.empty();
        sheet.showMaxUnits |= !row.maxUnits.empty();
        sheet.showStandardRate |= !row.standardRate.empty();
        sheet.showOvertimeRate |= !row.overtimeRate.empty();
        sheet.showCostPerUse |= !row.costPerUse.empty();
        sheet.showEmail |= !row.email.empty();
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

std::optional<SheetColumn> sheetColumnFromName(std::string_view name)
{
    if (name == "name") return SheetColumn::name;
    if (name == "kind") return SheetColumn::kind;
    if (name == "materialLabel") return SheetColumn::materialLabel;
    if (name == "initials") return SheetColumn::initials;
    if (name == "group") return SheetColumn::group;
    if (name == "email") return SheetColumn::email;
    if (name == "maxUnits") return SheetColumn::maxUnits;
    if (name == "standardRate") return SheetColumn::standardRate;
    return std::nullopt;
}

SheetCommit resourceCellCommit(
    ProjectResource const& resource, SheetColumn column, std::string_view typed, double minutesPerDay)
{
    // From here on, blanks alone count as empty: refused for a name, sent as an empty string for
    // the labels, and as no number for max units and the rate.
    std::string const text(trimWhiteSpace(typed));
    switch (column) {
    case SheetColumn::name:
        if (text.empty()) return {std::nullopt, "A resource needs a name."};
        return {patched(resource, ResourcePatch {.name = text}), std::nullopt};
    case SheetColumn::kind: {
        // Takes these lower-case words, not the labels of resourceTypeLabel. Another word gives
        // neither an edit nor a notice.
        std::optional<ResourceType> kind;
        if (text == "work") kind = ResourceType::Work;
        if (text == "material") kind = ResourceType::Material;
        if (text == "cost") kind = ResourceType::Cost;
        if (!kind) return {};
        return {patched(resource, ResourcePatch {.kind = kind}), std::nullopt};
    }
    case SheetColumn::materialLabel: return {patched(resource, ResourcePatch {.materialLabel = text}), std::nullopt};
    case SheetColumn::initials: return {patched(resource, ResourcePatch {.initials = text}), std::nullopt};
    case SheetColumn::group: return {patched(resource, ResourcePatch {.group = text}), std::nullopt};
    case SheetColumn::email: return {patched(resource, ResourcePatch {.email = text}), std::nullopt};
    case SheetColumn::maxUnits: return maxUnitsCommit(resource, text);
    case SheetColumn::standardRate: return rateCommit(resource, text, minutesPerDay);
    }
    return {};
}

}  // namespace vx
