/*
 * Builds the display switches and filters from parsed JSON, one field at a time and with no state
 * kept between calls; only a column filter can come back as nothing, because its kind decides
 * which other fields are read.
 */
#include "view/view_json_input.h"

#include <algorithm>

namespace vx {

ViewFlags viewFlagsOf(json::Value const& v)
{
    ViewFlags f;
    // The fallback is the field's own initial value, so the defaults are set in ViewFlags alone.
    f.criticalPath = json::booleanAt(v, "criticalPath").value_or(f.criticalPath);
    f.floatLabels = json::booleanAt(v, "floatLabels").value_or(f.floatLabels);
    f.hideCompleted = json::booleanAt(v, "hideCompleted").value_or(f.hideCompleted);
    f.baseline = json::booleanAt(v, "baseline").value_or(f.baseline);
    f.taskPath = json::booleanAt(v, "taskPath").value_or(f.taskPath);
    return f;
}

TaskFilter taskFilterOf(json::Value const& v)
{
    TaskFilter f;
    f.criticalOnly = json::booleanAt(v, "criticalOnly").value_or(false);
    f.phaseId = json::textAt(v, "phaseId").value_or("");
    // Clamped while still a double, because casting one outside int's range is undefined: -3 gives
    // 0, 2.7 gives 2.
    f.maxLevel = static_cast<int>(std::clamp(json::numberAt(v, "maxLevel").value_or(0), 0.0, 1e6));
    f.from = json::textAt(v, "from").value_or("");
    f.to = json::textAt(v, "to").value_or("");
    return f;
}

std::optional<ColumnFilter> columnFilterOf(json::Value const& v)
{
    std::optional<std::string> const kind = json::textAt(v, "kind");
    ColumnFilter f;
    // An absent kind equals none of these literals and so ends at nullopt.
    if (kind == "text") {
        f.kind = ColumnFilter::Kind::text;
        f.contains = json::textAt(v, "contains").value_or("");
    } else if (kind == "number") {
        f.kind = ColumnFilter::Kind::number;
        // A missing bound stays empty, distinct from a bound of 0.
        f.min = json::numberAt(v, "min");
        f.max = json::numberAt(v, "max");
    } else if (kind == "date") {
        f.kind = ColumnFilter::Kind::date;
        f.from = json::textAt(v, "from").value_or("");
        f.to = json::textAt(v, "to").value_or("");
    } else {
        return std::nullopt;
    }
    return f;
}

}  // namespace vx
