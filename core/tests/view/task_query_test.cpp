// Search, sort and column filters of the task table, always as an outline.

#include "view/task_query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using vx::CellValue;
using vx::ColumnFilter;
using vx::SortOrder;
using vx::SortState;

// A small outline: rows with a parent id and a few cells per column.
struct Outline {
    // A column missing from the cells reads as blank, so a test lists just the cells it needs.
    struct Row {
        std::string id;
        std::string title;
        std::string parent;
        std::map<std::string, CellValue> cells;
    };
    // The order here is the order of the table before sorting, and positions in this vector are
    // what the queries return.
    std::vector<Row> rows;

    std::vector<vx::QueryRow> queryRows() const
    {
        std::vector<vx::QueryRow> out;
        for (auto const& r : rows) out.push_back({r.id, r.title});
        return out;
    }
    vx::ParentOf parentOf() const
    {
        // The function captures this outline and returns views of its strings, so the outline must
        // outlive every use of it. An empty parent and an unknown id both give no parent, which
        // makes the row a top row.
        return [this](std::string_view id) -> std::optional<std::string_view> {
            for (auto const& r : rows)
                if (r.id == id && !r.parent.empty()) return std::string_view(r.parent);
            return std::nullopt;
        };
    }
    vx::ValueOf valueOf() const
    {
        // This also captures the outline by pointer. An unknown row and a missing cell both read
        // as blank, so the queries have to cope with gaps.
        return [this](std::string_view id, std::string_view key) {
            for (auto const& r : rows) {
                if (r.id != id) continue;
                auto const it = r.cells.find(std::string(key));
                return it == r.cells.end() ? CellValue::blank() : it->second;
            }
            return CellValue::blank();
        };
    }
    // Turns result positions back into ids, so that the expected lists below can be read without
    // counting rows.
    std::vector<std::string> ids(std::vector<std::size_t> const& positions) const
    {
        std::vector<std::string> out;
        for (auto p : positions) out.push_back(rows[p].id);
        return out;
    }
};

Outline planOutline()
{
    // Two trees: 1 > 2 > 3 and 4 > 5. Build has an explicitly blank duration and only rows 2 and 3
    // have a start, which the filter test further down relies on.
    return {{
        {"1", "Planning", "", {{"duration", CellValue::of(10.0)}}},
        {"2", "Research", "1",
            {{"duration", CellValue::of(4.0)}, {"start", CellValue::of(std::string("2024-03-04T08:00:00"))}}},
        {"3", "Design review", "2",
            {{"duration", CellValue::of(2.0)}, {"start", CellValue::of(std::string("2024-02-29T08:00:00"))}}},
        {"4", "Build", "", {{"duration", CellValue::blank()}}},
        {"5", "Test", "4", {{"duration", CellValue::of(1.0)}}},
    }};
}

using Ids = std::vector<std::string>;

TEST(FindTasks, KeepsEveryAncestorOfAMatch)
{
    Outline const o = planOutline();
    // Case does not matter: "DES" finds "Design review" alone. Its parent 2 and grandparent 1 are
    // kept as rows but not counted as matches.
    auto const result = vx::findTasks(o.queryRows(), "DES", o.parentOf());
    EXPECT_EQ(o.ids(result.rows), (Ids {"1", "2", "3"}));
    EXPECT_EQ(result.matchCount, 1u);
}

TEST(FindTasks, BlankQueryShowsEveryRow)
{
    Outline const o = planOutline();
    // Spaces and tabs are trimmed first, so this is an empty query, and then every row counts as a
    // match.
    auto const result = vx::findTasks(o.queryRows(), " \t ", o.parentOf());
    EXPECT_EQ(o.ids(result.rows), (Ids {"1", "2", "3", "4", "5"}));
    EXPECT_EQ(result.matchCount, 5u);
}

TEST(FindTasks, ParentChainThatLoopsEnds)
{
    // Alpha and Beta are each other's parent. The climb from the match must stop when it comes
    // back to a row it has already kept, or the search would never end; Gamma stays out.
    Outline const o {{{"a", "Alpha", "b", {}}, {"b", "Beta", "a", {}}, {"c", "Gamma", "", {}}}};
    auto const result = vx::findTasks(o.queryRows(), "alpha", o.parentOf());
    EXPECT_EQ(o.ids(result.rows), (Ids {"a", "b"}));
    EXPECT_EQ(result.matchCount, 1u);
}

TEST(NextSortState, ThreeClicksReturnToNoSort)
{
    // On one column the clicks go from none to ascending, to descending and back to none. A click
    // on another column starts at ascending, whatever the state of the first.
    auto const first = vx::nextSortState(std::nullopt, "name");
    EXPECT_EQ(first, (SortState {"name", SortOrder::asc}));
    auto const second = vx::nextSortState(first, "name");
    EXPECT_EQ(second, (SortState {"name", SortOrder::desc}));
    EXPECT_EQ(vx::nextSortState(second, "name"), std::nullopt);
    EXPECT_EQ(vx::nextSortState(second, "start"), (SortState {"start", SortOrder::asc}));
}

// Only the direction of a comparison is checked, so its result is reduced to -1, 0 or 1 and its
// size does not matter.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(CompareCellValues, BlanksLastInEitherOrder)
{
    struct Case {
        CellValue a;
        CellValue b;
        SortOrder order;
        int expected;
    };
    // Blanks, and empty texts with them, go last in both orders, so the order may reverse only
    // comparisons between two filled cells. Digits inside a text compare as numbers, which puts
    // "Task 2" before "Task 10", and case makes no difference. NaN compares as equal to a number.
    Case const cases[] = {
        {CellValue::blank(), CellValue::of(1.0), SortOrder::asc, 1},
        {CellValue::blank(), CellValue::of(1.0), SortOrder::desc, 1},
        {CellValue::of(std::string("")), CellValue::of(std::string("x")), SortOrder::desc, 1},
        {CellValue::blank(), CellValue::of(std::string("")), SortOrder::asc, 0},
        {CellValue::of(2.0), CellValue::of(10.0), SortOrder::asc, -1},
        {CellValue::of(2.0), CellValue::of(10.0), SortOrder::desc, 1},
        {CellValue::of(std::string("Task 2")), CellValue::of(std::string("Task 10")), SortOrder::asc, -1},
        {CellValue::of(std::string("alpha")), CellValue::of(std::string("Alpha")), SortOrder::asc, 0},
        // A number meets a text as text: "10" after "9".
        {CellValue::of(10.0), CellValue::of(std::string("9")), SortOrder::asc, 1},
        {CellValue::of(std::nan("")), CellValue::of(1.0), SortOrder::asc, 0},
    };
    for (auto const& c : cases) EXPECT_EQ(sign(vx::compareCellValues(c.a, c.b, c.order)), c.expected);
}

TEST(SortTaskTree, SortsSiblingsAndKeepsChildrenUnderTheirParent)
{
    // The top rows are s, A, a and b, with c10 and c2 under s. Alpha and alpha compare as equal,
    // and b has no name cell at all.
    Outline const o {{
        {"s", "Summary", "", {{"name", CellValue::of(std::string("Summary"))}}},
        {"c10", "Task 10", "s", {{"name", CellValue::of(std::string("Task 10"))}}},
        {"c2", "Task 2", "s", {{"name", CellValue::of(std::string("Task 2"))}}},
        {"A", "Alpha", "", {{"name", CellValue::of(std::string("Alpha"))}}},
        {"a", "alpha", "", {{"name", CellValue::of(std::string("alpha"))}}},
        {"b", "", "", {}},
    }};
    auto const asc = vx::sortTaskTree(o.queryRows(), SortState {"name", SortOrder::asc}, o.parentOf(), o.valueOf());
    // Siblings are sorted level by level: Alpha, alpha, Summary, and directly after Summary its
    // children with 2 before 10. The blank row comes last.
    EXPECT_EQ(o.ids(asc), (Ids {"A", "a", "s", "c2", "c10", "b"}));
    auto const desc = vx::sortTaskTree(o.queryRows(), SortState {"name", SortOrder::desc}, o.parentOf(), o.valueOf());
    // This is not the ascending list reversed: A still stands before a because equal rows keep
    // their given order, and the blank row is still last.
    EXPECT_EQ(o.ids(desc), (Ids {"s", "c10", "c2", "A", "a", "b"}));
}

TEST(SortTaskTree, NoSortOrARowTheTopNeverReaches)
{
    Outline const plan = planOutline();
    auto const none = vx::sortTaskTree(plan.queryRows(), std::nullopt, plan.parentOf(), plan.valueOf());
    EXPECT_EQ(plan.ids(none), (Ids {"1", "2", "3", "4", "5"}));

    // x and y are each other's parent: no top row reaches them.
    Outline const loop {{
        {"x", "X", "y", {{"d", CellValue::of(1.0)}}},
        {"t", "T", "", {{"d", CellValue::of(5.0)}}},
        {"y", "Y", "x", {{"d", CellValue::of(0.0)}}},
        {"self", "Self", "self", {{"d", CellValue::of(9.0)}}},
    }};
    auto const sorted =
        vx::sortTaskTree(loop.queryRows(), SortState {"d", SortOrder::asc}, loop.parentOf(), loop.valueOf());
    // A row that is its own parent counts as a top row, so t (5) and self (9) are sorted first.
    // The rows of the loop follow in their given order, x before y, although y has the smaller
    // value; no row may get lost.
    EXPECT_EQ(loop.ids(sorted), (Ids {"t", "self", "x", "y"}));
}

TEST(MatchesColumnFilter, ByKind)
{
    // The fields are kind, text, min, max, from and to. Both bounds are inclusive, so 2 and 5 pass
    // and 5.5 does not.
    ColumnFilter range {ColumnFilter::Kind::number, "", 2.0, 5.0, "", ""};
    ColumnFilter from {ColumnFilter::Kind::date, "", std::nullopt, std::nullopt, "2024-03-01", ""};
    // Only the day of a bound counts. A value at 17:00 on March 1 passes, and so would one after
    // 23:00, while March 2 is out.
    ColumnFilter until {ColumnFilter::Kind::date, "", std::nullopt, std::nullopt, "", "2024-03-01T23:00:00"};
    // The spaces around the search text are trimmed and case is ignored, so this finds "Design
    // review".
    ColumnFilter text {ColumnFilter::Kind::text, " REV ", std::nullopt, std::nullopt, "", ""};
    // A text filter sees a number as its text: 12.5 contains "2.5".
    ColumnFilter digits {ColumnFilter::Kind::text, "2.5", std::nullopt, std::nullopt, "", ""};
    // A filter of nothing but spaces is not active and lets even a blank cell through, which an
    // active filter does not.
    ColumnFilter idle {ColumnFilter::Kind::text, "   ", std::nullopt, std::nullopt, "", ""};
    struct Case {
        CellValue value;
        ColumnFilter const* filter;
        bool expected;
    };
    auto text_ = [](char const* s) { return CellValue::of(std::string(s)); };
    // A number filter also reads texts that are a number as a whole: " 4 " is trimmed, "0x3" and
    // "+.3e1" both give 3, and "3px" is refused. A date filter needs a full date at the start of a
    // text, so "2024-03" and the number 20240301 fail.
    Case const cases[] = {
        {CellValue::of(2.0), &range, true},
        {CellValue::of(5.0), &range, true},
        {CellValue::of(5.5), &range, false},
        {CellValue::blank(), &range, false},
        {text_("3"), &range, true},
        {text_(" 4 "), &range, true},
        {text_("0x3"), &range, true},
        {text_("+.3e1"), &range, true},
        {text_("3px"), &range, false},
        {text_("abc"), &range, false},
        {text_(" "), &range, false},
        {text_("2024-03-01T08:00:00"), &from, true},
        {text_("2024-02-29"), &from, false},
        {text_("2024-03"), &from, false},
        {CellValue::of(20240301.0), &from, false},
        {text_("2024-03-01T17:00:00"), &until, true},
        {text_("2024-03-02"), &until, false},
        {text_("Design review"), &text, true},
        {text_("Design"), &text, false},
        {CellValue::blank(), &text, false},
        {CellValue::of(12.5), &digits, true},
        {CellValue::blank(), &idle, true},
    };
    // The cases have no labels, so a failure gives the index in the list above.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(vx::matchesColumnFilter(cases[i].value, *cases[i].filter), cases[i].expected) << "case " << i;
}

TEST(ApplyColumnFilters, EveryActiveFilterMustPassAndMatchesKeepAncestors)
{
    Outline const o = planOutline();
    vx::ColumnFilters filters;
    // Rows 2, 3 and 5 last at most 4. Of these only row 2 also starts on or after March 1: row 3
    // starts on February 29 and row 5 has no start.
    filters["duration"] = {ColumnFilter::Kind::number, "", std::nullopt, 4.0, "", ""};
    filters["start"] = {ColumnFilter::Kind::date, "", std::nullopt, std::nullopt, "2024-03-01", ""};
    filters["name"] = {ColumnFilter::Kind::text, "  ", std::nullopt, std::nullopt, "", ""};
    // The filter on name holds only spaces, so it is not listed as active and does not narrow the
    // result.
    EXPECT_EQ(vx::activeFilterColumns(filters), (Ids {"duration", "start"}));
    auto const result = vx::applyColumnFilters(o.queryRows(), filters, o.parentOf(), o.valueOf());
    // Row 1 fails both filters and is kept only as the parent of row 2, hence one match.
    EXPECT_EQ(o.ids(result.rows), (Ids {"1", "2"}));
    EXPECT_EQ(result.matchCount, 1u);

    filters.erase("duration");
    filters.erase("start");
    // Only the blank filter is left now, and the result is the whole table with every row counted.
    auto const all = vx::applyColumnFilters(o.queryRows(), filters, o.parentOf(), o.valueOf());
    EXPECT_EQ(all.rows.size(), 5u);
    EXPECT_EQ(all.matchCount, 5u);
}

}  // namespace

namespace vx {
namespace {

TEST(OutlineRowsOf, TheChartModelsRowsQueryAsTheTableShowsThem)
{
    // Planning > Research > Design review; Build > Test.
    std::vector<TaskRef> refs;
    // Levels and titles are paired by index; the parents checked below are worked out from the
    // levels alone.
    int const levels[] = {1, 2, 3, 1, 2};
    char const* const titles[] = {"Planning", "Research", "Design review", "Build", "Test"};
    for (int i = 0; i < 5; ++i) {
        ProjectTask t;
        t.uid = std::to_string(i + 1);
        t.name = titles[i];
        t.outlineLevel = levels[i];
        refs.push_back(makeTask(std::move(t)));
    }
    Project p;
    p.tasks = renumberTasks(TaskList(std::move(refs)));
    ChartModelRef const model = buildChartModel(p);
    OutlineRows const outline = outlineRowsOf(*model);
    // Here parents are positions instead of ids, with -1 for a top row: Design review at position
    // 2 has its parent at 1, Test at 4 has its parent at 3.
    EXPECT_EQ(outline.parents, (std::vector<std::int64_t> {-1, 0, 1, -1, 3}));

    QueryResult const found = findTasks(outline, "des");
    EXPECT_EQ(found.rows, (std::vector<std::size_t> {0, 1, 2}));
    EXPECT_EQ(found.matchCount, 1u);

    // The column key is ignored, so every column shows the title. The function refers to the model
    // above and must not outlive it.
    CellAt const titleAt = [&](std::size_t row, std::string_view) {
        return CellValue::of(model->tasks[row].title.str());
    };
    // Build sorts before Planning, and each takes its subtasks along, so positions 3 and 4 move
    // ahead of 0, 1 and 2.
    EXPECT_EQ(
        sortTaskTree(outline, SortState {"name", SortOrder::asc}, titleAt), (std::vector<std::size_t> {3, 4, 0, 1, 2}));
    ColumnFilters filters;
    filters["name"] = {ColumnFilter::Kind::text, "EST", std::nullopt, std::nullopt, "", ""};
    QueryResult const filtered = applyColumnFilters(outline, filters, titleAt);
    // "EST" is found in Test only, and Build is kept above it.
    EXPECT_EQ(filtered.rows, (std::vector<std::size_t> {3, 4}));
    EXPECT_EQ(filtered.matchCount, 1u);
}

}  // namespace
}  // namespace vx
