// Laying out the chart on pages and on one picture.

#include "export/chart_layout.h"

#include "export/chart_font.h"
#include "support/analyses_support.h"
#include "support/chart_rows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

using testing::chartLink;
using testing::chartRow;
using testing::D;

// Ids run from "1" up to the count, so tests can name rows in links: rows[28] has id "29". All
// rows share the same dates, which fixes the chart's range whatever the count.
std::vector<GanttTaskRow> rowsOver(
    std::size_t count, char const* start = "2025-03-03", char const* finish = "2025-03-07")
{
    std::vector<GanttTaskRow> rows;
    for (std::size_t i = 1; i <= count; ++i) rows.push_back(chartRow(std::to_string(i), start, finish));
    return rows;
}

// Today is passed in, so results do not depend on the day the tests run. Everything else keeps its
// default, which the numbers below take as landscape A4 with 30 point margins.
ChartOptions optionsFor(char const* today = "2025-03-05")
{
    ChartOptions options;
    options.today = D(today);
    options.title = "Plan";
    return options;
}

TEST(ChartRange, APlanWithoutDatesShowsThirteenDaysAroundToday)
{
    // A plan without a dated task has no Gantt rows.
    ChartLayout const layout = layoutPdfPages({}, {}, optionsFor("2025-03-05"));
    // Six days before today, today and six days after make 13. Both ends belong to the range,
    // hence the + 1 in the count.
    EXPECT_EQ(layout.from, D("2025-02-27"));
    EXPECT_EQ(layout.to, D("2025-03-11"));
    EXPECT_EQ(layout.to - layout.from + 1, 13);
}

TEST(ChartRange, ADayOfRoomOnEachSideOfThePlan)
{
    ChartLayout const layout = layoutPdfPages(rowsOver(2, "2025-03-03", "2025-03-20"), {}, optionsFor());
    // The plan runs from the 3rd to the 20th, so the chart runs from the 2nd to the 21st.
    EXPECT_EQ(layout.from, D("2025-03-02"));
    EXPECT_EQ(layout.to, D("2025-03-21"));
}

TEST(ChartRange, AShortRangeAskedForIsWidenedToSevenDaysAndAReversedOneTurned)
{
    ChartOptions options = optionsFor();
    // The 10th to the 12th is three days. The start is kept and the end moves to the 16th, which
    // makes seven. The plan's own dates, 3 to 7 March, play no part once a range is asked for.
    options.from = D("2025-03-10");
    options.to = D("2025-03-12");
    ChartLayout layout = layoutPdfPages(rowsOver(1), {}, options);
    EXPECT_EQ(layout.from, D("2025-03-10"));
    EXPECT_EQ(layout.to, D("2025-03-16"));

    // The ends are swapped before the width matters: 1 to 30 April is already over seven days and
    // stays as it is.
    options.from = D("2025-04-30");
    options.to = D("2025-04-01");
    layout = layoutPdfPages(rowsOver(1), {}, options);
    EXPECT_EQ(layout.from, D("2025-04-01"));
    EXPECT_EQ(layout.to, D("2025-04-30"));
}

TEST(ChartPages, SixPagesWideHoldOnTheShortestRange)
{
    // Every range covers at least seven days, so six pages across always fit.
    ChartOptions options = optionsFor();
    // Four days are asked for and widened to seven, the 10th to the 16th, which leaves at least
    // one day for each of the six tiles.
    options.from = D("2025-03-10");
    options.to = D("2025-03-13");
    options.pagesWide = 6;
    ChartLayout const layout = layoutPdfPages(rowsOver(1), {}, options);
    ASSERT_EQ(layout.pagesWide, 6);
    EXPECT_EQ(layout.tiles.front().from, D("2025-03-10"));
    // A tile's end is the day after its last day, unlike the end of the layout's range, which is
    // included. The range ends on the 16th, so the last tile ends on the 17th.
    EXPECT_EQ(layout.tiles.back().to, D("2025-03-17"));
    for (std::size_t a = 1; a < layout.tiles.size(); ++a) {
        // Because the end is excluded, one tile's end equals the next one's start. A gap would
        // lose a day and an overlap would draw it twice.
        EXPECT_EQ(layout.tiles[a].from, layout.tiles[a - 1].to) << "tiles meet";
        EXPECT_LT(layout.tiles[a].from, layout.tiles[a].to) << "no tile is empty";
    }
}

TEST(ChartPages, PagesWideIsRoundedAndKeptBetweenOneAndSix)
{
    // The value is a double that may be unset. Unset and 0 both give 1, 2.5 rounds up to 3, and 9
    // is cut to 6.
    std::pair<std::optional<double>, int> const cases[] = {{std::nullopt, 1}, {0, 1}, {2.4, 2}, {2.5, 3}, {9, 6}};
    for (auto const& [asked, expected] : cases) {
        ChartOptions options = optionsFor();
        options.pagesWide = asked;
        EXPECT_EQ(layoutPdfPages(rowsOver(1), {}, options).pagesWide, expected) << asked.value_or(-1);
    }
}

TEST(ChartPages, TimelineRoomOfTheFirstAndLaterTiles)
{
    ChartOptions options = optionsFor();
    options.pagesWide = 2;
    ChartLayout const layout = layoutPdfPages(rowsOver(3, "2025-01-06", "2025-06-27"), {}, options);
    ASSERT_EQ(layout.tiles.size(), 2u);
    // The timeline starts after the left margin of 30 and the task columns: 364 points of them on
    // the first tile, 156 on later ones, which leaves later tiles more room for days.
    EXPECT_DOUBLE_EQ(layout.tiles[0].x0, 30 + 364);
    EXPECT_DOUBLE_EQ(layout.tiles[1].x0, 30 + 156);
    double const u = layout.to - layout.from + 1;
    // Landscape A4 is 841.89 points wide, or 781.89 inside the margins. Taking off 364 and 156
    // leaves 417.89 and 625.89. One day width serves both tiles, so bars keep their scale across
    // the page edge.
    EXPECT_NEAR(layout.pointsPerDay, (417.89 + 625.89) / u, 1e-9);
    // The days split in proportion to the room: the first tile ends where its room does.
    EXPECT_EQ(layout.tiles[0].to - layout.from, std::lround(417.89 / layout.pointsPerDay));
}

TEST(ChartPages, RowsPerPageWithAndWithoutANote)
{
    ChartOptions options = optionsFor();
    ChartLayout const plain = layoutPdfPages(rowsOver(60), {}, options);
    // The sizes checked in the picture tests agree: 595.28 points of height less 130, at 16 a row,
    // is 29.08 rows. Sixty rows then fill pages of 29, 29 and 2.
    EXPECT_EQ(plain.rowsPerPage, 29u);
    EXPECT_EQ(plain.pagesTall, 3);
    EXPECT_EQ(plain.note, "");

    options.totalRows = 75;
    ChartLayout const noted = layoutPdfPages(rowsOver(60), {}, options);
    // The note takes a line of its own, so a page loses a row. Code that works out page breaks has
    // to settle the note first.
    EXPECT_EQ(noted.rowsPerPage, 28u);
    EXPECT_EQ(noted.note, "Showing 60 of 75 tasks.");
}

TEST(ChartPages, NotesOnRowsLeftOutAndBaselinesNotDrawn)
{
    ChartOptions options = optionsFor();
    // The total equals the rows given, so nothing was left out and the note speaks of the baseline
    // alone.
    options.totalRows = 3;
    options.undrawnBaseline = {UndrawnBaseline::Kind::comparison, "march"};
    EXPECT_EQ(layoutPdfPages(rowsOver(3), {}, options).note, "Comparison with march not drawn.");
    options.undrawnBaseline = {UndrawnBaseline::Kind::comparison, ""};
    // Now one row is missing, so both sentences appear, rows first, joined by a space.
    options.totalRows = 4;
    EXPECT_EQ(layoutPdfPages(rowsOver(3), {}, options).note,
        "Showing 3 of 4 tasks. Comparison with the other version not drawn.");
    options.undrawnBaseline = {UndrawnBaseline::Kind::file, ""};
    // Without a total there is nothing to compare the rows with, so the sentence about them goes
    // away.
    options.totalRows.reset();
    EXPECT_EQ(layoutPdfPages(rowsOver(3), {}, options).note, "Baseline not drawn.");
}

TEST(ChartPages, ScaleFollowsThePointsPerDayUnlessChosen)
{
    ChartOptions options = optionsFor();
    // With 417.89 points for one page, 20 days get about 20.9 points each and show days, 76 days
    // get about 5.5 and show weeks, and 733 days get about 0.57 and show months.
    EXPECT_EQ(layoutPdfPages(rowsOver(1, "2025-03-03", "2025-03-20"), {}, options).scale, ChartScale::day);
    EXPECT_EQ(layoutPdfPages(rowsOver(1, "2025-01-06", "2025-03-20"), {}, options).scale, ChartScale::week);
    EXPECT_EQ(layoutPdfPages(rowsOver(1, "2024-01-01", "2025-12-31"), {}, options).scale, ChartScale::month);
    // A chosen scale wins over the day width, even at about half a point a day.
    options.scale = ScaleChoice::day;
    EXPECT_EQ(layoutPdfPages(rowsOver(1, "2024-01-01", "2025-12-31"), {}, options).scale, ChartScale::day);
}

TEST(ChartPages, PortraitSwapsThePaper)
{
    ChartOptions options = optionsFor();
    options.paper = Paper::LETTER;
    options.orientation = Orientation::portrait;
    options.margins = Margins::wide;
    ChartLayout const layout = layoutPdfPages(rowsOver(1), {}, options);
    // Letter is 612 by 792 points upright. The wide margin is 54, against 30 by default.
    EXPECT_DOUBLE_EQ(layout.width, 612);
    EXPECT_DOUBLE_EQ(layout.height, 792);
    EXPECT_DOUBLE_EQ(layout.margin, 54);
}

TEST(ChartPages, LinksAcrossBandsOrTilesAreCounted)
{
    // Forty rows at 29 a page make two bands, rows 1 to 29 and rows 30 to 40.
    auto rows = rowsOver(40, "2025-03-03", "2025-03-04");
    testing::setRowDates(rows[39], "2025-03-05", "2025-03-06");
    std::vector<GanttLink> const links {
        chartLink("1", "2", LinkType::FS),  // same band
        chartLink("29", "30", LinkType::FS),  // row 30 starts the second band
        chartLink("1", "missing", LinkType::FS),  // not counted: no such row
    };
    ChartOptions options = optionsFor();
    ChartLayout layout = layoutPdfPages(rows, links, options);
    // Just the link from row 29 to row 30 crosses an edge. It still stays in the layout's links,
    // which is why the size is two, while the link to an unknown row is dropped from both.
    EXPECT_EQ(layout.linksAcrossPages, 1u);
    EXPECT_EQ(layout.links.size(), 2u);

    options.showLinks = false;
    // With links switched off none is lost at an edge, so the count must be zero or the summary
    // would warn about lines nobody asked for.
    EXPECT_EQ(layoutPdfPages(rows, links, options).linksAcrossPages, 0u);
}

TEST(ChartPages, FourHundredPagesAtMost)
{
    ChartOptions options = optionsFor();
    options.pagesWide = 2;
    // 200 full bands on two pages across is exactly 400, which is still allowed.
    ChartLayout const layout = layoutPdfPages(rowsOver(29 * 200), {}, options);
    EXPECT_EQ(layout.pageCount, 400);
    EXPECT_FALSE(layout.tooLarge);
    // One more row starts a new band, and a band takes a page in each of the two tiles, so the
    // count goes from 400 to 402. The layout still comes back with its count, which the summary
    // sentence uses.
    ChartLayout const over = layoutPdfPages(rowsOver(29 * 200 + 1), {}, options);
    EXPECT_EQ(over.pageCount, 402);
    EXPECT_TRUE(over.tooLarge);
}

TEST(ChartTable, OptionalColumnsJoinWhileTheNameKeepsItsRoom)
{
    ChartOptions options = optionsFor();
    options.content = ChartContent::table;
    ChartLayout const wide = layoutPdfPages(rowsOver(1), {}, options);
    ASSERT_EQ(wide.content, ChartContent::table);
    auto const& columns = wide.tiles.at(0).columns;
    ASSERT_EQ(columns.size(), 8u);
    EXPECT_STREQ(columns[6].label, "Predecessors");
    EXPECT_STREQ(columns[7].label, "Resource names");
    // The name takes what the other columns leave: 333.89 points here, after 248 for the fixed
    // columns, 80 for predecessors and 120 for resource names.
    EXPECT_NEAR(columns[1].width, 841.89 - 60 - 248 - 80 - 120, 1e-9);

    options.orientation = Orientation::portrait;
    ChartLayout const narrow = layoutPdfPages(rowsOver(1), {}, options);
    auto const& fewer = narrow.tiles.at(0).columns;
    // Upright, the name gets 207.28 points. Resource names would cut that to 87.28, so that column
    // stays out.
    ASSERT_EQ(fewer.size(), 7u);
    EXPECT_STREQ(fewer[6].label, "Predecessors");
    EXPECT_NEAR(fewer[1].width, 595.28 - 60 - 248 - 80, 1e-9);
}

TEST(ChartTable, TheTableIgnoresTheDatesAskedForAndCountsPagesDown)
{
    ChartOptions options = optionsFor();
    options.content = ChartContent::table;
    options.from = D("2030-01-01");
    options.pagesWide = 4;
    ChartLayout const layout = layoutPdfPages(rowsOver(70), {chartLink("1", "2", LinkType::FS)}, options);
    // The range still comes from the rows, a day either side of 3 to 7 March, not from the 2030
    // date.
    EXPECT_EQ(layout.from, D("2025-03-02"));
    EXPECT_EQ(layout.pagesWide, 1);
    // Seventy rows make pages of 29, 29 and 12. The four pages across are ignored, since a table
    // has no timeline to spread.
    EXPECT_EQ(layout.pageCount, 3);
    // A table has no day width, no links and no calendar, so code that divides by the width or
    // reads the calendar must look at the content first.
    EXPECT_EQ(layout.pointsPerDay, 0);
    EXPECT_TRUE(layout.links.empty());
    EXPECT_EQ(layout.calendar, nullptr);
}

TEST(ChartPicture, DaysWeeksAndMonthsByTheRange)
{
    // Unlike a page, a picture has a set day width for each length of range and grows to suit. The
    // ranges here are 30, 101 and 543 days with the room on each side.
    struct Case {
        char const* finish;
        double pointsPerDay;
        ChartScale scale;
    };
    // From 2025-01-06: 28 days plus a day of room each side is 30 days.
    Case const cases[] = {{"2025-02-02", 18, ChartScale::day}, {"2025-04-14", 5, ChartScale::week},
        {"2026-06-30", 1.6, ChartScale::month}};
    for (auto const& c : cases) {
        ChartLayout const layout = layoutPicture(rowsOver(2, "2025-01-06", c.finish), {}, optionsFor());
        EXPECT_EQ(layout.kind, LayoutKind::picture);
        EXPECT_DOUBLE_EQ(layout.pointsPerDay, c.pointsPerDay) << c.finish;
        EXPECT_EQ(layout.scale, c.scale) << c.finish;
        double const u = layout.to - layout.from + 1;
        // Two margins of 30 and 364 of columns, then the days: 30 days at 18 points make 964 in
        // all.
        EXPECT_DOUBLE_EQ(layout.width, 60 + 364 + u * c.pointsPerDay);
        // Apart from the two rows of 16, these heights are the same for any plan and add up to
        // 130. No note is shown, so no line is added for one.
        EXPECT_DOUBLE_EQ(layout.height, 60 + 24 + 28 + 2 * 16 + 18);
        EXPECT_EQ(layout.pageCount, 1);
        EXPECT_FALSE(layout.tooLarge);
    }
    EXPECT_EQ(layoutPicture(rowsOver(2, "2025-01-06", "2025-02-02"), {}, optionsFor()).to -
            layoutPicture(rowsOver(2, "2025-01-06", "2025-02-02"), {}, optionsFor()).from + 1,
        30);
}

TEST(ChartPicture, ALongRangeIsCompressedToTheEdgeAndNoted)
{
    ChartLayout const layout = layoutPicture(rowsOver(2, "2000-01-03", "2030-12-31"), {}, optionsFor());
    // The range is 11,323 days. At 1.6 points it would need over 18,000, so the day width shrinks
    // to (14,400 - 424) / 11,323, about 1.23, and the picture ends exactly at the edge.
    EXPECT_DOUBLE_EQ(layout.width, 14400);
    EXPECT_EQ(layout.note, "Timeline compressed to fit.");
    // The note about compression adds 10.5 points of height.
    EXPECT_DOUBLE_EQ(layout.height, 60 + 24 + 28 + 2 * 16 + 18 + 10.5);
    EXPECT_EQ(layout.scale, ChartScale::month);
    EXPECT_FALSE(layout.tooLarge);
}

TEST(ChartPicture, ADateCenturiesAwayIsTooLargeRatherThanUnbounded)
{
    // One date typed as the year 0205: even at the narrowest days the picture
    // would be far wider than the edge.
    auto rows = rowsOver(2, "2025-01-06", "2025-02-02");
    testing::setRowDates(rows[1], "0205-01-06", "2025-02-02");
    ChartLayout const layout = layoutPicture(rows, {}, optionsFor());
    // Compression stops at 0.2 points a day. Some 665,000 days at that width still come to about
    // 133,000 points, so the layout is marked too large instead of shrinking further.
    EXPECT_DOUBLE_EQ(layout.pointsPerDay, 0.2);
    EXPECT_GT(layout.width, 14400);
    EXPECT_TRUE(layout.tooLarge);
    EXPECT_EQ(layoutSummary(layout),
        "Too many rows for one picture. Export a PDF instead, which runs onto as many pages as it needs.");
}

TEST(ChartPicture, TooManyRowsForOnePicture)
{
    // 130 points of page and 16 a row: 891 rows fit in 14,400 points.
    EXPECT_FALSE(layoutPicture(rowsOver(891), {}, optionsFor()).tooLarge);
    // 130 + 892 * 16 is 14,402, two points over the edge, while 891 rows come to 14,386. Row
    // height is not compressed the way days are.
    EXPECT_TRUE(layoutPicture(rowsOver(892), {}, optionsFor()).tooLarge);
}

TEST(ChartPicture, PixelScaleKeepsWithinTheBounds)
{
    ChartLayout small = layoutPicture(rowsOver(3), {}, optionsFor());
    // Two pixels a point is the scale for a picture that stays well inside the bounds.
    EXPECT_DOUBLE_EQ(pictureScale(small), 2);
    PixelSize const px = pixelSize(small, 2);
    EXPECT_EQ(px.width, std::lround(small.width * 2));
    EXPECT_EQ(px.height, std::lround(small.height * 2));

    // This picture is 14,400 by 12,940.5 points. The edge bound alone would allow a scale of 1.11,
    // but the bound on total pixels brings it down to about 0.73.
    ChartLayout large = layoutPicture(rowsOver(800, "2000-01-03", "2030-12-31"), {}, optionsFor());
    double const s = pictureScale(large);
    PixelSize const big = pixelSize(large, s);
    EXPECT_LE(big.width, 16000);
    EXPECT_LE(big.height, 16000);
    // The small allowance covers rounding each side to whole pixels, which can push the product
    // just past the bound.
    EXPECT_LE(static_cast<double>(big.width) * static_cast<double>(big.height), 100'000'000 * 1.001);
    EXPECT_GE(s, 0.25);
}

TEST(ChartRows, DepthFollowsParentsAndCellsAreWritten)
{
    // Row 3 sits under 2, which sits under 1, so depth comes from following parent ids upwards,
    // not from the row type: row 2 is a plain task with a child.
    std::vector<GanttTaskRow> rows {
        chartRow("1", "2025-03-03", "2025-03-07", GanttRowType::summary),
        chartRow("2", "2025-03-03", "2025-03-04", GanttRowType::task, "1"),
        chartRow("3", "2025-03-05", "", GanttRowType::milestone, "2"),
        chartRow("4", "2025-03-05", "", GanttRowType::task, "unknown"),
    };
    rows[1].pct = 40;
    ChartOptions options = optionsFor();
    ChartLayout layout = layoutPdfPages(rows, {}, options);
    ASSERT_EQ(layout.rows.size(), 4u);
    EXPECT_EQ(layout.rows[0].depth, 0);
    EXPECT_EQ(layout.rows[1].depth, 1);
    EXPECT_EQ(layout.rows[2].depth, 2);
    EXPECT_EQ(layout.rows[3].depth, 0);  // a parent not among the rows
    // The end used for drawing is the day after the finish, so a task finishing on the 4th ends on
    // the 5th. The label below still shows the 4th.
    EXPECT_EQ(layout.rows[1].end, D("2025-03-05"));
    EXPECT_EQ(layout.rows[2].end, D("2025-03-05"));  // a milestone ends where it starts
    EXPECT_EQ(layout.rows[1].done, "40%");
    EXPECT_EQ(layout.rows[1].startLabel, "Mar 3, 2025");
    EXPECT_EQ(layout.rows[1].endLabel, "Mar 4, 2025");
    EXPECT_EQ(layout.rows[1].lightColor, "#76a8f9");

    // Dates are written the way the user's locale writes them.
    options.dates.shortMonths = {"janv.", "f\u00e9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\u00fbt", "sept.",
        "oct.", "nov.", "d\u00e9c."};
    // The names are indexed from January at 0, so March picks "mars". The pattern sets the order
    // of the parts, and the day has no leading zero.
    options.dates.labelPattern = "{day} {month} {year}";
    // Labels are written while laying out, so changed date options need a new layout.
    layout = layoutPdfPages(rows, {}, options);
    EXPECT_EQ(layout.rows[1].startLabel, "3 mars 2025");
}

TEST(ChartRows, ALoopOfParentsStopsAfterSixtyFourSteps)
{
    // Each row names the other as its parent, so following parents would not end by itself.
    std::vector<GanttTaskRow> rows {chartRow("1", "2025-03-03", "2025-03-04", GanttRowType::task, "2"),
        chartRow("2", "2025-03-03", "2025-03-04", GanttRowType::task, "1")};
    ChartLayout const layout = layoutPdfPages(rows, {}, optionsFor());
    // The limit is also the depth that results: 64 steps taken, depth 64. The layout still
    // completes with both rows.
    EXPECT_EQ(layout.rows[0].depth, 64);
}

// One case for the table below. The row and link counts are turned into a plan by the loop, and
// the label is printed when a case fails.
struct SummaryCase {
    char const* label;
    std::size_t rows;
    ChartContent content;
    LayoutKind kind;
    int pagesWide;
    // How many links cross from the first band into the second, not how many the plan has in
    // general.
    std::size_t links;
    char const* expected;
};

TEST(ChartSummary, TheSentenceUnderTheOptions)
{
    // At 29 rows a page, 40 rows make two pages down, and 29 * 401 rows make 401, one over the
    // limit. The advice differs by content because a table has no pages across or dates to change.
    SummaryCase const cases[] = {
        {"one page", 10, ChartContent::chart, LayoutKind::pages, 1, 0, "1 page, in days."},
        {"across and down", 40, ChartContent::chart, LayoutKind::pages, 2, 0, "4 pages, 2 across and 2 down, in days."},
        {"one link", 40, ChartContent::chart, LayoutKind::pages, 1, 1,
            "2 pages, in days. 1 link crosses a page edge and is not drawn."},
        {"links", 40, ChartContent::chart, LayoutKind::pages, 1, 2,
            "2 pages, in days. 2 links cross a page edge and are not drawn."},
        {"table", 40, ChartContent::table, LayoutKind::pages, 1, 0, "2 pages, the table only."},
        {"table of one page", 3, ChartContent::table, LayoutKind::pages, 1, 0, "1 page, the table only."},
        {"too many pages", 29 * 401, ChartContent::chart, LayoutKind::pages, 1, 0,
            "That would be 401 pages. Choose larger paper, fewer pages wide or a shorter date range."},
        {"too many table pages", 29 * 401, ChartContent::table, LayoutKind::pages, 1, 0,
            "That would be 401 pages. Choose larger paper or narrower margins."},
    };
    for (auto const& c : cases) {
        ChartOptions options = optionsFor();
        options.content = c.content;
        options.pagesWide = c.pagesWide;
        std::vector<GanttLink> links;
        // Sources are rows 29, 28 and so on, all in the first band, and the target, row 30, is the
        // first of the second. Each link therefore crosses the edge, which gives one link for the
        // singular wording and two for the plural.
        for (std::size_t i = 0; i < c.links; ++i)
            links.push_back(chartLink(std::to_string(29 - i), "30", LinkType::FS));
        // Eight days and the room on each side make ten, wide enough on one page or two for every
        // chart case to read "in days".
        ChartLayout const layout = layoutPdfPages(rowsOver(c.rows, "2025-03-03", "2025-03-10"), links, options);
        EXPECT_EQ(layoutSummary(layout), c.expected) << c.label;
    }
}

TEST(ChartSummary, APictureGivesItsPixels)
{
    ChartLayout const layout = layoutPicture(rowsOver(2, "2025-01-06", "2025-02-02"), {}, optionsFor());
    PixelSize const px = pixelSize(layout, pictureScale(layout));
    EXPECT_EQ(layoutSummary(layout),
        "One picture, " + std::to_string(px.width) + " by " + std::to_string(px.height) + " pixels, in days.");
    // The sentence above is built from the same sizes it is compared with, so this line pins the
    // number itself: 964 points at scale 2 are 1,928 pixels.
    EXPECT_EQ(px.width, std::lround((60 + 364 + 30 * 18) * 2.0));
}

TEST(FitText, KeepsWhatFitsAndEndsTheRestWithAnEllipsis)
{
    double const size = 7.5;
    std::string const name = "Install the temporary power supply";
    double const full = textWidth(name, size, FontWeight::regular);
    // A text exactly as wide as its room counts as fitting and is returned uncut.
    EXPECT_EQ(fitText(name, full, size, FontWeight::regular), name);
    std::string const cut = fitText(name, full / 2, size, FontWeight::regular);
    EXPECT_TRUE(cut.ends_with("\u2026")) << cut;
    EXPECT_LE(textWidth(cut, size, FontWeight::regular), full / 2);
    // A prefix one character longer would not fit: the cut keeps all it can.
    std::string const kept = cut.substr(0, cut.size() - 3);
    // The ellipsis is three bytes in UTF-8, which is what was taken off to get the kept part. The
    // name is plain ASCII, so one more byte is one more character.
    std::string const longer = name.substr(0, kept.size() + 1) + "\u2026";
    EXPECT_GT(textWidth(longer, size, FontWeight::regular), full / 2);
    // A space before the ellipsis is dropped.
    double const room = textWidth("Ab \u2026", size, FontWeight::regular);
    // The room holds "Ab", a space and the ellipsis, so the cut falls after the space. Removing it
    // afterwards makes the result a little narrower than the room, which is fine.
    EXPECT_EQ(fitText("Ab cd", room, size, FontWeight::regular), "Ab\u2026");
    // Too narrow even for the ellipsis: nothing.
    EXPECT_EQ(fitText(name, 5, size, FontWeight::regular), "");
    // At size 7.5 the ellipsis alone is 7.5 points wide, so a room of 5, or of 0, gives an empty
    // string rather than a mark that sticks out.
    EXPECT_EQ(fitText(name, 0, size, FontWeight::regular), "");
}

TEST(FitText, WidthsAreTheClassicMetricsAndBoldIsWider)
{
    // Character widths are in thousandths of the font size. The five add up to 2,278, which at
    // size 10 is 22.78 points. Bold comes to 24.45, so a text must be measured in the weight it is
    // drawn in.
    EXPECT_DOUBLE_EQ(textWidth("Hello", 10, FontWeight::regular), (722 + 556 + 222 + 222 + 556) / 100.0);
    EXPECT_DOUBLE_EQ(textWidth("Hello", 10, FontWeight::bold), (722 + 556 + 278 + 278 + 611) / 100.0);
    EXPECT_DOUBLE_EQ(textWidth("\u2026", 1000, FontWeight::regular), 1000);
    // At size 1000 the result is the character's own width. The accented letter is two bytes but
    // must count as one character, so the text is decoded before it is measured.
    EXPECT_DOUBLE_EQ(textWidth("\u00e9", 1000, FontWeight::regular), 556);
    EXPECT_DOUBLE_EQ(textWidth("\u6f22", 1000, FontWeight::regular), 556);  // outside the code page: as "?"
}

}  // namespace
}  // namespace vx
