#pragma once
// The task table's columns: their ids, headers, default widths and filter
// kinds, which appear for a plan, the values they sort and filter by, and the
// preferences in which the user's column layout is kept (stored as JSON
// texts; anything unreadable is cleaned, never refused).

#include "view/chart_model.h"
#include "view/core_text.h"
#include "view/gantt_rows.h"
#include "view/task_query.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

inline constexpr double MIN_COLUMN_WIDTH_PX = 24;
inline constexpr double MAX_COLUMN_WIDTH_PX = 900;
inline constexpr double MIN_PANE_WIDTH_PX = 240;
inline constexpr double MIN_CHART_WIDTH_PX = 280;

enum class ColumnAlign { left, center };

struct ColumnDef {
    std::string id;
    std::string header;
    double width = 130;
    ColumnAlign align = ColumnAlign::left;
    ColumnFilter::Kind kind = ColumnFilter::Kind::text;
    bool locked = false;  // cannot be hidden
    bool operator==(ColumnDef const&) const = default;
};

// The ten built-in ids, in the order the preferences know them.
std::vector<std::string> const& columnIds();
std::vector<std::string> const& hiddenByDefaultColumns();
std::vector<std::string> const& lockedColumns();
std::string customFieldColumnId(std::string_view fieldId);
std::optional<std::string> customFieldIdOfColumn(std::string_view columnId);

// The columns of a model in table order: the ones always shown, Resource
// names when the plan has resources, Constraint, Epic when asked for, then
// one per custom field.
std::vector<ColumnDef> columnsFor(ChartModel const& model, bool withEpic);
// The filter a column offers.
ColumnFilter::Kind columnKind(ChartModel const& model, std::string_view columnId);

// Columns in a stored order: those named first, in that order, the others
// after in their own order.
std::vector<ColumnDef> orderColumns(std::vector<ColumnDef> const& columns, std::vector<std::string> const& order);
// Ordered, hidden ones left out, each with its stored width (else its own).
std::vector<ColumnDef> shownColumns(std::vector<ColumnDef> const& columns,
    std::map<std::string, double, std::less<>> const& widths, std::vector<std::string> const& hidden,
    std::vector<std::string> const& order);
// The list with `id` swapped with its neighbour at `delta` (-1 or +1).
std::vector<std::string> moveColumn(std::vector<std::string> const& ids, std::string_view id, int delta);
// The table pane's width: the chart keeps 280 px unless the table would fall
// below 240 px; unchanged when the room is unknown.
double paneWidthFor(double width, std::optional<double> available);

// Preferences.
std::vector<std::string> parseColumnList(
    std::string_view stored, std::vector<std::string> const& known, std::vector<std::string> const& excluded);
std::vector<std::string> toggleColumn(
    std::vector<std::string> const& list, std::string_view id, std::vector<std::string> const& locked);
using ColumnWidths = std::map<std::string, double, std::less<>>;
ColumnWidths parseColumnWidths(std::string_view stored, std::vector<std::string> const& known);
// The same rule over the component's list of {id, width} (JSON).
ColumnWidths columnWidthsFromKit(std::string_view columnsJson);
bool sameColumnWidths(ColumnWidths const& a, ColumnWidths const& b);
std::vector<std::string> readHiddenColumns(
    std::optional<std::string_view> hiddenText, std::optional<std::string_view> seenText);
std::optional<double> parsePaneWidth(std::string_view stored);
std::vector<std::string> parseColumnOrder(std::string_view stored, std::vector<std::string> const& ids);

// How dates read in the user's locale, for the texts a filter matches (the
// Constraint column): short month names and the order of a date label.
struct LocaleDates {
    std::vector<std::string> shortMonths;  // 12 names; empty for US English
    std::string labelPattern = "{month} {day}, {year}";
    std::string write(CoreText const& text) const;
    bool operator==(LocaleDates const&) const = default;
};

// The value of a task's row in a column, for filtering and for sorting (the
// Constraint column sorts by type and date). Empty texts are blanks.
struct CellContext {
    ChartModel const* model = nullptr;
    double minutesPerDay = 480;
    LocaleDates const* dates = nullptr;  // null: US English
    std::map<std::string, std::string, std::less<>> const* epicNames = nullptr;  // uid -> epic
};
CellValue cellValue(ChartTask const& task, std::string_view columnId, CellContext const& context);
CellValue cellSortValue(ChartTask const& task, std::string_view columnId, CellContext const& context);

}  // namespace vx
