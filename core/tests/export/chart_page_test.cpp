// Drawing one page of a layout: the display list.

#include "export/chart_page.h"

#include "support/analyses_support.h"
#include "support/chart_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vx {
namespace {

using testing::chartLink;
using testing::chartRow;
using testing::D;

// Fixes the date that the tests draw as today, so no result depends on the day of the run. The
// default, 5 March 2025, falls within the 3 to 7 March task that several tests use, so a chart
// page drawn with it shows the today line. The foot text takes its date from here too.
ChartOptions optionsFor(char const* today = "2025-03-05")
{
    ChartOptions options;
    options.today = D(today);
    options.title = "Office move";
    return options;
}

// Picks one alternative out of the display list's variants. std::get_if yields null for the other
// kinds, which are skipped. The drawing order is kept, and the tests rely on it when they index
// bars, triangles and lines. The result holds copies, so a loop may run over itemsOf of a
// temporary page even though that page is gone by the first pass.
template <class Item>
std::vector<Item> itemsOf(DisplayList const& list)
{
    std::vector<Item> out;
    for (auto const& item : list)
        if (auto const* found = std::get_if<Item>(&item)) out.push_back(*found);
    return out;
}

std::vector<std::string> textsOf(DisplayList const& list)
{
    std::vector<std::string> out;
    for (auto const& t : itemsOf<TextItem>(list)) out.push_back(t.text);
    return out;
}

// Compares whole strings, not parts of them: "Task 1" is not found in a page that has just "Task
// 10". A test that expects a text to be absent therefore says nothing about longer texts that
// contain it.
bool hasText(DisplayList const& list, std::string const& text)
{
    auto const texts = textsOf(list);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Returns the first match. The function has a return value, so a fatal ASSERT cannot be used in
// it; a missing text is recorded as a failure and an empty item is returned, which lets the test
// go on and report its other checks.
TextItem textNamed(DisplayList const& list, std::string const& text)
{
    for (auto const& t : itemsOf<TextItem>(list))
        if (t.text == text) return t;
    ADD_FAILURE() << "no text " << text;
    return {};
}

// Points are stored flat as x, y, x, y, so a shape with three corners has six numbers and one with
// four has eight. The tests ask for 3 to find summary ends and arrowheads and for 4 to find
// milestones. Open paths, the link lines, are left out.
std::vector<PathItem> filledPaths(DisplayList const& list, std::size_t corners)
{
    std::vector<PathItem> out;
    for (auto const& p : itemsOf<PathItem>(list))
        if (p.closed && p.points.size() == corners * 2) out.push_back(p);
    return out;
}

TEST(ChartPage, ThePageStartsWhiteAndCarriesTitleScaleHeadersAndFoot)
{
    std::vector<GanttTaskRow> rows {chartRow("1", "2025-03-03", "2025-03-07")};
    ChartOptions options = optionsFor();
    options.siteUrl = "https://vendrix.example/";
    ChartLayout const layout = layoutPdfPages(rows, {}, options);
    DisplayList const page = drawPage(layout, 0);
    // Must stop the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(page.empty());
    // The background has to be the first item, since later items paint over earlier ones. std::get
    // throws if another kind of item comes first.
    auto const& background = std::get<RectItem>(page.front());
    EXPECT_EQ(background.fill, "#ffffff");
    EXPECT_DOUBLE_EQ(background.w, layout.width);

    TextItem const title = textNamed(page, "Office move");
    EXPECT_EQ(title.weight, FontWeight::bold);
    EXPECT_DOUBLE_EQ(title.y, 30 + 13);
    // A layout of a single page carries no page number.
    EXPECT_FALSE(hasText(page, "Page 1 of 1"));
    for (char const* header : {"ID", "Task name", "Duration", "Start", "Finish"})
        EXPECT_TRUE(hasText(page, header)) << header;
    EXPECT_TRUE(hasText(page, "Mar 2025"));
    // The task runs from Monday 3 to Friday 7 March, but the range shown is widened to the whole
    // week, Sunday 2 to Saturday 8.
    EXPECT_TRUE(hasText(page, "2 Mar 2025 to 8 Mar 2025, in days"));
    TextItem const credit = textNamed(page, "Exported from Vendrix Schedule, 5 Mar 2025. vendrix.example/schedule");
    EXPECT_EQ(credit.align, TextAlign::right);
    EXPECT_DOUBLE_EQ(credit.y, layout.height - 30 - 4);

    // The purpose changes the verb from Exported to Printed, and without a site address the text
    // ends after the date. As hasText compares whole strings, a leftover full stop or address
    // would fail here.
    options.purpose = LayoutPurpose::printing;
    options.siteUrl.clear();
    ChartLayout const printed = layoutPdfPages(rows, {}, options);
    EXPECT_TRUE(hasText(drawPage(printed, 0), "Printed from Vendrix Schedule, 5 Mar 2025"));
}

// Forty rows at 29 to a page need two bands, and two pages across make 2 x 2 = 4 pages. Page index
// 1 is the right half of the first band, and index 2 is the left half of the second band, which
// starts at task 30.
TEST(ChartPage, PagesAreNumberedAcrossThenDown)
{
    std::vector<GanttTaskRow> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back(chartRow(std::to_string(i), "2025-03-03", "2025-03-20"));
    ChartOptions options = optionsFor();
    options.pagesWide = 2;
    ChartLayout const layout = layoutPdfPages(rows, {}, options);
    ASSERT_EQ(layout.pageCount, 4);
    DisplayList const secondAcross = drawPage(layout, 1);
    EXPECT_TRUE(hasText(secondAcross, "Page 2 of 4"));
    EXPECT_TRUE(hasText(secondAcross, "Task 1"));
    EXPECT_FALSE(hasText(secondAcross, "Duration"));  // later tiles carry ID and name only
    DisplayList const secondDown = drawPage(layout, 2);
    EXPECT_TRUE(hasText(secondDown, "Task 30"));
    EXPECT_FALSE(hasText(secondDown, "Task 29"));
    // Valid indexes here are 0 to 3. One past the end and a negative index both give an empty
    // list, not a failure.
    EXPECT_TRUE(drawPage(layout, 4).empty());
    EXPECT_TRUE(drawPage(layout, -1).empty());
}

// Finds the shapes by colour and corner count, so each row gets a colour of its own. The expected
// positions are worked out from the layout's origin and scale, not copied from the page.
TEST(ChartPage, BarsOfTasksSummariesAndMilestones)
{
    std::vector<GanttTaskRow> rows {
        chartRow("1", "2025-03-03", "2025-03-07", GanttRowType::summary),
        chartRow("2", "2025-03-03", "2025-03-04", GanttRowType::task, "1"),
        chartRow("3", "2025-03-06", "2025-03-06", GanttRowType::milestone, "1"),
    };
    rows[0].color = "#334155";
    rows[1].color = "#ef4444";
    rows[1].progress = 50;
    rows[2].color = "#22c55e";
    ChartLayout const layout = layoutPdfPages(rows, {}, optionsFor());
    DisplayList const page = drawPage(layout, 0);
    // Gives the left edge of a day. A bar covers its finish day in full, so it ends at the left
    // edge of the following day: a finish of 7 March is drawn up to x("2025-03-08"). Counting from
    // layout.from with the first tile's x0 is right for the first tile.
    auto const x = [&](char const* day) { return layout.tiles[0].x0 + (D(day) - layout.from) * layout.pointsPerDay; };
    // Comes to 90, the middle of the first row. Rows are 16 points high, hence the 8, so the
    // second row's middle lies at 106 and the third's at 122.
    double const firstMiddle = 30 + 24 + 28 + 8;

    std::vector<RectItem> bars;
    // The third colour, #f47c7c, is the paler form of the task's #ef4444, which is drawn under the
    // finished part. Background, shading and other rectangles are dropped by this filter.
    for (auto const& r : itemsOf<RectItem>(page))
        if (r.fill == "#334155" || r.fill == "#ef4444" || r.fill == "#f47c7c") bars.push_back(r);
    ASSERT_EQ(bars.size(), 3u);
    // The summary: a thin bar over its whole span.
    EXPECT_DOUBLE_EQ(bars[0].x, x("2025-03-03"));
    // Widths are compared with a small tolerance, because a difference of two positions and a
    // product of days can differ in the last bits.
    EXPECT_NEAR(bars[0].w, x("2025-03-08") - x("2025-03-03"), 1e-9);
    // A height of 5 centred on the row's middle: the bar runs from 87.5 to 92.5.
    EXPECT_DOUBLE_EQ(bars[0].y, firstMiddle - 2.5);
    EXPECT_DOUBLE_EQ(bars[0].h, 5);
    // The task: the paler fill, then half of it done in its colour.
    EXPECT_EQ(bars[1].fill, "#f47c7c");
    // The task covers 3 and 4 March, two days, so its pale bar is two days wide. At 50 percent
    // progress the full-colour bar on top is one day wide.
    EXPECT_NEAR(bars[1].w, 2 * layout.pointsPerDay, 1e-9);
    EXPECT_EQ(bars[2].fill, "#ef4444");
    EXPECT_NEAR(bars[2].w, layout.pointsPerDay, 1e-9);
    EXPECT_DOUBLE_EQ(bars[2].h, 9);

    auto const triangles = filledPaths(page, 3);
    ASSERT_EQ(triangles.size(), 2u);  // the summary's two ends
    EXPECT_DOUBLE_EQ(triangles[0].points[0], x("2025-03-03"));
    EXPECT_DOUBLE_EQ(triangles[1].points[0], x("2025-03-08"));
    auto const diamonds = filledPaths(page, 4);
    ASSERT_EQ(diamonds.size(), 1u);
    EXPECT_EQ(diamonds[0].fill, "#22c55e");
    // The milestone is placed at the left edge of its day. Its first corner is the top one, 4.5
    // points above the middle of the third row: 90 + 32 - 4.5 = 117.5.
    EXPECT_DOUBLE_EQ(diamonds[0].points[0], x("2025-03-06"));
    EXPECT_DOUBLE_EQ(diamonds[0].points[1], firstMiddle + 32 - 4.5);

    // A summary is bold and indents its subtasks.
    EXPECT_EQ(textNamed(page, "Task 1").weight, FontWeight::bold);
    EXPECT_DOUBLE_EQ(textNamed(page, "Task 2").x, textNamed(page, "Task 1").x + 8);
}

TEST(ChartPage, ASummaryStartingBeforeTheTileHasNoStartTriangleThere)
{
    std::vector<GanttTaskRow> rows {chartRow("1", "2025-03-03", "2025-03-28", GanttRowType::summary)};
    ChartOptions options = optionsFor();
    options.pagesWide = 2;
    ChartLayout const layout = layoutPdfPages(rows, {}, options);
    // Without this the test would prove nothing: the second tile has to begin after the summary's
    // start for the start triangle to be cut off there.
    ASSERT_GT(layout.tiles[1].from, D("2025-03-03"));
    auto const first = filledPaths(drawPage(layout, 0), 3);
    auto const second = filledPaths(drawPage(layout, 1), 3);
    // Between them the two pages show one triangle for each end of the summary, so an end is drawn
    // just on the tile that contains it.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_GT(first[0].points[2], first[0].points[0]);  // the start's triangle points right
    EXPECT_LT(second[0].points[2], second[0].points[0]);  // the end's points left
}

TEST(ChartPage, LinksGoStraightOrJogAndEndInAnArrow)
{
    std::vector<GanttTaskRow> rows {
        chartRow("1", "2025-03-03", "2025-03-04"),
        chartRow("2", "2025-03-06", "2025-03-07"),
        chartRow("3", "2025-03-05", "2025-03-05"),
    };
    // The first link has a free day to turn in, as task 1 ends on 4 March and task 2 starts on 6
    // March. The second runs backwards, since task 3 starts on 5 March, before task 2 ends. The
    // two links thus take the two routes.
    std::vector<GanttLink> const links {chartLink("1", "2", LinkType::FS), chartLink("2", "3", LinkType::FS)};
    ChartLayout const layout = layoutPdfPages(rows, links, optionsFor());
    DisplayList const page = drawPage(layout, 0);
    std::vector<PathItem> lines;
    // Link lines are the open paths on this page. Their arrowheads are closed, and are counted
    // further down.
    for (auto const& p : itemsOf<PathItem>(page))
        if (!p.closed) lines.push_back(p);
    ASSERT_EQ(lines.size(), 2u);
    auto const x = [&](char const* day) { return layout.tiles[0].x0 + (D(day) - layout.from) * layout.pointsPerDay; };
    double const v = 30 + 24 + 28 + 8;
    // From the end of 1 down to the start of 2: room to turn, four points.
    EXPECT_EQ(lines[0].points,
        (std::vector<double> {
            x("2025-03-05"), v, x("2025-03-05") + 4, v, x("2025-03-05") + 4, v + 16, x("2025-03-06"), v + 16}));
    // From the end of 2 back to the start of 3: it jogs below the first row.
    ASSERT_EQ(lines[1].points.size(), 12u);
    // Index 5 is the y of the third point. The line first drops to the lower edge of task 2's row,
    // 90 + 16 + 8 = 114, and crosses back there, clear of the bars. That detour needs six points,
    // or twelve numbers, where the direct route needs four points.
    EXPECT_DOUBLE_EQ(lines[1].points[5], v + 16 + 8);
    EXPECT_EQ(lines[0].stroke, "#475569");
    auto const arrows = filledPaths(page, 3);
    // These rows have no summaries, so the triangles found are arrowheads, one for each link.
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_DOUBLE_EQ(arrows[0].points[0], x("2025-03-06"));
    // The first corner is the tip, touching the start of task 2. The next corner lies 3.5 points
    // to the left, so the arrow points right, into the task.
    EXPECT_DOUBLE_EQ(arrows[0].points[2], x("2025-03-06") - 3.5);

    // With links switched off the same rows and links must leave no arrowhead behind.
    ChartOptions hidden = optionsFor();
    hidden.showLinks = false;
    ChartLayout const unlinked = layoutPdfPages(rows, links, hidden);
    EXPECT_TRUE(filledPaths(drawPage(unlinked, 0), 3).empty());
}

// A page holds 29 rows here, so tasks 29 and 30 fall on different pages. The link is counted in
// linksAcrossPages, and no page may hold an open path, not even a piece of the line.
TEST(ChartPage, ALinkToTheNextBandOfRowsIsNotDrawn)
{
    std::vector<GanttTaskRow> rows;
    for (int i = 1; i <= 30; ++i) rows.push_back(chartRow(std::to_string(i), "2025-03-03", "2025-03-04"));
    ChartLayout const layout = layoutPdfPages(rows, {chartLink("29", "30", LinkType::FS)}, optionsFor());
    EXPECT_EQ(layout.linksAcrossPages, 1u);
    for (int page = 0; page < layout.pageCount; ++page) {
        for (auto const& p : itemsOf<PathItem>(drawPage(layout, page))) EXPECT_TRUE(p.closed) << "page " << page;
    }
}

TEST(ChartPage, TodayIsADashedRedLineWhenItIsInView)
{
    std::vector<GanttTaskRow> rows {chartRow("1", "2025-03-03", "2025-03-07")};
    ChartLayout const layout = layoutPdfPages(rows, {}, optionsFor("2025-03-05"));
    DisplayList const page = drawPage(layout, 0);
    std::vector<LineItem> today;
    for (auto const& l : itemsOf<LineItem>(page))
        if (l.stroke == "#dc2626") today.push_back(l);
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0].dash, (std::vector<double> {3, 2}));
    EXPECT_DOUBLE_EQ(today[0].width, 0.8);

    // The date lies far past the tasks. The range is not stretched to reach it, so no line in the
    // today colour may appear.
    ChartLayout const laterLayout = layoutPdfPages(rows, {}, optionsFor("2026-01-01"));
    DisplayList const later = drawPage(laterLayout, 0);
    for (auto const& l : itemsOf<LineItem>(later)) EXPECT_NE(l.stroke, "#dc2626");
}

TEST(ChartPage, NonWorkingDaysAreShadedInRuns)
{
    std::vector<GanttTaskRow> rows {chartRow("1", "2025-03-03", "2025-03-14")};
    ChartOptions options = optionsFor();
    // This calendar leaves Saturdays and Sundays as non-working days, which gives the shading
    // something to mark.
    options.calendar = defaultEngineCalendar(480);
    ChartLayout const layout = layoutPdfPages(rows, {}, options);
    std::vector<RectItem> shade;
    for (auto const& r : itemsOf<RectItem>(drawPage(layout, 0)))
        if (r.fill == "#eef2f7") shade.push_back(r);
    // 2025-03-02 (a Sunday) to 2025-03-15 (a Saturday): Sunday, one weekend, Saturday.
    ASSERT_EQ(shade.size(), 3u);
    // Saturday 8 and Sunday 9 March are merged into one rectangle two days wide, not drawn as two
    // that touch.
    EXPECT_NEAR(shade[1].w, 2 * layout.pointsPerDay, 1e-9);
    EXPECT_DOUBLE_EQ(shade[1].x, layout.tiles[0].x0 + (D("2025-03-08") - layout.from) * layout.pointsPerDay);

    // At the month scale the shading is left out altogether, though the calendar is the same.
    options.scale = ScaleChoice::month;
    ChartLayout const monthly = layoutPdfPages(rows, {}, options);
    for (auto const& r : itemsOf<RectItem>(drawPage(monthly, 0))) EXPECT_NE(r.fill, "#eef2f7");
}

// Uses the row and date for which a chart page does show the today line, so its absence here comes
// from the table content and not from the date being out of range.
TEST(ChartPage, TablePagesHaveCellsButNoTimeline)
{
    std::vector<GanttTaskRow> rows {chartRow("1", "2025-03-03", "2025-03-07")};
    rows[0].pct = 40;
    rows[0].preds = "4FS+2d";
    rows[0].resourceNames = "Crane, Alpha";
    ChartOptions options = optionsFor();
    options.content = ChartContent::table;
    ChartLayout const layout = layoutPdfPages(rows, {}, options);
    DisplayList const page = drawPage(layout, 0);
    for (char const* text : {"% done", "40%", "4FS+2d", "Crane, Alpha", "1 task"})
        EXPECT_TRUE(hasText(page, text)) << text;
    EXPECT_FALSE(hasText(page, "Mar 2025"));
    // Bars' end triangles, milestones, link lines and arrowheads are all paths, so an empty list
    // rules them out together.
    EXPECT_TRUE(itemsOf<PathItem>(page).empty());
    for (auto const& l : itemsOf<LineItem>(page)) EXPECT_NE(l.stroke, "#dc2626");
}

TEST(ChartPage, TextsLongerThanTheirRoomEndWithAnEllipsis)
{
    std::vector<GanttTaskRow> rows {chartRow("1", "2025-03-03", "2025-03-07")};
    rows[0].text = "Prepare the detailed structural drawings for the second floor slab and the stair cores";
    rows[0].rowNumber = "WWWWWWWWWW";  // the ID column leaves 18 points: one W and the ellipsis
    ChartLayout const layout = layoutPdfPages(rows, {}, optionsFor());
    DisplayList const page = drawPage(layout, 0);
    bool cutName = false;
    for (auto const& t : itemsOf<TextItem>(page)) {
        // Where the name is cut depends on measured letter widths, so the test looks for its
        // beginning instead of an exact text.
        if (t.text.starts_with("Prepare the")) {
            cutName = true;
            EXPECT_TRUE(t.text.ends_with("\u2026"));
            // The shortened text, ellipsis included, must fit in 170 - 8 = 162 points when
            // measured at size 7.5.
            EXPECT_LE(textWidth(t.text, 7.5, FontWeight::regular), 170 - 8);
        }
    }
    // Without this check the loop would also pass if the name were missing from the page.
    EXPECT_TRUE(cutName);
    EXPECT_TRUE(hasText(page, "W\u2026"));

    ChartOptions narrowTitle = optionsFor();
    narrowTitle.title = std::string(400, 'M');
    ChartLayout const titled = layoutPdfPages(rows, {}, narrowTitle);
    // The title is the first text drawn, so front() finds it without knowing where it was cut.
    // Drawing another text before it would break this line.
    TextItem const title = itemsOf<TextItem>(drawPage(titled, 0)).front();
    EXPECT_LE(textWidth(title.text, 10, FontWeight::bold), layout.width - 60 - 90);
}

// One range and scale with the ticks they should give. The range starts at from and stops before
// to: from 27 February to 3 March the last tick is 2 March.
struct TickCase {
    char const* label;
    ChartScale scale;
    char const* from;
    char const* to;
    double pointsPerDay;
    std::vector<std::pair<bool, std::string>> ticks;  // major?, label
};

TEST(Timescale, TicksOfEachScale)
{
    // The cases sit on both sides of the points where labels get thinned out. Days are all
    // labelled at 12 points a day, Mondays alone at 5, none at 4. Weeks drop to every second one
    // between 5 and 4. At half a point a day months go in threes, counted from the first month in
    // range and on across the year's end: Nov, Feb, May. A range that begins within a month or
    // year still opens with its major tick.
    TickCase const cases[] = {
        {"days, every day", ChartScale::day, "2025-02-27", "2025-03-03", 12,
            {{true, "Feb 2025"}, {false, "27"}, {false, "28"}, {true, "Mar 2025"}, {false, "1"}, {false, "2"}}},
        {"days, Mondays", ChartScale::day, "2025-03-01", "2025-03-18", 5,
            {{true, "Mar 2025"}, {false, "3"}, {false, "10"}, {false, "17"}}},
        {"days, none", ChartScale::day, "2025-03-01", "2025-03-18", 4, {{true, "Mar 2025"}}},
        {"weeks", ChartScale::week, "2025-03-01", "2025-03-18", 5,
            {{true, "Mar 2025"}, {false, "3 Mar"}, {false, "10 Mar"}, {false, "17 Mar"}}},
        {"every second week", ChartScale::week, "2025-03-01", "2025-03-25", 4,
            {{true, "Mar 2025"}, {false, "3 Mar"}, {false, "17 Mar"}}},
        {"months", ChartScale::month, "2024-11-15", "2025-03-01", 1,
            {{true, "2024"}, {false, "Nov"}, {false, "Dec"}, {true, "2025"}, {false, "Jan"}, {false, "Feb"}}},
        {"every third month", ChartScale::month, "2024-11-15", "2025-06-01", 0.5,
            {{true, "2024"}, {false, "Nov"}, {true, "2025"}, {false, "Feb"}, {false, "May"}}},
    };
    for (auto const& c : cases) {
        std::vector<std::pair<bool, std::string>> got;
        // Whole sequences are compared, so order matters as well: a major tick comes before the
        // minor tick of the same day.
        for (auto const& tick : timescaleTicks(c.scale, D(c.from), D(c.to), c.pointsPerDay))
            got.emplace_back(tick.major, tick.label);
        EXPECT_EQ(got, c.ticks) << c.label;
    }
}

TEST(Timescale, TicksOfACenturiesLongRangeStayTwoPointsApart)
{
    // One date typed as the year 0205: the months of eighteen centuries on one
    // tile would lie a fraction of a point apart.
    std::vector<GanttTaskRow> rows {
        chartRow("1", "2025-03-03", "2025-03-07"), chartRow("2", "0205-01-06", "0205-01-07")};
    ChartLayout const layout = layoutPdfPages(rows, {}, optionsFor());
    ASSERT_EQ(layout.scale, ChartScale::month);
    auto const& tile = layout.tiles[0];
    auto const ticks = timescaleTicks(layout.scale, tile.from, tile.to, layout.pointsPerDay);
    double const timeline = layout.width - layout.margin - tile.x0;
    // If neighbours are at least two points apart, a timeline of 600 points holds at most 301
    // ticks of one kind. Major and minor ticks each get that allowance, hence the factor of two.
    EXPECT_LE(static_cast<double>(ticks.size()), 2 * (timeline / 2 + 1));
    // Major and minor ticks are measured separately, because the start of a year carries one of
    // each on the same day.
    for (bool major : {true, false}) {
        std::optional<Day> last;
        for (auto const& tick : ticks) {
            if (tick.major != major) continue;
            if (last) {
                EXPECT_GE((tick.day - *last) * layout.pointsPerDay, 2.0);
            }
            last = tick.day;
        }
    }
    // Checks the drawn page as well as the tick list: its line count may exceed the ticks by no
    // more than 40, which leaves room for lines that do not come from ticks.
    std::size_t lines = 0;
    for (auto const& item : drawPage(layout, 0)) lines += std::holds_alternative<LineItem>(item) ? 1 : 0;
    EXPECT_LE(lines, ticks.size() + 40);
}

}  // namespace
}  // namespace vx
