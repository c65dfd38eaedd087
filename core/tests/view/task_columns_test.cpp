// The task table's columns and the preferences that keep the user's layout:
// stored texts are cleaned, never refused; and the values a column sorts
// and filters by.

#include "support/view_test_support.h"
#include "view/task_columns.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::datedTask;

// Reduces the definitions to their ids in order, so one comparison checks both which columns there
// are and how they follow each other.
std::vector<std::string> idsOf(std::vector<ColumnDef> const& columns)
{
    std::vector<std::string> out;
    for (ColumnDef const& c : columns) out.push_back(c.id);
    return out;
}

TEST(TaskColumns, ColumnsOfAPlanWithAndWithoutResources)
{
    // The plan is a copy that this test may change: the custom field goes in before the first
    // model is built and the resource before the second, because each model is built from the plan
    // as it stands at that moment.
    Project p = *test::viewPlan({datedTask("1", "A", 1, "2025-03-03", "2025-03-07")});
    ExtendedAttribute field;
    field.fieldId = "188743731";
    field.name = "Phase";
    field.fieldType = FieldType::NUMBER;
    p.extendedAttributes = List<ExtendedAttribute>({field});
    ChartModelRef const bare = buildChartModel(p);
    // Without resources there is neither a resourceNames nor an epicName column. A custom field
    // comes after the built-in columns, and its id is "cf:" followed by the field id.
    EXPECT_EQ(idsOf(columnsFor(*bare, false)),
        (std::vector<std::string> {
            "rowNumber", "text", "dur", "startLabel", "endLabel", "preds", "pct", "constraint", "cf:188743731"}));
    // The kind comes from the field's type for a custom column, and an id that names no column is
    // treated as text.
    EXPECT_EQ(columnKind(*bare, "cf:188743731"), ColumnFilter::Kind::number);
    EXPECT_EQ(columnKind(*bare, "startLabel"), ColumnFilter::Kind::date);
    EXPECT_EQ(columnKind(*bare, "nope"), ColumnFilter::Kind::text);

    ProjectResource crew;
    crew.uid = "1";
    crew.name = "Crew";
    p.resources = List<ProjectResource>({crew});
    // With a resource and the flag set, resourceNames appears after pct and epicName after
    // constraint. The custom field stays last, now at index 10.
    std::vector<ColumnDef> const withResources = columnsFor(*buildChartModel(p), true);
    EXPECT_EQ(idsOf(withResources),
        (std::vector<std::string> {"rowNumber", "text", "dur", "startLabel", "endLabel", "preds", "pct",
            "resourceNames", "constraint", "epicName", "cf:188743731"}));
    EXPECT_EQ(
        withResources[1], (ColumnDef {"text", "Task name", 260, ColumnAlign::left, ColumnFilter::Kind::text, true}));
    EXPECT_EQ(withResources[10].header, "Phase");
    // The way back from column id to field id removes the "cf:" prefix; a built-in column has no
    // field id.
    EXPECT_EQ(customFieldIdOfColumn("cf:188743731"), "188743731");
    EXPECT_EQ(customFieldIdOfColumn("text"), std::nullopt);
}

TEST(TaskColumns, NoPreferencesStored)
{
    // With nothing stored, Constraint is the one column that starts hidden.
    EXPECT_EQ(readHiddenColumns(std::nullopt, std::nullopt), (std::vector<std::string> {"constraint"}));
    EXPECT_TRUE(parseColumnWidths("", columnIds()).empty());
    EXPECT_TRUE(parseColumnOrder("", columnIds()).empty());
    EXPECT_EQ(parsePaneWidth(""), std::nullopt);
}

TEST(TaskColumns, StoredPreferencesAreCleaned)
{
    // "text" can never be hidden, unknown ids are dropped.
    EXPECT_EQ(readHiddenColumns(R"(["text","nope","pct","pct"])", std::nullopt),
        (std::vector<std::string> {"pct", "constraint"}));
    // Once the hidden list was written while Constraint showed, it stays shown.
    EXPECT_EQ(readHiddenColumns("[]", R"(["rowNumber","constraint"])"), (std::vector<std::string> {}));
    // Texts that cannot be read count as not stored, so the default hidden column returns.
    EXPECT_EQ(readHiddenColumns("not json", "{}"), (std::vector<std::string> {"constraint"}));

    // Only text survives: 150.6 is rounded to 151, 20 is too narrow, 1000 too wide, "90" is a
    // string instead of a number, and zz is no column.
    EXPECT_EQ(parseColumnWidths(R"({"text":150.6,"dur":20,"pct":1000,"preds":"90","zz":100})", columnIds()),
        (ColumnWidths {{"text", 151}}));
    EXPECT_EQ(parseColumnWidths("[1,2]", columnIds()), ColumnWidths {});
    // The same cleaning applies to a list of id and width objects: a numeric id, a bare 7 and the
    // width 950 are passed over, and the rest is still read.
    EXPECT_EQ(columnWidthsFromKit(R"([{"id":"text","width":300},{"id":5,"width":80},7,{"id":"dur","width":950}])"),
        (ColumnWidths {{"text", 300}}));
    EXPECT_TRUE(sameColumnWidths({{"a", 1}}, {{"a", 1}}));
    EXPECT_FALSE(sameColumnWidths({{"a", 1}}, {{"a", 1}, {"b", 2}}));

    // A repeated id keeps its first place, and cf:1 goes because it is not among the ids passed
    // in.
    EXPECT_EQ(
        parseColumnOrder(R"(["pct","text","pct","cf:1"])", columnIds()), (std::vector<std::string> {"pct", "text"}));
    EXPECT_EQ(parseColumnList(R"({"a":1})", columnIds(), {}), (std::vector<std::string> {}));

    struct Pane {
        char const* stored;
        std::optional<double> width;
    };
    // A width is taken when it is a number and wide enough: 200 is refused, 640.4 is rounded to
    // 640, and a word or an empty text gives no width.
    for (Pane const& c : {Pane {"200", std::nullopt}, Pane {"800", 800}, Pane {"640.4", 640},
             Pane {"wide", std::nullopt}, Pane {"", std::nullopt}})
        EXPECT_EQ(parsePaneWidth(c.stored), c.width) << c.stored;
}

TEST(TaskColumns, PaneWidthLeavesTheChartItsRoom)
{
    // The pane gives way until the chart has 280: 900 - 280 = 620. In a space of 400 that would
    // leave 120, so the lower bound of 240 holds instead. An unknown or zero space leaves the wish
    // as it is.
    EXPECT_EQ(paneWidthFor(800, 900), 620);
    EXPECT_EQ(paneWidthFor(800, 400), 240);
    EXPECT_EQ(paneWidthFor(500, 2000), 500);
    EXPECT_EQ(paneWidthFor(800, std::nullopt), 800);
    EXPECT_EQ(paneWidthFor(800, 0), 800);
}

TEST(TaskColumns, OrderMoveToggleAndShow)
{
    std::vector<std::string> const ids {"rowNumber", "text", "dur"};
    // A move past the edge and a move of an unknown id both return the list unchanged.
    EXPECT_EQ(moveColumn(ids, "rowNumber", -1), ids);
    EXPECT_EQ(moveColumn(ids, "text", 1), (std::vector<std::string> {"rowNumber", "dur", "text"}));
    EXPECT_EQ(moveColumn(ids, "nope", 1), ids);
    // Toggling adds a missing id at the end and removes one that is there. A stored list that
    // holds "text" can be freed of it this way.
    EXPECT_EQ(toggleColumn({"pct"}, "dur", lockedColumns()), (std::vector<std::string> {"pct", "dur"}));
    EXPECT_EQ(toggleColumn({"pct", "dur"}, "pct", lockedColumns()), (std::vector<std::string> {"dur"}));
    EXPECT_EQ(toggleColumn({"text"}, "text", lockedColumns()), (std::vector<std::string> {}));

    ChartModelRef const m = buildChartModel(*test::viewPlan({}));
    // The arguments are the columns, widths, hidden ids and order. Ordered ids come first, the
    // others follow in their usual order, and the two hidden ones drop out: eight columns become
    // six.
    std::vector<ColumnDef> const shown =
        shownColumns(columnsFor(*m, false), {{"dur", 90}}, {"constraint", "preds"}, {"pct", "dur"});
    EXPECT_EQ(idsOf(shown), (std::vector<std::string> {"pct", "dur", "rowNumber", "text", "startLabel", "endLabel"}));
    EXPECT_EQ(shown[1].width, 90);
    EXPECT_EQ(shown[0].width, 84);
}

TEST(TaskColumns, CellValuesForFiltersAndSorting)
{
    std::vector<ProjectTask> tasks;
    // Codes and dates are paired by index, and an empty text means that the task has none. Start
    // and finish are the same for every task, so only the constraint can decide the order.
    char const* const codes[] = {"FNLT", "MSO", "", "ALAP", "SNET", "MFO", "FNET", "SNLT", "MSO"};
    char const* const dates[] = {
        "2025-03-05", "2025-03-09", "", "", "2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04", "2025-03-01"};
    for (int i = 0; i < 9; ++i) {
        auto t = datedTask(std::to_string(i + 1), "Task " + std::to_string(i + 1), 1, "2025-03-03", "2025-03-07");
        if (*codes[i]) t.constraintType = *constraintFromCode(codes[i]);
        if (*dates[i]) t.constraintDate = std::string(dates[i]) + "T08:00:00";
        tasks.push_back(t);
    }
    ChartModelRef const m = buildChartModel(*test::viewPlan(tasks));
    CellContext const context {m.get(), 480, nullptr, nullptr};
    std::vector<std::pair<std::string, std::string>> keyed;
    for (ChartTask const& t : m->tasks) {
        CellValue const v = cellSortValue(t, "constraint", context);
        // A blank cell gets the key "~", which in ASCII comes after letters and digits, so the
        // task without a constraint ends up last.
        keyed.emplace_back(v.kind == CellValue::Kind::blank ? "~" : v.text, t.uid.str());
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> order;
    for (auto const& [key, uid] : keyed) order.push_back(uid);
    // ALAP, MSO (by date), MFO, SNET, SNLT, FNET, FNLT, then no constraint.
    EXPECT_EQ(order, (std::vector<std::string> {"4", "9", "2", "6", "5", "8", "7", "1", "3"}));

    // Despite its name this is the second row: uid 2, MSO on March 9, hence the row number 2
    // below.
    ChartTask const& first = m->tasks[1];
    EXPECT_EQ(cellValue(first, "constraint", context).text, "Must start on: Mar 9, 2025");
    LocaleDates german;
    // Only the date follows the locale: index 2 of the months gives "März" for March, and the
    // pattern puts the day first. The words before the date stay the same.
    german.shortMonths = {
        "Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};
    german.labelPattern = "{day}. {month} {year}";
    CellContext const inGerman {m.get(), 480, &german, nullptr};
    EXPECT_EQ(cellValue(first, "constraint", inGerman).text, "Must start on: 9. März 2025");
    EXPECT_EQ(cellValue(first, "rowNumber", context).number, 2);
    EXPECT_EQ(cellValue(first, "dur", context).number, 5);
    // The value behind a start cell is the ISO date, not the label, so comparing the texts also
    // compares the dates.
    EXPECT_EQ(cellValue(first, "startLabel", context).text, "2025-03-03");
    EXPECT_EQ(cellValue(first, "preds", context).kind, CellValue::Kind::blank);
    EXPECT_EQ(cellValue(first, "epicName", context).kind, CellValue::Kind::blank);

    ColumnFilter atLeastTwo;
    atLeastTwo.kind = ColumnFilter::Kind::number;
    // The lower bound is inclusive: row 2 passes with exactly 2, row 1 does not.
    atLeastTwo.min = 2;
    EXPECT_TRUE(matchesColumnFilter(cellValue(first, "rowNumber", context), atLeastTwo));
    EXPECT_FALSE(matchesColumnFilter(cellValue(m->tasks[0], "rowNumber", context), atLeastTwo));
}

}  // namespace
}  // namespace vx
