#pragma once
// Search, sort and per-column filters of the task table. The table stays an
// outline throughout: a row that matches keeps its ancestors visible, and a
// sort reorders rows only among their siblings.
//
// The functions take any rows with an id and a title; the caller passes how
// to find a row's parent and a cell's value. Results are positions in the
// given rows, in the order the table shows them.

#include "view/chart_model.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct QueryRow {
    std::string_view id;
    std::string_view title;
};

// A cell as the table holds it: nothing, a number or a text.
struct CellValue {
    enum class Kind { blank, number, text };
    Kind kind = Kind::blank;
    double number = 0;
    std::string text;

    static CellValue blank() { return {}; }
    static CellValue of(double value) { return {Kind::number, value, {}}; }
    static CellValue of(std::string value) { return {Kind::text, 0, std::move(value)}; }
};

// The parent id of a row id, or nothing at the top.
using ParentOf = std::function<std::optional<std::string_view>(std::string_view id)>;
// The value of a row's cell in a column.
using ValueOf = std::function<CellValue(std::string_view id, std::string_view columnKey)>;

enum class SortOrder { asc, desc };

struct SortState {
    std::string key;
    SortOrder order = SortOrder::asc;
    bool operator==(SortState const&) const = default;
};

struct QueryResult {
    std::vector<std::size_t> rows;  // positions in the given rows, in order
    std::size_t matchCount = 0;  // rows that matched themselves
};

struct ColumnFilter {
    enum class Kind { text, number, date };
    Kind kind = Kind::text;
    std::string contains;  // text
    std::optional<double> min;  // number
    std::optional<double> max;  // number
    std::string from;  // date, empty for open
    std::string to;  // date, empty for open
    bool operator==(ColumnFilter const&) const = default;
};

using ColumnFilters = std::map<std::string, ColumnFilter, std::less<>>;

QueryResult findTasks(std::vector<QueryRow> const& rows, std::string_view query, ParentOf const& parentOf);

// The same functions over rows whose parents are already positions, as the
// chart model gives them: no lookups by id, which a 100k-row table cannot
// afford on every keystroke.
struct OutlineRows {
    std::vector<QueryRow> rows;
    std::vector<std::int64_t> parents;  // position of each row's parent, or -1
};
// The value of the cell at a row position in a column.
using CellAt = std::function<CellValue(std::size_t row, std::string_view columnKey)>;

// The chart model's rows in row order, with their parents.
OutlineRows outlineRowsOf(ChartModel const& model);

QueryResult findTasks(OutlineRows const& outline, std::string_view query);
std::vector<std::size_t> sortTaskTree(
    OutlineRows const& outline, std::optional<SortState> const& sort, CellAt const& cellAt);
QueryResult applyColumnFilters(OutlineRows const& outline, ColumnFilters const& filters, CellAt const& cellAt);

std::optional<SortState> nextSortState(std::optional<SortState> const& state, std::string_view columnKey);

// Blank cells last in either order; numbers by value; anything else as text
// by the table's collation (case and accents ignored, numbers in text by
// value).
int compareCellValues(CellValue const& a, CellValue const& b, SortOrder order);

std::vector<std::size_t> sortTaskTree(std::vector<QueryRow> const& rows, std::optional<SortState> const& sort,
    ParentOf const& parentOf, ValueOf const& valueOf);

bool isColumnFilterActive(ColumnFilter const& filter);
std::vector<std::string> activeFilterColumns(ColumnFilters const& filters);
bool matchesColumnFilter(CellValue const& value, ColumnFilter const& filter);
QueryResult applyColumnFilters(
    std::vector<QueryRow> const& rows, ColumnFilters const& filters, ParentOf const& parentOf, ValueOf const& valueOf);

}  // namespace vx
