/*
 * Builds the columns of a plan's task table, turns a task into the value each column filters and
 * sorts by, and cleans the stored layout texts. columnsFor makes the full list from a model;
 * shownColumns then orders it, drops hidden entries and applies widths, taking lists of the form
 * the parse and read functions return. The column id ties these steps together: the same string
 * picks a definition, a filter kind, a preference entry and a branch of cellValue, so a new
 * built-in column has to be added in each place. Apart from constant id lists there is no shared
 * state, and results are returned as new values.
 */
#include "view/task_columns.h"

#include "base/json_input.h"
#include "base/lenient_number.h"
#include "view/gantt_look.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

using Kind = ColumnFilter::Kind;

// Keeps custom field ids apart from the built-in ones: a field whose id is "text" becomes column
// "cf:text".
constexpr char const* kCustomPrefix = "cf:";

struct BuiltIn {
    char const* id;
    char const* header;
    double width;
    ColumnAlign align;
    Kind kind;
};

// In table order.
constexpr BuiltIn kAlwaysShown[] = {
    {"rowNumber", "ID", 44, ColumnAlign::center, Kind::number},
    {"text", "Task name", 260, ColumnAlign::left, Kind::text},
    {"dur", "Days", 64, ColumnAlign::center, Kind::number},
    {"startLabel", "Start", 132, ColumnAlign::center, Kind::date},
    {"endLabel", "Finish", 132, ColumnAlign::center, Kind::date},
    {"preds", "Predecessors", 116, ColumnAlign::left, Kind::text},
    {"pct", "% done", 84, ColumnAlign::center, Kind::number},
};
// These three stand outside kAlwaysShown because columnsFor places them itself, two of them on a
// condition. columnKind does not look them up either: it relies on their kind being text, its
// fallback.
constexpr BuiltIn kResources {"resourceNames", "Resource names", 150, ColumnAlign::left, Kind::text};
constexpr BuiltIn kConstraint {"constraint", "Constraint", 210, ColumnAlign::left, Kind::text};
constexpr BuiltIn kEpic {"epicName", "Epic", 140, ColumnAlign::left, Kind::text};

ColumnDef defOf(BuiltIn const& b)
{
    // The id is wrapped in a string_view so that characters are compared, not pointers. The locked
    // flag set here has to agree with lockedColumns.
    return {b.id, b.header, b.width, b.align, b.kind, std::string_view(b.id) == "text"};
}

// Checkbox and dropdown fields filter as text. Without a default case the compiler can warn when a
// field type is added.
Kind kindOfField(FieldType type)
{
    switch (type) {
    case FieldType::NUMBER: return Kind::number;
    case FieldType::DATE: return Kind::date;
    case FieldType::TEXT:
    case FieldType::CHECKBOX:
    case FieldType::DROPDOWN: break;
    }
    return Kind::text;
}

bool contains(std::vector<std::string> const& list, std::string_view id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The range includes both limits and is tested before rounding, so 23.9 is refused, not rounded up
// to 24.
std::optional<double> widthOf(json::Value const& value)
{
    std::optional<double> const w = json::number(value);
    if (!w || *w < MIN_COLUMN_WIDTH_PX || *w > MAX_COLUMN_WIDTH_PX) return std::nullopt;
    return roundHalf(*w);
}

CellValue textCell(std::string text)
{
    return text.empty() ? CellValue::blank() : CellValue::of(std::move(text));
}

CellValue dayCell(std::optional<Day> day)
{
    return day ? CellValue::of(dayKey(*day)) : CellValue::blank();
}

// Only the label style with a full set of 12 month names follows the locale; any other style or
// list length gives the English form. With the pattern "{day} {month} {year}" and "Mai" as fifth
// name, 5 May 2024 reads "5 Mai 2024".
std::string writeDate(Day day, DateStyle style, LocaleDates const& dates)
{
    if (style != DateStyle::label || dates.shortMonths.size() != 12) return englishDate(day, style);
    CivilDate const c = civilFromDay(day);
    std::string out = dates.labelPattern;
    // Replaces the first occurrence only; a placeholder the pattern lacks is skipped, so a pattern
    // may leave out the year.
    auto put = [&](std::string_view key, std::string const& value) {
        std::size_t const at = out.find(key);
        if (at != std::string::npos) out.replace(at, key.size(), value);
    };
    put("{month}", dates.shortMonths[static_cast<std::size_t>(c.month - 1)]);
    put("{day}", std::to_string(c.day));
    put("{year}", std::to_string(c.year));
    return out;
}

}  // namespace

// The ids readHiddenColumns accepts; custom field ids are not among them. Epic comes before
// Constraint here, the reverse of columnsFor.
std::vector<std::string> const& columnIds()
{
    static std::vector<std::string> const ids {"rowNumber", "text", "dur", "startLabel", "endLabel", "preds", "pct",
        "resourceNames", "epicName", "constraint"};
    return ids;
}

std::vector<std::string> const& hiddenByDefaultColumns()
{
    static std::vector<std::string> const ids {"constraint"};
    return ids;
}

std::vector<std::string> const& lockedColumns()
{
    static std::vector<std::string> const ids {"text"};
    return ids;
}

std::string customFieldColumnId(std::string_view fieldId)
{
    return kCustomPrefix + std::string(fieldId);
}

// The bare prefix "cf:" yields an empty field id, not nothing.
std::optional<std::string> customFieldIdOfColumn(std::string_view columnId)
{
    std::string_view const prefix = kCustomPrefix;
    if (!columnId.starts_with(prefix)) return std::nullopt;
    return std::string(columnId.substr(prefix.size()));
}

std::vector<ColumnDef> columnsFor(ChartModel const& model, bool withEpic)
{
    std::vector<ColumnDef> out;
    for (BuiltIn const& b : kAlwaysShown) out.push_back(defOf(b));
    if (model.hasResources()) out.push_back(defOf(kResources));
    out.push_back(defOf(kConstraint));
    if (withEpic) out.push_back(defOf(kEpic));
    for (ExtendedAttribute const& field : model.customFields)
        out.push_back({customFieldColumnId(field.fieldId.view()), field.name.str(), 130, ColumnAlign::left,
            kindOfField(field.fieldType), false});
    return out;
}

// An id that matches neither a built-in of the table nor a custom field of this model is filtered
// as text.
ColumnFilter::Kind columnKind(ChartModel const& model, std::string_view columnId)
{
    for (BuiltIn const& b : kAlwaysShown)
        if (columnId == b.id) return b.kind;
    if (auto fieldId = customFieldIdOfColumn(columnId)) {
        for (ExtendedAttribute const& field : model.customFields)
            if (field.fieldId == *fieldId) return kindOfField(field.fieldType);
    }
    return Kind::text;
}

// Ids in the order that name no column are skipped and repeats count once, so no column is lost or
// doubled: columns a, b, c with the order c, x, c, a give c, a, b.
std::vector<ColumnDef> orderColumns(std::vector<ColumnDef> const& columns, std::vector<std::string> const& order)
{
    std::vector<ColumnDef> out;
    for (std::string const& id : order) {
        auto const found = std::find_if(columns.begin(), columns.end(), [&](ColumnDef const& c) { return c.id == id; });
        bool const taken = std::any_of(out.begin(), out.end(), [&](ColumnDef const& c) { return c.id == id; });
        if (found != columns.end() && !taken) out.push_back(*found);
    }
    for (ColumnDef const& c : columns)
        if (!contains(order, c.id)) out.push_back(c);
    return out;
}

// The locked flag is not consulted here, so a hidden list naming a locked column would hide it;
// readHiddenColumns leaves such ids out.
std::vector<ColumnDef> shownColumns(std::vector<ColumnDef> const& columns, ColumnWidths const& widths,
    std::vector<std::string> const& hidden, std::vector<std::string> const& order)
{
    std::vector<ColumnDef> out;
    for (ColumnDef c : orderColumns(columns, order)) {
        if (contains(hidden, c.id)) continue;
        auto const width = widths.find(c.id);
        if (width != widths.end()) c.width = width->second;
        out.push_back(std::move(c));
    }
    return out;
}

// An unknown id or a target outside the list returns the list unchanged. The positions are signed
// so that moving the first entry by -1 gives -1 and fails the range test instead of wrapping
// round.
std::vector<std::string> moveColumn(std::vector<std::string> const& ids, std::string_view id, int delta)
{
    auto const found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end()) return ids;
    std::ptrdiff_t const at = found - ids.begin();
    std::ptrdiff_t const to = at + delta;
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(ids.size())) return ids;
    std::vector<std::string> out = ids;
    std::swap(out[static_cast<std::size_t>(at)], out[static_cast<std::size_t>(to)]);
    return out;
}

// A room of 0 counts as unknown. For a width of 600, a room of 800 gives 520, while a room of 400
// gives 240 because the pane's minimum outweighs the chart's. A table narrower than the limit
// keeps its own width.
double paneWidthFor(double width, std::optional<double> available)
{
    if (!available || *available == 0) return width;
    return std::min(width, std::max(*available - MIN_CHART_WIDTH_PX, MIN_PANE_WIDTH_PX));
}

// Keeps the stored order and the first of any duplicates. Bad entries are dropped one by one, but
// a value that is not an array gives an empty list.
std::vector<std::string> parseColumnList(
    std::string_view stored, std::vector<std::string> const& known, std::vector<std::string> const& excluded)
{
    std::vector<std::string> out;
    json::Value const value = json::parse(stored);
    if (!value.is_array()) return out;
    for (json::Value const& item : value) {
        std::optional<std::string> id = json::text(item);
        if (id && contains(known, *id) && !contains(excluded, *id) && !contains(out, *id)) out.push_back(*id);
    }
    return out;
}

std::vector<std::string> toggleColumn(
    std::vector<std::string> const& list, std::string_view id, std::vector<std::string> const& locked)
{
    std::vector<std::string> out;
    for (std::string const& item : list)
        if (item != id) out.push_back(item);
    // An unchanged size means the id was not in the list, so it is appended. A locked id is never
    // added, though one already present is still removed.
    if (!contains(locked, id) && out.size() == list.size()) out.emplace_back(id);
    return out;
}

ColumnWidths parseColumnWidths(std::string_view stored, std::vector<std::string> const& known)
{
    ColumnWidths out;
    json::Value const value = json::parse(stored);
    if (!value.is_object()) return out;
    // Walking the known ids instead of the stored object ignores stale keys, and an unusable width
    // costs only its own column.
    for (std::string const& id : known) {
        json::Value const* w = json::member(value, id.c_str());
        if (!w) continue;
        if (auto width = widthOf(*w)) out[id] = *width;
    }
    return out;
}

// Ids are not checked against a known list here, and a later entry for the same id replaces an
// earlier one.
ColumnWidths columnWidthsFromKit(std::string_view columnsJson)
{
    ColumnWidths out;
    json::Value const value = json::parse(columnsJson);
    if (!value.is_array()) return out;
    for (json::Value const& item : value) {
        std::optional<std::string> const id = json::textAt(item, "id");
        json::Value const* w = json::member(item, "width");
        if (!id || !w) continue;
        if (auto width = widthOf(*w)) out[*id] = *width;
    }
    return out;
}

bool sameColumnWidths(ColumnWidths const& a, ColumnWidths const& b)
{
    return a == b;
}

// Combines the stored choice with the defaults. With nothing stored, just the default-hidden
// columns are hidden. A default-hidden column stays visible only when the seen list names it and
// the hidden list does not: hidden ["dur"] gives dur and constraint, but with constraint in the
// seen list it gives dur alone.
std::vector<std::string> readHiddenColumns(
    std::optional<std::string_view> hiddenText, std::optional<std::string_view> seenText)
{
    std::vector<std::string> hidden =
        hiddenText ? parseColumnList(*hiddenText, columnIds(), lockedColumns()) : std::vector<std::string>();
    std::vector<std::string> seen;
    if (hiddenText) {
        if (seenText) {
            seen = parseColumnList(*seenText, columnIds(), {});
        } else {
            // Without a seen list the default-hidden columns count as not yet seen, so the loop
            // below hides them.
            for (std::string const& id : columnIds())
                if (!contains(hiddenByDefaultColumns(), id)) seen.push_back(id);
        }
    }
    for (std::string const& id : hiddenByDefaultColumns())
        if (!contains(hidden, id) && !contains(seen, id)) hidden.push_back(id);
    return hidden;
}

// NaN needs its own test because it compares false with the minimum and would pass. There is no
// upper limit here; paneWidthFor narrows the pane once the room is known.
std::optional<double> parsePaneWidth(std::string_view stored)
{
    if (stored.empty()) return std::nullopt;
    std::optional<double> const width = readScriptNumber(stored);
    if (!width || std::isnan(*width) || *width < MIN_PANE_WIDTH_PX) return std::nullopt;
    return roundHalf(*width);
}

// Nothing is excluded, so locked columns can be reordered even though they cannot be hidden.
std::vector<std::string> parseColumnOrder(std::string_view stored, std::vector<std::string> const& ids)
{
    return parseColumnList(stored, ids, {});
}

std::string LocaleDates::write(CoreText const& text) const
{
    std::string out;
    for (CoreText::Part const& p : text.parts()) out += p.day ? writeDate(*p.day, p.style, *this) : p.text;
    return out;
}

// The context must carry a model, which is dereferenced before the column is looked at; dates and
// epicNames may be null. An unknown column id gives a blank.
CellValue cellValue(ChartTask const& task, std::string_view columnId, CellContext const& context)
{
    ChartModel const& model = *context.model;
    if (columnId == "rowNumber") {
        // Row numbers are kept as text, so one that is empty, unreadable or not finite becomes
        // blank instead of a number that would upset sorting.
        std::optional<double> const n = task.rowNumber.empty() ? std::nullopt : readScriptNumber(task.rowNumber.view());
        return n && std::isfinite(*n) ? CellValue::of(*n) : CellValue::blank();
    }
    if (columnId == "text") return textCell(task.title.str());
    if (columnId == "dur") {
        std::optional<double> const days = durationDays(task, context.minutesPerDay);
        return days ? CellValue::of(*days) : CellValue::blank();
    }
    if (columnId == "startLabel") return dayCell(task.startDate);
    // A milestone finishes on the day it starts, so its due date is not read.
    if (columnId == "endLabel") return dayCell(task.isMilestone ? task.startDate : task.dueDate);
    if (columnId == "preds") return textCell(predecessorText(task, model, context.minutesPerDay));
    if (columnId == "pct") return CellValue::of(task.progress);
    if (columnId == "resourceNames") return textCell(resourceNamesOf(task, model));
    if (columnId == "epicName") {
        if (!context.epicNames) return CellValue::blank();
        auto const found = context.epicNames->find(task.uid.view());
        return found == context.epicNames->end() ? CellValue::blank() : textCell(found->second);
    }
    if (columnId == "constraint") {
        CoreText const label = constraintText(task.constraintType, task.constraintDate);
        // A default LocaleDates has no month names, which makes writeDate fall back to English.
        LocaleDates const english;
        return textCell((context.dates ? *context.dates : english).write(label));
    }
    if (auto fieldId = customFieldIdOfColumn(columnId)) {
        std::optional<Text> const value = task.customValue(*fieldId);
        return value ? textCell(value->str()) : CellValue::blank();
    }
    return CellValue::blank();
}

// Constraint is the one column whose sort value differs from its filter value: the filter matches
// the localized label, whose order would depend on wording and month names. A task without a sort
// key is blank.
CellValue cellSortValue(ChartTask const& task, std::string_view columnId, CellContext const& context)
{
    if (columnId == "constraint") {
        std::optional<std::string> key = constraintSortKey(task.constraintType, task.constraintDate);
        return key ? CellValue::of(std::move(*key)) : CellValue::blank();
    }
    return cellValue(task, columnId, context);
}

}  // namespace vx
