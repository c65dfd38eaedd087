/*
 * Searches, filters and sorts a table that is also an outline. Search and column filters mark the
 * matching rows and let keepWithAncestors add the rows above them; sorting groups rows by parent,
 * orders each group and walks the groups depth first. The overloads that take ids first turn
 * parents into positions and then call the ones that take OutlineRows, where the work is done.
 * Rows and ids are held as string views throughout, so the caller's text must outlive the call and
 * any outline built from it.
 */
#include "view/task_query.h"

#include "base/ascii.h"
#include "base/lenient_number.h"
#include "base/unicode_text.h"
#include "base/utf8_text.h"
#include "base/values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace vx {
namespace {

// Matching rows and every ancestor among the rows, in row order. A walk stops
// at a row already kept: its ancestors were kept with it, and a parent chain
// that loops ends there too.
QueryResult keepWithAncestors(std::vector<std::int64_t> const& parents, std::vector<char> const& matched)
{
    QueryResult result;
    std::vector<char> kept(matched.size(), 0);
    for (std::size_t i = 0; i < matched.size(); ++i) {
        if (!matched[i]) continue;
        // Counted before the walk, so a match that an earlier match already kept as its ancestor
        // still counts.
        ++result.matchCount;
        // With parents -1, 0, 1, 0 and only row 2 matching, the walk marks 2, 1 and 0; row 3 stays
        // out.
        for (std::int64_t row = static_cast<std::int64_t>(i); row >= 0 && !kept[static_cast<std::size_t>(row)];
             row = parents[static_cast<std::size_t>(row)])
            kept[static_cast<std::size_t>(row)] = 1;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i]) result.rows.push_back(i);
    }
    return result;
}

// The keys are views of the ids in the rows, so the map must not outlive their text. For a
// repeated id the first row wins, as emplace leaves an existing entry alone.
std::unordered_map<std::string_view, std::size_t> positionsOf(std::vector<QueryRow> const& rows)
{
    std::unordered_map<std::string_view, std::size_t> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) out.emplace(rows[i].id, i);
    return out;
}

// For search and filters: each row's nearest ancestor among the rows, the
// walk through parentOf passing ids that are not rows and ending at an id it
// has seen.
OutlineRows nearestRowAncestors(std::vector<QueryRow> const& rows, ParentOf const& parentOf)
{
    OutlineRows outline {rows, std::vector<std::int64_t>(rows.size(), -1)};
    auto const positions = positionsOf(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Seeding the set with the row's own id keeps a looping chain from making a row its own
        // parent; such a row stays at -1 unless another row is met first.
        std::unordered_set<std::string_view> seen {rows[i].id};
        for (std::optional<std::string_view> id = parentOf(rows[i].id); id && seen.insert(*id).second;
             id = parentOf(*id)) {
            auto const it = positions.find(*id);
            if (it != positions.end()) {
                // If c lies under b and b under a, but b is not among the rows, c gets the
                // position of a.
                outline.parents[i] = static_cast<std::int64_t>(it->second);
                break;
            }
        }
    }
    return outline;
}

// The returned function refers to both arguments and copies neither, so it may be used only while
// they live. The callers here pass it straight into a call that ends before they do.
CellAt cellsById(std::vector<QueryRow> const& rows, ValueOf const& valueOf)
{
    return [&rows, &valueOf](std::size_t row, std::string_view key) { return valueOf(rows[row].id, key); };
}

QueryResult allRows(std::size_t count)
{
    QueryResult result;
    result.rows.resize(count);
    for (std::size_t i = 0; i < count; ++i) result.rows[i] = i;
    result.matchCount = count;
    return result;
}

// An empty text counts as blank, but one made of spaces does not.
bool isBlank(CellValue const& v)
{
    return v.kind == CellValue::Kind::blank || (v.kind == CellValue::Kind::text && v.text.empty());
}

// A cell prepared for sorting: its collation key lives in a shared pool and
// is made only for cells that compare as text.
struct SortCell {
    bool blank = true;
    bool isNumber = false;
    double number = 0;
    // An offset, not a pointer, because the pool may move in memory as later keys are appended.
    std::size_t keyOffset = 0;
    std::size_t keySize = 0;
};

// Holds one column's cells in a form that is quick to compare. The order of calls is clear, one
// add per row in row order, finish, then compare, whose arguments are the places at which the
// cells were added.
class SortCells {
public:
    void clear()
    {
        // Clearing the vectors leaves their capacity, which is what makes reuse between sorts
        // cheaper.
        cells_.clear();
        pool_.clear();
        numbers_.clear();
        anyText_ = false;
    }

    void add(CellValue const& v)
    {
        SortCell cell;
        cell.blank = isBlank(v);
        cell.isNumber = v.kind == CellValue::Kind::number;
        cell.number = v.number;
        if (!cell.blank && cell.isNumber) {
            // The size before the push is the index this cell is about to get.
            numbers_.push_back(cells_.size());
        } else if (!cell.blank) {
            anyText_ = true;
            keyOf(cell, v.text);
        }
        cells_.push_back(cell);
    }

    // A number meets a text only as text: numbers get keys only when the
    // column holds any text at all.
    void finish()
    {
        // In a column of numbers and blanks no comparison reads a key, so none is made.
        if (!anyText_) return;
        for (std::size_t row : numbers_) keyOf(cells_[row], shortestNumberText(cells_[row].number));
    }

    int compare(std::size_t a, std::size_t b, SortOrder order) const
    {
        SortCell const& x = cells_[a];
        SortCell const& y = cells_[b];
        // Decided before the sort order is applied, so a descending sort does not bring blank
        // cells to the top.
        if (x.blank || y.blank) return x.blank == y.blank ? 0 : (x.blank ? 1 : -1);
        int result = 0;
        if (x.isNumber && y.isNumber) {
            // A NaN compares equal to everything, as a NaN difference does.
            result = x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
        } else {
            result = compareCollationKeys(pool_.data() + x.keyOffset, x.keySize, pool_.data() + y.keyOffset, y.keySize);
        }
        return order == SortOrder::desc ? -result : result;
    }

private:
    // Only the pool grows here, so the reference finish passes into cells_ stays valid.
    void keyOf(SortCell& cell, std::string_view text)
    {
        cell.keyOffset = pool_.size();
        appendCollationKey(text, pool_);
        cell.keySize = pool_.size() - cell.keyOffset;
    }

    std::vector<SortCell> cells_;
    std::vector<std::uint32_t> pool_;
    std::vector<std::size_t> numbers_;
    bool anyText_ = false;
};

// Working memory of sortTaskTree, kept between sorts: a 100k-row sort would
// otherwise touch megabytes of fresh pages on every click of a header.
struct SortScratch {
    SortCells cells;
    std::vector<std::size_t> group;
    std::vector<std::size_t> groupStart;
    std::vector<std::size_t> members;
    std::vector<std::size_t> fill;
    std::vector<char> reached;
    std::vector<std::pair<std::size_t, std::size_t>> stack;
};

// Both bounds are included and a missing one is open: with min 5 and no max, 5 passes and 4.9 does
// not. NaN and the infinities fail whatever the bounds.
bool numberWithin(std::optional<double> const& value, ColumnFilter const& filter)
{
    if (!value || !std::isfinite(*value)) return false;
    return (!filter.min || *value >= *filter.min) && (!filter.max || *value <= *filter.max);
}

// An active filter with its text lower-cased once for all rows.
class PreparedFilter {
public:
    // Keeps a reference to the filter, which must outlive this object. It expects an active
    // filter: an empty needle would be found in any text.
    explicit PreparedFilter(ColumnFilter const& filter)
        : filter_(filter)
    {
        if (filter.kind == ColumnFilter::Kind::text) needle_ = lowerCaseText(trimWhiteSpace(filter.contains));
    }

    bool matches(CellValue const& value) const
    {
        switch (filter_.kind) {
        case ColumnFilter::Kind::text: {
            if (value.kind == CellValue::Kind::blank) return false;
            // A number is searched as text, so typed digits can match part of it.
            std::string const text =
                value.kind == CellValue::Kind::number ? shortestNumberText(value.number) : value.text;
            return lowerCaseText(text).find(needle_) != std::string::npos;
        }
        case ColumnFilter::Kind::number:
            if (value.kind == CellValue::Kind::number) return numberWithin(value.number, filter_);
            // Text of nothing but white space is refused before parsing, so it cannot be taken for
            // a number.
            if (value.kind == CellValue::Kind::text && !trimWhiteSpace(value.text).empty())
                return numberWithin(readScriptNumber(value.text), filter_);
            return false;
        case ColumnFilter::Kind::date: {
            // A day needs ten characters. Anything after them, such as a time, is cut off on both
            // sides of the comparison, so a cell on the last day still passes.
            if (value.kind != CellValue::Kind::text || value.text.size() < 10) return false;
            std::string_view const day = std::string_view(value.text).substr(0, 10);
            if (!filter_.from.empty() && day < std::string_view(filter_.from).substr(0, 10)) return false;
            return filter_.to.empty() || day <= std::string_view(filter_.to).substr(0, 10);
        }
        }
        return false;
    }

private:
    ColumnFilter const& filter_;
    std::string needle_;
};

}  // namespace

QueryResult findTasks(std::vector<QueryRow> const& rows, std::string_view query, ParentOf const& parentOf)
{
    // Tested here as well as in the other overload, so that a blank query does not pay for the
    // ancestor lookups.
    if (trimWhiteSpace(query).empty()) return allRows(rows.size());
    return findTasks(nearestRowAncestors(rows, parentOf), query);
}

QueryResult findTasks(OutlineRows const& outline, std::string_view query)
{
    std::string const needle = lowerCaseText(trimWhiteSpace(query));
    if (needle.empty()) return allRows(outline.rows.size());
    std::vector<char> matched(outline.rows.size(), 0);
    for (std::size_t i = 0; i < outline.rows.size(); ++i)
        matched[i] = lowerCaseText(outline.rows[i].title).find(needle) != std::string::npos;
    return keepWithAncestors(outline.parents, matched);
}

// One row is pushed per task in model order, which is why parentRow can serve as a position
// unchanged. The rows view the tasks' text, so the outline is good only while that text stays in
// place.
OutlineRows outlineRowsOf(ChartModel const& model)
{
    OutlineRows outline;
    outline.rows.reserve(model.tasks.size());
    outline.parents.reserve(model.tasks.size());
    for (auto const& task : model.tasks) {
        outline.rows.push_back({task.uid.view(), task.title.view()});
        outline.parents.push_back(task.parentRow);
    }
    return outline;
}

// Repeated clicks on one column go from ascending to descending to unsorted; a different column
// starts again at ascending.
std::optional<SortState> nextSortState(std::optional<SortState> const& state, std::string_view columnKey)
{
    if (!state || state->key != columnKey) return SortState {std::string(columnKey), SortOrder::asc};
    if (state->order == SortOrder::asc) return SortState {std::string(columnKey), SortOrder::desc};
    return std::nullopt;
}

// Runs the two values through the same steps as a whole column, so a single comparison agrees with
// sortTaskTree.
int compareCellValues(CellValue const& a, CellValue const& b, SortOrder order)
{
    SortCells cells;
    cells.add(a);
    cells.add(b);
    cells.finish();
    return cells.compare(0, 1, order);
}

std::vector<std::size_t> sortTaskTree(std::vector<QueryRow> const& rows, std::optional<SortState> const& sort,
    ParentOf const& parentOf, ValueOf const& valueOf)
{
    if (!sort || rows.size() < 2) return allRows(rows.size()).rows;
    // A row's group is its own parent when that is another of the rows.
    OutlineRows outline {rows, std::vector<std::int64_t>(rows.size(), -1)};
    auto const positions = positionsOf(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only the direct parent is looked up, unlike in nearestRowAncestors: a row whose parent
        // is not among the rows joins the top group even if a grandparent is.
        std::optional<std::string_view> const parent = parentOf(rows[i].id);
        if (!parent) continue;
        auto const it = positions.find(*parent);
        if (it != positions.end()) outline.parents[i] = static_cast<std::int64_t>(it->second);
    }
    return sortTaskTree(outline, sort, cellsById(rows, valueOf));
}

// The result holds each row position once. Parents must be negative or below the number of rows,
// since they index the group tables.
std::vector<std::size_t> sortTaskTree(
    OutlineRows const& outline, std::optional<SortState> const& sort, CellAt const& cellAt)
{
    std::size_t const n = outline.rows.size();
    if (!sort || n < 2) return allRows(n).rows;

    // One scratch per thread, so sorts on different threads do not share it. As it is in use while
    // cellAt runs, cellAt must not start another sort on the same thread.
    thread_local SortScratch scratch;
    SortScratch& w = scratch;

    // Each row's group: its parent's position, or the top group (n).
    w.group.assign(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t const parent = outline.parents[i];
        // A row named as its own parent stays in the top group; otherwise the walk from the top
        // would not reach it.
        if (parent >= 0 && static_cast<std::size_t>(parent) != i) w.group[i] = static_cast<std::size_t>(parent);
    }

    w.cells.clear();
    for (std::size_t i = 0; i < n; ++i) w.cells.add(cellAt(i, sort->key));
    w.cells.finish();

    // Members of each group, contiguous: groups start at groupStart[g].
    w.groupStart.assign(n + 2, 0);
    // Counts go one slot up so that the running sum turns them into starts. For three rows with
    // row 0 at the top and 1 and 2 under it, the groups are 3, 0, 0, the counts 0, 2, 0, 0, 1 and
    // the starts 0, 2, 2, 2, 3.
    for (std::size_t g : w.group) ++w.groupStart[g + 1];
    for (std::size_t g = 0; g <= n; ++g) w.groupStart[g + 1] += w.groupStart[g];
    w.members.resize(n);
    // A second copy of the starts to advance while placing rows, as groupStart is still needed for
    // the sort and the walk.
    w.fill.assign(w.groupStart.begin(), w.groupStart.end() - 1);
    // Rows enter their group in ascending order, and the stable sort then leaves equal cells in
    // that order. In the example above members becomes 1, 2, 0.
    for (std::size_t i = 0; i < n; ++i) w.members[w.fill[w.group[i]]++] = i;
    for (std::size_t g = 0; g <= n; ++g) {
        std::stable_sort(w.members.begin() + static_cast<std::ptrdiff_t>(w.groupStart[g]),
            w.members.begin() + static_cast<std::ptrdiff_t>(w.groupStart[g + 1]),
            [&](std::size_t a, std::size_t b) { return w.cells.compare(a, b, sort->order) < 0; });
    }

    // Depth first from the top group, without recursion: outlines can be deep.
    std::vector<std::size_t> out;
    out.reserve(n);
    w.reached.assign(n, 0);
    w.stack.clear();
    w.stack.emplace_back(n, w.groupStart[n]);
    while (!w.stack.empty()) {
        // Both names refer to the entry on the stack, so advancing next records how far this group
        // has got.
        auto& [g, next] = w.stack.back();
        if (next == w.groupStart[g + 1]) {
            w.stack.pop_back();
            continue;
        }
        std::size_t const row = w.members[next++];
        out.push_back(row);
        w.reached[row] = 1;
        // The push may move the stack, so g and next must not be used after it. A row without
        // children pushes an empty group, which the next turn pops.
        w.stack.emplace_back(row, w.groupStart[row]);
    }
    // Rows whose parents form a loop hang under no top row and are not reached; adding them in row
    // order keeps them in the table.
    for (std::size_t i = 0; i < n; ++i) {
        if (!w.reached[i]) out.push_back(i);
    }
    return out;
}

bool isColumnFilterActive(ColumnFilter const& filter)
{
    switch (filter.kind) {
    case ColumnFilter::Kind::text: return !trimWhiteSpace(filter.contains).empty();
    case ColumnFilter::Kind::number: return filter.min.has_value() || filter.max.has_value();
    case ColumnFilter::Kind::date: return !filter.from.empty() || !filter.to.empty();
    }
    return false;
}

std::vector<std::string> activeFilterColumns(ColumnFilters const& filters)
{
    std::vector<std::string> out;
    for (auto const& [column, filter] : filters) {
        // Names come out in key order, because the filters are a sorted map.
        if (isColumnFilterActive(filter)) out.push_back(column);
    }
    return out;
}

bool matchesColumnFilter(CellValue const& value, ColumnFilter const& filter)
{
    // An inactive filter passes any value, blanks included; an active one rejects blanks.
    return !isColumnFilterActive(filter) || PreparedFilter(filter).matches(value);
}

QueryResult applyColumnFilters(
    std::vector<QueryRow> const& rows, ColumnFilters const& filters, ParentOf const& parentOf, ValueOf const& valueOf)
{
    if (activeFilterColumns(filters).empty()) return allRows(rows.size());
    return applyColumnFilters(nearestRowAncestors(rows, parentOf), filters, cellsById(rows, valueOf));
}

QueryResult applyColumnFilters(OutlineRows const& outline, ColumnFilters const& filters, CellAt const& cellAt)
{
    // The names view the map's keys and the prepared filters refer to its values, so the map must
    // stay unchanged while this list is in use.
    std::vector<std::pair<std::string_view, PreparedFilter>> active;
    for (auto const& [column, filter] : filters) {
        if (isColumnFilterActive(filter)) active.emplace_back(column, PreparedFilter(filter));
    }
    if (active.empty()) return allRows(outline.rows.size());
    std::vector<char> matched(outline.rows.size(), 0);
    for (std::size_t i = 0; i < outline.rows.size(); ++i) {
        bool pass = true;
        // A row must pass all active filters. The first failure ends the loop, so cells of later
        // columns are not fetched.
        for (auto const& [column, filter] : active) {
            if (!filter.matches(cellAt(i, column))) {
                pass = false;
                break;
            }
        }
        matched[i] = pass;
    }
    return keepWithAncestors(outline.parents, matched);
}

}  // namespace vx
