/*
 * Computes where a chart goes on paper or in a picture, without drawing it. The three layout
 * functions start from startLayout, which turns rows into labels, depths and days and ties links
 * to row positions; dateRange then fixes the days shown. For PDF pages the width is given and the
 * points per day follow from it, while a picture picks the points per day first and grows to the
 * width they need. Order matters: the note takes height from the rows, and links can be counted
 * only once tiles and rows per page are known. Oversized results are still returned, flagged
 * tooLarge, and layoutSummary words the outcome.
 */
#include "export/chart_layout.h"

#include "base/ascii.h"
#include "base/values.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vx {

namespace m = layoutMetrics;

// Sizes are in points with the long side first, that is, in landscape; pageSize swaps the two for
// portrait. The first entry is also what pageSize falls back on for a paper not in the list.
std::vector<PaperChoice> const paperChoices = {
    {Paper::A4, "A4", 841.89, 595.28},
    {Paper::A3, "A3", 1190.55, 841.89},
    {Paper::LETTER, "Letter", 792, 612},
    {Paper::TABLOID, "Tabloid", 1224, 792},
};

double marginPoints(Margins margins)
{
    switch (margins) {
    case Margins::narrow: return 18;
    case Margins::normal: return 30;
    case Margins::wide: return 54;
    }
    // Reached only by a value that is none of the enumerators; it gives the same margin the
    // layouts use when none was chosen.
    return m::margin;
}

char const* scaleWord(ChartScale scale)
{
    switch (scale) {
    case ChartScale::day: return "days";
    case ChartScale::week: return "weeks";
    case ChartScale::month: return "months";
    }
    return "days";
}

// Accepts exactly "#" and six hex digits: "#3366cc" gives 51, 102 and 204. Short forms such as
// "#36c" and colour names give nothing.
std::optional<std::array<int, 3>> colorChannels(std::string_view color)
{
    if (color.size() != 7 || color[0] != '#') return std::nullopt;
    std::array<int, 3> channels {};
    for (std::size_t i = 0; i < 3; ++i) {
        // Channel i takes the characters at 1 + 2i and 2 + 2i, so channel 1 reads positions 3 and
        // 4.
        int const hi = asciiHexValue(color[1 + 2 * i]);
        int const lo = asciiHexValue(color[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i] = hi * 16 + lo;
    }
    return channels;
}

std::string footDate(Day day)
{
    // Months count from 1 and the name table from 0, hence the subtraction.
    CivilDate const c = civilFromDay(day);
    return std::to_string(c.day) + " " + std::string(monthNames[static_cast<std::size_t>(c.month - 1)], 3) + " " +
        std::to_string(c.year);
}

namespace {

// ---- Rows and links -------------------------------------------------------

bool isTopLevel(std::string_view parent)
{
    // Both an empty parent and the id "0" mean that a row has no parent, so depthOf stops at
    // either.
    return parent.empty() || parent == "0";
}

// Each channel k becomes round(k × 0.7 + 255 × 0.3); a colour not of the form
// #rrggbb stays as it is.
std::string lightened(std::string const& color)
{
    // For example "#3366cc" becomes "#7094db": 51 × 0.7 + 76.5 is 112.2, rounded to 112, which is
    // 70 in hex. Results lie between 77 and 255, so two hex digits are enough.
    auto const channels = colorChannels(color);
    if (!channels) return color;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "#";
    for (int k : *channels) {
        auto const light = static_cast<int>(roundHalf(k * 0.7 + 255 * 0.3));
        out += kHex[light >> 4];
        out += kHex[light & 15];
    }
    return out;
}

using RowIndex = std::unordered_map<std::string_view, std::size_t>;

// The keys are views into the row ids, so the rows must outlive the index and must not be changed
// while it is used. If an id occurs twice, the first row keeps it.
RowIndex indexRows(std::vector<GanttTaskRow> const& rows)
{
    RowIndex index;
    index.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) index.emplace(rows[i].id.view(), i);
    return index;
}

// The number of ancestors among the rows, found by following parents (at
// most 64 steps, so a loop of parents ends).
int depthOf(GanttTaskRow const& row, std::vector<GanttTaskRow> const& rows, RowIndex const& index)
{
    constexpr int kMaxSteps = 64;
    int depth = 0;
    std::string_view parent = row.parent;
    while (!isTopLevel(parent) && depth < kMaxSteps) {
        auto const found = index.find(parent);
        // A parent that is not among the rows, such as one removed by a filter, ends the walk;
        // ancestors above it are not counted.
        if (found == index.end()) break;
        ++depth;
        parent = rows[found->second].parent;
    }
    return depth;
}

std::string dateLabel(Day day, LocaleDates const& dates)
{
    return dates.write(CoreText().add(day, DateStyle::label));
}

// The labels come from startDay and finishDay, while start and end are the days the bars and links
// are placed by. The two pairs differ because end is exclusive.
PreparedRow prepareRow(GanttTaskRow const& row, int depth, LocaleDates const& dates)
{
    PreparedRow p;
    p.depth = depth;
    p.start = row.start;
    p.end = row.end;  // already exclusive; a milestone's is its start
    p.type = row.type;
    p.rowNumber = row.rowNumber.str();
    p.name = row.text.str();
    p.dur = row.dur;
    p.startLabel = dateLabel(row.startDay, dates);
    p.endLabel = dateLabel(row.finishDay, dates);
    p.done = std::to_string(row.pct) + "%";
    p.preds = row.preds;
    p.resourceNames = row.resourceNames;
    p.color = row.color ? std::string_view(row.color) : std::string_view();
    p.lightColor = lightened(std::string(p.color));
    p.progress = row.progress;
    return p;
}

std::vector<PreparedRow> prepareRows(
    std::vector<GanttTaskRow> const& rows, RowIndex const& index, LocaleDates const& dates)
{
    std::vector<PreparedRow> prepared;
    prepared.reserve(rows.size());
    // One prepared row is made per input row, in the same order, so positions from the row index
    // are valid in both lists.
    for (auto const& row : rows) prepared.push_back(prepareRow(row, depthOf(row, rows, index), dates));
    return prepared;
}

// The links whose two rows exist and whose two dates are known.
std::vector<PreparedLink> prepareLinks(
    std::vector<GanttLink> const& links, std::vector<PreparedRow> const& rows, RowIndex const& index)
{
    std::vector<PreparedLink> prepared;
    prepared.reserve(links.size());
    for (auto const& link : links) {
        auto const from = index.find(link.source.view());
        auto const to = index.find(link.target.view());
        // A link to a row that isn't listed is dropped here, so later code can use both positions
        // without checking them.
        if (from == index.end() || to == index.end()) continue;
        auto const& a = rows[from->second];
        auto const& b = rows[to->second];
        // The link type decides which end of each bar counts. A finish-to-start link runs from the
        // end of the first row to the start of the second, and that end is the day after the last
        // day of work.
        auto const fromDay = linkLeavesStart(link.type) ? a.start : a.end;
        auto const toDay = linkEntersStart(link.type) ? b.start : b.end;
        if (!fromDay || !toDay) continue;
        prepared.push_back({from->second, to->second, link.type, *fromDay, *toDay});
    }
    return prepared;
}

// ---- Range, notes, columns ------------------------------------------------

struct TimelineRange {
    Day from = 0;
    Day to = 0;  // inclusive
    // Both ends count, so days 10 to 16 make 7. Widening before the subtraction keeps a very long
    // range from overflowing a Day.
    std::int64_t days() const { return static_cast<std::int64_t>(to) - from + 1; }
};

// Finds the first and last day of the tasks, adds room and applies the chosen limits. A task from
// day 100 with exclusive end 103 gives 100 to 102, then 99 to 103 with room; as that is only 5
// days, the end moves to 105.
TimelineRange dateRange(
    std::vector<PreparedRow> const& rows, std::optional<Day> fromOption, std::optional<Day> toOption, Day today)
{
    std::optional<Day> lo;
    std::optional<Day> hi;
    for (auto const& r : rows) {
        if (r.start) {
            lo = lo ? std::min(*lo, *r.start) : *r.start;
            // The start also counts towards the latest day. A milestone's end equals its start, so
            // its end less one would fall a day short, and a row may have no end at all.
            hi = hi ? std::max(*hi, *r.start) : *r.start;
        }
        // The end is exclusive, so the last day worked is the one before it.
        if (r.end) hi = hi ? std::max(*hi, *r.end - 1) : *r.end - 1;
    }
    // Either bound may be missing, for instance when no row has a start, and then both are
    // replaced.
    if (!lo || !hi) {
        // With the day of room on each side, 13 days centred on today.
        lo = today - 5;
        hi = today + 5;
    }
    // The extra day is added only on a side without a chosen date; a chosen date is used as it is.
    TimelineRange range {fromOption.value_or(*lo - 1), toOption.value_or(*hi + 1)};
    // Dates given in reverse order are swapped, so days() is positive for the callers that divide
    // by it.
    if (range.to < range.from) std::swap(range.from, range.to);
    // At least seven days are shown. The start stays and the end moves, even if the end was
    // chosen.
    if (range.to - range.from < 6) range.to = range.from + 6;
    return range;
}

enum class Compression : std::uint8_t { none, compressed };

// Builds one line from the notes that apply, separated by spaces, or an empty text. The result
// affects the layout as well as the wording, because noteHeight reserves space only when there is
// a note.
std::string layoutNotes(std::size_t rowCount, ChartOptions const& options, Compression compression)
{
    std::vector<std::string> notes;
    // The count is mentioned only when rows are missing: 40 rows of 40, or an unknown total, add
    // nothing.
    if (options.totalRows && *options.totalRows > static_cast<std::int64_t>(rowCount))
        notes.push_back(
            "Showing " + std::to_string(rowCount) + " of " + std::to_string(*options.totalRows) + " tasks.");
    switch (options.undrawnBaseline.kind) {
    case UndrawnBaseline::Kind::comparison:
        notes.push_back("Comparison with " +
            (options.undrawnBaseline.name.empty() ? std::string("the other version") : options.undrawnBaseline.name) +
            " not drawn.");
        break;
    case UndrawnBaseline::Kind::file: notes.push_back("Baseline not drawn."); break;
    case UndrawnBaseline::Kind::none: break;
    }
    if (compression == Compression::compressed) notes.push_back("Timeline compressed to fit.");
    std::string joinedNotes;
    for (auto const& note : notes) joinedNotes += (joinedNotes.empty() ? "" : " ") + note;
    return joinedNotes;
}

double noteHeight(std::string const& note)
{
    return note.empty() ? 0 : m::noteH;
}

constexpr ChartColumn kIdColumn {ColumnId::id, "ID", 26, CellAlign::center};

// These columns take 196 points, or 364 with the dates, and the timeline gets the rest of the
// page. Hiding the dates therefore widens the days on the first page across.
std::vector<ChartColumn> firstTileColumns(bool showDates)
{
    std::vector<ChartColumn> columns {kIdColumn, {ColumnId::name, "Task name", 170, CellAlign::left}};
    if (showDates) {
        columns.push_back({ColumnId::duration, "Duration", 44, CellAlign::center});
        columns.push_back({ColumnId::start, "Start", 62, CellAlign::center});
        columns.push_back({ColumnId::finish, "Finish", 62, CellAlign::center});
    }
    return columns;
}

// Later pages across repeat only the number and a narrower name, 156 points, so rows can be
// identified while more width is left for the days.
std::vector<ChartColumn> laterTileColumns()
{
    return {kIdColumn, {ColumnId::name, "Task name", 130, CellAlign::left}};
}

// The table alone: the optional columns join, in order, only while the task
// name keeps at least 180 points.
std::vector<ChartColumn> tableColumns(double innerWidth)
{
    constexpr double kFixed = 248;  // ID, Duration, Start, Finish, % done
    constexpr double kNameMin = 180;
    double room = innerWidth - kFixed;
    // On A4 portrait with 30 point margins the inner width is 535.28, leaving 287.28 for the name.
    // Predecessors fit, as 207.28 remain, but resources would leave 87.28 and are omitted.
    bool const predecessors = room - 80 >= kNameMin;
    if (predecessors) room -= 80;
    bool const resources = room - 120 >= kNameMin;
    if (resources) room -= 120;
    // The name takes all the remaining room, so the table fills the inner width. Changing a width
    // here means changing kFixed or the amounts subtracted above too.
    std::vector<ChartColumn> columns {kIdColumn, {ColumnId::name, "Task name", std::max(80.0, room), CellAlign::left},
        {ColumnId::duration, "Duration", 50, CellAlign::center}, {ColumnId::start, "Start", 64, CellAlign::center},
        {ColumnId::finish, "Finish", 64, CellAlign::center}, {ColumnId::done, "% done", 44, CellAlign::center}};
    if (predecessors) columns.push_back({ColumnId::predecessors, "Predecessors", 80, CellAlign::left});
    if (resources) columns.push_back({ColumnId::resources, "Resource names", 120, CellAlign::left});
    return columns;
}

double widthOf(std::vector<ChartColumn> const& columns)
{
    double sum = 0;
    for (auto const& c : columns) sum += c.width;
    return sum;
}

// ---- Pages ----------------------------------------------------------------

struct PageSize {
    double width = 0;
    double height = 0;
};

PageSize pageSize(Paper paper, Orientation orientation)
{
    PaperChoice const* choice = &paperChoices.front();
    for (auto const& c : paperChoices)
        if (c.paper == paper) choice = &c;
    if (orientation == Orientation::portrait) return {choice->height, choice->width};
    return {choice->width, choice->height};
}

std::size_t rowsPerPageOf(double height, double margin, double noteH)
{
    double const room = height - 2 * margin - m::headerH - m::scaleH - m::footerH - noteH;
    // The limit of one is applied before the cast, so even a page with no room left gives a valid
    // count. Other functions divide by this number and rely on it not being zero.
    return static_cast<std::size_t>(std::max(1.0, std::floor(room / m::rowH)));
}

int pagesTallOf(std::size_t rows, std::size_t rowsPerPage)
{
    // Rounds up: 45 rows at 20 a page take 3 pages. An empty chart still gets one page.
    return static_cast<int>(std::max<std::size_t>(1, (rows + rowsPerPage - 1) / rowsPerPage));
}

// Picks the finest scale whose labels have room, testing the width of one day, then of seven.
// Months have no minimum, so there is an answer for any width.
ChartScale scaleForPointsPerDay(double pointsPerDay)
{
    if (pointsPerDay >= m::dayLabelMin) return ChartScale::day;
    if (pointsPerDay * 7 >= m::weekLabelMin) return ChartScale::week;
    return ChartScale::month;
}

std::optional<ChartScale> chosenScale(ScaleChoice choice)
{
    switch (choice) {
    case ScaleChoice::day: return ChartScale::day;
    case ScaleChoice::week: return ChartScale::week;
    case ScaleChoice::month: return ChartScale::month;
    // Automatic gives nothing, which tells the caller to derive the scale from the width of a day.
    case ScaleChoice::automatic: return std::nullopt;
    }
    return std::nullopt;
}

int pagesWideOf(std::optional<double> option, std::int64_t days)
{
    // An absent, infinite or NaN request counts as one page; 2.6 is rounded to 3 before it is
    // limited.
    double const asked = option && std::isfinite(*option) ? roundHalf(*option) : 1;
    // Pages across are also limited by the number of days, because splitTiles gives at least one
    // day to each tile.
    double const most = static_cast<double>(std::min<std::int64_t>(MAX_PAGES_WIDE, days));
    return static_cast<int>(std::clamp(asked, 1.0, most));
}

// The tiles of g pages across: each tile's timeline room, one points-per-day
// for all, and the days split among the tiles in proportion to their room.
void splitTiles(ChartLayout& layout, TimelineRange range, int g, double innerWidth, bool showDates)
{
    std::vector<double> room;
    layout.tiles.clear();
    for (int a = 0; a < g; ++a) {
        ChartTile tile;
        tile.across = a;
        tile.columns = a == 0 ? firstTileColumns(showDates) : laterTileColumns();
        tile.x0 = layout.margin + widthOf(tile.columns);
        // Tiles differ in room because the first has more columns. The floor of 40 keeps the room
        // positive, and with it the points per day that are used as a divisor below.
        room.push_back(std::max(40.0, innerWidth - widthOf(tile.columns)));
        layout.tiles.push_back(std::move(tile));
    }
    std::int64_t const u = range.days();
    double total = 0;
    for (double x : room) total += x;
    // One width of a day for all tiles keeps bars the same length per day from page to page.
    layout.pointsPerDay = total / static_cast<double>(u);

    // Holds the day offsets where tiles begin, with the total at the end. Rooms of 400 and 600
    // points for 10 days give 100 points a day and the offsets 0, 4 and 10.
    std::vector<std::int64_t> b(static_cast<std::size_t>(g) + 1, 0);
    double running = 0;
    for (int a = 0; a + 1 < g; ++a) {
        running += room[static_cast<std::size_t>(a)];
        auto const even = static_cast<std::int64_t>(roundHalf(running / layout.pointsPerDay));
        // The inner limit gives this tile at least one day; the outer one leaves a day for each
        // tile still to come. Both can hold only while there are at least as many days as tiles.
        b[static_cast<std::size_t>(a) + 1] =
            std::min<std::int64_t>(u - (g - 1 - a), std::max<std::int64_t>(b[static_cast<std::size_t>(a)] + 1, even));
    }
    b[static_cast<std::size_t>(g)] = u;
    for (int a = 0; a < g; ++a) {
        auto& tile = layout.tiles[static_cast<std::size_t>(a)];
        tile.from = static_cast<Day>(range.from + b[static_cast<std::size_t>(a)]);
        // A tile's end is exclusive and equals the next tile's start, unlike the end of the whole
        // range, which is inclusive.
        tile.to = static_cast<Day>(range.from + b[static_cast<std::size_t>(a) + 1]);
    }
}

bool tileHolds(ChartTile const& tile, Day a, Day b)
{
    // The end is included here although it is exclusive for days: a link can finish on the tile's
    // right edge, as one from a task ending on the tile's last day does.
    return a >= tile.from && a <= tile.to && b >= tile.from && b <= tile.to;
}

std::size_t countLinksAcrossPages(ChartLayout const& layout)
{
    if (!layout.showLinks) return 0;
    std::size_t count = 0;
    for (auto const& link : layout.links) {
        // Integer division gives the page down on which a row lies. At 20 rows a page, rows 19 and
        // 20 are neighbours but on different pages.
        bool const sameBand = link.from / layout.rowsPerPage == link.to / layout.rowsPerPage;
        bool const oneTile = std::any_of(layout.tiles.begin(), layout.tiles.end(),
            [&](ChartTile const& tile) { return tileHolds(tile, link.fromDay, link.toDay); });
        // A link is counted once, even when it leaves both its band of rows and its tile. One tile
        // has to hold both of its dates.
        if (!sameBand || !oneTile) ++count;
    }
    return count;
}

// What every layout shares: its rows, links, options and foot.
ChartLayout startLayout(std::vector<GanttTaskRow> const& rows, std::vector<GanttLink> const& links,
    ChartOptions const& options, LayoutKind kind)
{
    ChartLayout layout;
    layout.kind = kind;
    layout.purpose = options.purpose;
    layout.title = options.title;
    layout.siteUrl = options.siteUrl;
    layout.today = options.today;
    layout.showLinks = options.showLinks;
    layout.calendar = options.calendar;
    // The index views the ids of the rows passed in, not of the prepared copies, and is needed
    // only within this function.
    RowIndex const index = indexRows(rows);
    layout.rows = prepareRows(rows, index, options.dates);
    layout.rowCount = rows.size();
    // Links take their dates from the prepared rows, so the rows have to be ready first.
    layout.links = prepareLinks(links, layout.rows, index);
    return layout;
}

}  // namespace

ChartLayout layoutPdfPages(
    std::vector<GanttTaskRow> const& rows, std::vector<GanttLink> const& links, ChartOptions const& options)
{
    // The table has its own columns and no timeline, so it is handed over before any work is done
    // here.
    if (options.content == ChartContent::table) return layoutTablePages(rows, options);
    ChartLayout layout = startLayout(rows, links, options, LayoutKind::pages);
    PageSize const page = pageSize(options.paper, options.orientation);
    layout.width = page.width;
    layout.height = page.height;
    layout.margin = options.margins ? marginPoints(*options.margins) : m::margin;

    TimelineRange const range = dateRange(layout.rows, options.from, options.to, options.today);
    layout.from = range.from;
    layout.to = range.to;
    // The note is settled before the rows per page, since its height is taken from them.
    layout.note = layoutNotes(layout.rowCount, options, Compression::none);

    int const g = pagesWideOf(options.pagesWide, range.days());
    splitTiles(layout, range, g, layout.width - 2 * layout.margin, options.showDates);

    layout.rowsPerPage = rowsPerPageOf(layout.height, layout.margin, noteHeight(layout.note));
    layout.pagesWide = g;
    layout.pagesTall = pagesTallOf(layout.rowCount, layout.rowsPerPage);
    layout.pageCount = layout.pagesTall * g;
    // A chosen scale is kept however narrow the days are; only the automatic choice looks at the
    // width splitTiles has just computed.
    layout.scale = chosenScale(options.scale).value_or(scaleForPointsPerDay(layout.pointsPerDay));
    layout.linksAcrossPages = countLinksAcrossPages(layout);
    // The limit applies to all sheets, down times across. The layout is completed anyway, so the
    // summary can state the number of pages.
    layout.tooLarge = layout.pageCount > m::maxPages;
    return layout;
}

ChartLayout layoutTablePages(std::vector<GanttTaskRow> const& rows, ChartOptions const& options)
{
    // No links are passed on, so none are prepared and the count of links across pages is left
    // alone.
    ChartLayout layout = startLayout(rows, {}, options, LayoutKind::pages);
    layout.content = ChartContent::table;
    layout.showLinks = false;
    layout.calendar = nullptr;
    PageSize const page = pageSize(options.paper, options.orientation);
    layout.width = page.width;
    layout.height = page.height;
    layout.margin = options.margins ? marginPoints(*options.margins) : m::margin;

    // The chosen dates are ignored because no timeline is drawn; the range comes from the tasks
    // alone.
    TimelineRange const range = dateRange(layout.rows, std::nullopt, std::nullopt, options.today);
    layout.from = range.from;
    layout.to = range.to;
    layout.note = layoutNotes(layout.rowCount, options, Compression::none);

    ChartTile tile;
    tile.columns = tableColumns(layout.width - 2 * layout.margin);
    // With columns that fill the inner width, the timeline would begin at the right margin, so it
    // has no room.
    tile.x0 = layout.margin + widthOf(tile.columns);
    tile.from = range.from;
    tile.to = range.to + 1;
    layout.tiles = {std::move(tile)};

    layout.rowsPerPage = rowsPerPageOf(layout.height, layout.margin, noteHeight(layout.note));
    layout.pagesWide = 1;
    layout.pagesTall = pagesTallOf(layout.rowCount, layout.rowsPerPage);
    layout.pageCount = layout.pagesTall;
    layout.scale = ChartScale::day;
    // No days are drawn, so they have no width. Code that divides by this value has to check for
    // the table first.
    layout.pointsPerDay = 0;
    layout.tooLarge = layout.pageCount > m::maxPages;
    return layout;
}

ChartLayout layoutPicture(
    std::vector<GanttTaskRow> const& rows, std::vector<GanttLink> const& links, ChartOptions const& options)
{
    ChartLayout layout = startLayout(rows, links, options, LayoutKind::picture);
    // A picture ignores the margins of the options, as it also does the paper and orientation.
    layout.margin = m::margin;
    TimelineRange const range = dateRange(layout.rows, options.from, options.to, options.today);
    layout.from = range.from;
    layout.to = range.to;
    auto const u = static_cast<double>(range.days());

    ChartTile tile;
    tile.columns = firstTileColumns(options.showDates);
    double const columns = widthOf(tile.columns);
    tile.x0 = layout.margin + columns;
    tile.from = range.from;
    tile.to = range.to + 1;
    layout.tiles = {std::move(tile)};

    auto const asked = chosenScale(options.scale);
    // The automatic choice goes by length: up to 62 days are drawn at day width, up to 400 at week
    // width and longer ranges at month width.
    ChartScale const scale = asked.value_or(u <= 62 ? ChartScale::day
            : u <= 400                              ? ChartScale::week
                                                    : ChartScale::month);
    layout.pointsPerDay = scale == ChartScale::day ? m::pictureDay
        : scale == ChartScale::week                ? m::pictureWeek
                                                   : m::pictureMonth;
    layout.width = 2 * layout.margin + columns + u * layout.pointsPerDay;
    Compression compression = Compression::none;
    // Past the longest edge the days are narrowed until the columns, margins and timeline just
    // fit, but never below 0.2 points a day. At that floor the width can still be too large, which
    // the last check catches.
    if (layout.width > m::maxEdge) {
        compression = Compression::compressed;
        layout.pointsPerDay = std::max(0.2, (m::maxEdge - 2 * layout.margin - columns) / u);
        layout.width = 2 * layout.margin + columns + u * layout.pointsPerDay;
    }
    // Without a chosen scale the labels follow the final width of a day, so compressed days move
    // to weeks or months when their labels no longer fit.
    layout.scale = asked ? *asked : scaleForPointsPerDay(layout.pointsPerDay);
    layout.note = layoutNotes(layout.rowCount, options, compression);
    // An empty chart keeps the height of one row. The note is written first because compression
    // may add to it and so bring in its height.
    layout.height = 2 * layout.margin + m::headerH + m::scaleH +
        static_cast<double>(std::max<std::size_t>(1, layout.rowCount)) * m::rowH + m::footerH + noteHeight(layout.note);

    // All rows share one band and one tile, so no row position can put a link across a page edge.
    layout.rowsPerPage = std::max<std::size_t>(1, layout.rowCount);
    layout.pagesWide = layout.pagesTall = layout.pageCount = 1;
    layout.linksAcrossPages = countLinksAcrossPages(layout);
    // A range so long that even the narrowest days pass the edge (a date typed
    // as the year 0205, say) is as undrawable as a picture too tall.
    layout.tooLarge = layout.height > m::maxEdge || layout.width > m::maxEdge;
    return layout;
}

double pictureScale(ChartLayout const& layout)
{
    double const w = layout.width;
    double const h = layout.height;
    // Takes the smallest of four limits: twice the size, 16000 pixels along either edge and 100
    // million pixels in total. For 10000 by 8000 points these give 2, 1.6, 2 and about 1.118, so
    // the total decides.
    double const s = std::min({2.0, 16000 / w, 16000 / h, std::sqrt(100'000'000 / (w * h))});
    // The floor is applied last and therefore wins over the limits above.
    return std::max(0.25, s);
}

PixelSize pixelSize(ChartLayout const& layout, double scale)
{
    // Rounds each side separately and keeps at least one pixel, so a tiny scale can't give an
    // empty picture.
    return {std::max<std::int64_t>(1, static_cast<std::int64_t>(roundHalf(layout.width * scale))),
        std::max<std::int64_t>(1, static_cast<std::int64_t>(roundHalf(layout.height * scale)))};
}

std::string layoutSummary(ChartLayout const& layout)
{
    auto const pages = [](int n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); };
    bool const tableOnly = layout.content == ChartContent::table;
    // Pictures are handled first because their size is told in pixels and their advice differs
    // from that for pages.
    if (layout.kind == LayoutKind::picture) {
        if (layout.tooLarge)
            return "Too many rows for one picture. Export a PDF instead, which runs onto as many pages as it needs.";
        PixelSize const px = pixelSize(layout, pictureScale(layout));
        return "One picture, " + std::to_string(px.width) + " by " + std::to_string(px.height) + " pixels, in " +
            scaleWord(layout.scale) + ".";
    }
    if (layout.tooLarge) {
        // The advice names only what can help: a table has no date range or pages across to
        // change.
        std::string const lead = "That would be " + std::to_string(layout.pageCount) + " pages. ";
        return lead +
            (tableOnly ? "Choose larger paper or narrower margins."
                       : "Choose larger paper, fewer pages wide or a shorter date range.");
    }
    // Returns before the scale and the links, which mean nothing for a table.
    if (tableOnly) return pages(layout.pageCount) + ", the table only.";
    std::string out = pages(layout.pageCount);
    // Six sheets might read "6 pages, 2 across and 3 down, in weeks."; a single page across leaves
    // out the middle part.
    if (layout.pagesWide > 1)
        out += ", " + std::to_string(layout.pagesWide) + " across and " + std::to_string(layout.pagesTall) + " down";
    out += ", in " + std::string(scaleWord(layout.scale)) + ".";
    // The sentence about links appears only when some are left out, with its verbs matched to one
    // or several.
    if (std::size_t const r = layout.linksAcrossPages; r > 0) {
        out += " " + std::to_string(r) + (r == 1 ? " link crosses" : " links cross") + " a page edge and " +
            (r == 1 ? "is" : "are") + " not drawn.";
    }
    return out;
}

}  // namespace vx
