#pragma once
// The layout of a chart export: the rows of the task table and their bars
// laid out on pages of a paper (the PDF and the printed sheets) or on one
// picture (the PNG), with the table columns, the timeline's tiles and scale,
// and the notes under the chart. The same layout gives every page's display
// list (export/chart_page.h), so the preview, the PDF, the picture and the
// printed sheets share one geometry. Lengths are points (1/72 inch); a
// picture's pixels are points times its pixel scale.
//
// Sizes are bounded before anything is drawn: a layout of more than 400
// pages, or a picture taller or wider than 14,400 points, is too large and is
// not drawn. Every range covers at least seven days.

#include "base/dates.h"
#include "schedule/calendar.h"
#include "view/gantt_rows.h"
#include "view/task_columns.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// ---- Input ----------------------------------------------------------------
//
// The rows are the views' Gantt rows of the task table (every summary open),
// the links the views' links between them.

// Where a link leaves its predecessor (its start for SS and SF, else its end)
// and enters its successor (its start for FS and SS, else its end).
inline bool linkLeavesStart(LinkType type)
{
    return type == LinkType::SS || type == LinkType::SF;
}
inline bool linkEntersStart(LinkType type)
{
    return type == LinkType::FS || type == LinkType::SS;
}

enum class Paper : std::uint8_t { A4, A3, LETTER, TABLOID };
enum class Orientation : std::uint8_t { landscape, portrait };
enum class Margins : std::uint8_t { narrow, normal, wide };
enum class ScaleChoice : std::uint8_t { automatic, day, week, month };
enum class ChartScale : std::uint8_t { day, week, month };
enum class ChartContent : std::uint8_t { chart, table };
enum class LayoutPurpose : std::uint8_t { exporting, printing };
enum class LayoutKind : std::uint8_t { pages, picture };

struct UndrawnBaseline {
    enum class Kind : std::uint8_t { none, file, comparison };
    Kind kind = Kind::none;
    std::string name;  // of the other version, for a comparison
};

struct ChartOptions {
    Paper paper = Paper::A4;
    Orientation orientation = Orientation::landscape;
    std::optional<Margins> margins;
    std::optional<double> pagesWide;
    ScaleChoice scale = ScaleChoice::automatic;
    std::optional<Day> from;
    std::optional<Day> to;
    bool showDates = true;
    bool showLinks = true;
    ChartContent content = ChartContent::chart;
    std::string title;
    Day today = 0;  // the user's local date
    CalendarRef calendar;  // none: no shading of non-working days
    std::string siteUrl;
    std::optional<std::int64_t> totalRows;  // rows the chart shows with completed tasks shown
    UndrawnBaseline undrawnBaseline;
    LayoutPurpose purpose = LayoutPurpose::exporting;
    LocaleDates dates;  // how the Start and Finish cells write their dates
};

// ---- Fixed measures -------------------------------------------------------

namespace layoutMetrics {
constexpr double margin = 30;
constexpr double headerH = 24;
constexpr double footerH = 18;
constexpr double scaleH = 28;
constexpr double rowH = 16;
constexpr double barH = 9;
constexpr double summaryH = 5;
constexpr double milestoneHalf = 4.5;
constexpr double fontSize = 7.5;
constexpr double smallSize = 6.5;
constexpr double titleSize = 10;
constexpr double indent = 8;
constexpr int maxIndentLevels = 6;
constexpr double cellPad = 4;
constexpr double dayLabelMin = 12;
constexpr double weekLabelMin = 30;
constexpr double monthLabelMin = 22;
constexpr double shadeMin = 2.5;
constexpr double pictureDay = 18;
constexpr double pictureWeek = 5;
constexpr double pictureMonth = 1.6;
constexpr double maxEdge = 14400;
constexpr int maxPages = 400;
constexpr double noteH = smallSize + 4;
}  // namespace layoutMetrics

constexpr int MAX_PAGES_WIDE = 6;

struct PaperChoice {
    Paper paper;
    char const* label;
    double width;  // landscape
    double height;
};
extern std::vector<PaperChoice> const paperChoices;
double marginPoints(Margins margins);

// ---- The layout -----------------------------------------------------------

enum class ColumnId : std::uint8_t { id, name, duration, start, finish, done, predecessors, resources };
enum class CellAlign : std::uint8_t { left, center };

struct ChartColumn {
    ColumnId id;
    char const* label;
    double width;
    CellAlign align;
};

// One horizontal slice of the timeline and the table columns printed left of it.
struct ChartTile {
    int across = 0;
    Day from = 0;  // first day
    Day to = 0;  // the day after the last
    double x0 = 0;  // where its timeline starts
    std::vector<ChartColumn> columns;
};

struct PreparedRow {
    int depth = 0;
    std::optional<Day> start;
    std::optional<Day> end;  // exclusive
    GanttRowType type = GanttRowType::task;
    std::string rowNumber;
    std::string name;
    std::string dur;
    std::string startLabel;
    std::string endLabel;
    std::string done;  // "40%"
    std::string preds;
    std::string resourceNames;
    std::string_view color;  // as given
    std::string lightColor;  // the task bar's paler fill
    double progress = 0;
};

// A link between two rows of the layout, with the days its line runs between.
struct PreparedLink {
    std::size_t from = 0;  // predecessor row
    std::size_t to = 0;  // successor row
    LinkType type = LinkType::FS;
    Day fromDay = 0;
    Day toDay = 0;
};

struct ChartLayout {
    LayoutKind kind = LayoutKind::pages;
    ChartContent content = ChartContent::chart;
    double margin = layoutMetrics::margin;
    LayoutPurpose purpose = LayoutPurpose::exporting;
    double width = 0;  // of one page, or of the picture
    double height = 0;
    int pagesWide = 1;
    int pagesTall = 1;
    int pageCount = 1;
    ChartScale scale = ChartScale::day;
    Day from = 0;  // inclusive
    Day to = 0;  // inclusive
    std::size_t rowCount = 0;
    std::size_t linksAcrossPages = 0;
    bool tooLarge = false;
    std::string title;
    std::string siteUrl;
    Day today = 0;
    double pointsPerDay = 0;
    std::size_t rowsPerPage = 1;
    std::vector<ChartTile> tiles;
    std::vector<PreparedRow> rows;
    std::vector<PreparedLink> links;
    bool showLinks = true;
    CalendarRef calendar;
    std::string note;  // empty: none
};

// Pages of a paper: the chart with the table beside it, or the table alone
// when the options ask for the table only (`layoutTablePages`).
ChartLayout layoutPdfPages(
    std::vector<GanttTaskRow> const& rows, std::vector<GanttLink> const& links, ChartOptions const& options);
ChartLayout layoutTablePages(std::vector<GanttTaskRow> const& rows, ChartOptions const& options);
// One picture of every row.
ChartLayout layoutPicture(
    std::vector<GanttTaskRow> const& rows, std::vector<GanttLink> const& links, ChartOptions const& options);

// The pixel scale of a layout's picture: at most 2, within 16,000 pixels a
// side and 100,000,000 pixels in all, at least 0.25.
double pictureScale(ChartLayout const& layout);
struct PixelSize {
    std::int64_t width = 1;
    std::int64_t height = 1;
};
PixelSize pixelSize(ChartLayout const& layout, double scale);

// The sentence shown under the export options.
std::string layoutSummary(ChartLayout const& layout);

// The red, green and blue of a "#rrggbb" colour, or nothing for any other text.
std::optional<std::array<int, 3>> colorChannels(std::string_view color);

// "days", "weeks" or "months".
char const* scaleWord(ChartScale scale);
// 5 Jan 2025.
std::string footDate(Day day);

}  // namespace vx
