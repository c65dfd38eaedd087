/*
 * Turns one page of a finished chart layout into a display list of rectangles, lines, paths and
 * texts. `drawPage` picks the page's band of rows and its tile of the timeline, fixes their
 * coordinates in a `PageFrame`, and lets a `PagePainter` append items from the background up to
 * the foot. Days become horizontal positions and rows vertical ones through the frame alone, so
 * bars, links, ticks and shading line up. `timescaleTicks` first gathers candidate ticks for the
 * scale, then sorts them by day and drops those too close together.
 */
#include "export/chart_page.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vx {

namespace m = layoutMetrics;
namespace c = chartColors;

namespace {

// Months count from 1 to 12, hence the step down to a zero-based index.
std::string shortMonth(int month)
{
    return std::string(monthNames[static_cast<std::size_t>(month - 1)], 3);
}

int monthLength(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool const leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The first day of each month that begins inside [from, to), and `from`
// itself, in order.
template <class Visit>
void forEachMonthStart(Day from, Day to, Visit visit)
{
    // A range that opens mid-month still yields its first day: from 15 March the visits are 15
    // March, 1 April, 1 May. An empty range yields none.
    Day day = from;
    while (day < to) {
        CivilDate const civil = civilFromDay(day);
        visit(day, civil);
        int const next = civil.month == 12 ? 1 : civil.month + 1;
        int const year = civil.month == 12 ? civil.year + 1 : civil.year;
        auto const start = dayFromCivil(year, next, 1);
        // Without a day number for the next month the walk cannot go on, so it ends with the
        // months visited so far.
        if (!start) break;
        day = *start;
    }
}

std::string monthAndYear(CivilDate const& civil)
{
    return shortMonth(civil.month) + " " + std::to_string(civil.year);
}

void addMajorsByMonth(std::vector<ScaleTick>& ticks, Day from, Day to)
{
    forEachMonthStart(from, to, [&](Day day, CivilDate const& civil) {
        ticks.push_back({day, true, monthAndYear(civil)});
    });
}

Day firstMondayFrom(Day day)
{
    // Relies on Monday being weekday 1: a Monday gives 7 % 7 = 0 and stays put, a Wednesday (3)
    // gives 5 and moves to the next Monday.
    return day + (8 - weekdayOf(day)) % 7;
}

std::vector<ScaleTick> dayTicks(Day from, Day to, double pointsPerDay)
{
    std::vector<ScaleTick> ticks;
    addMajorsByMonth(ticks, from, to);
    auto const minor = [&](Day day) { ticks.push_back({day, false, std::to_string(civilFromDay(day).day)}); };
    // At 12 points a day or more every day is marked. Below that only Mondays are, while a week
    // still spans 30 points (about 4.3 points a day), and under that the month marks stand alone.
    if (pointsPerDay >= m::dayLabelMin) {
        for (Day d = from; d < to; ++d) minor(d);
    } else if (pointsPerDay * 7 >= m::weekLabelMin) {
        for (Day d = firstMondayFrom(from); d < to; d += 7) minor(d);
    }
    return ticks;
}

std::vector<ScaleTick> weekTicks(Day from, Day to, double pointsPerDay)
{
    std::vector<ScaleTick> ticks;
    addMajorsByMonth(ticks, from, to);
    // At 4 points a day a week is 28 points, under the 30 a label needs, so every second Monday is
    // marked. The two-week step counts from the first Monday of the given range, not from a fixed
    // date.
    int const step = pointsPerDay * 7 < m::weekLabelMin ? 14 : 7;
    for (Day d = firstMondayFrom(from); d < to; d += step) {
        CivilDate const civil = civilFromDay(d);
        ticks.push_back({d, false, std::to_string(civil.day) + " " + shortMonth(civil.month)});
    }
    return ticks;
}

std::vector<ScaleTick> monthTicks(Day from, Day to, double pointsPerDay)
{
    std::vector<ScaleTick> ticks;
    int index = 0;
    forEachMonthStart(from, to, [&](Day day, CivilDate const& civil) {
        // The first day of the range also carries the year, so a tile that opens in, say, May
        // still names its year before the next January.
        if (civil.month == 1 || day == from) ticks.push_back({day, true, std::to_string(civil.year)});
        // Measured for each month by its own length. When a month is too narrow, only every third
        // one counted from the start of the range is marked: at 0.5 points a day a 31-day month
        // has 15.5 points, so the months at index 0, 3, 6 and so on remain.
        bool const roomy = pointsPerDay * monthLength(civil.year, civil.month) >= m::monthLabelMin;
        if (roomy || index % 3 == 0) ticks.push_back({day, false, shortMonth(civil.month)});
        ++index;
    });
    return ticks;
}

// A range of centuries on a page (one date typed as the year 0205, say) puts
// months a fraction of a point apart: thousands of hair lines a page, and a
// PDF of hundreds of megabytes for a large plan. A tick closer than two points
// to the last one kept of its kind shows nothing that one line does not, so it
// is left out; the ticks of any range a page can show apart are all kept.
constexpr double kMinTickGap = 2;

std::vector<ScaleTick> thinned(std::vector<ScaleTick> ticks, double pointsPerDay)
{
    std::optional<Day> lastMajor;
    std::optional<Day> lastMinor;
    std::vector<ScaleTick> kept;
    kept.reserve(ticks.size());
    for (auto& tick : ticks) {
        // Majors and minors are thinned apart, because a month mark and a day mark may share a day
        // and both must stay.
        std::optional<Day>& last = tick.major ? lastMajor : lastMinor;
        // The gap is taken from the last tick kept, not the last one seen, so dropped ticks cannot
        // add up to a long blank. With month marks at 0.05 points a day from 1 January, 1 February
        // lies 1.55 points on and is dropped, while 1 March at 2.95 is kept.
        if (last && (tick.day - *last) * pointsPerDay < kMinTickGap) continue;
        last = tick.day;
        kept.push_back(std::move(tick));
    }
    return kept;
}

// ---- Drawing --------------------------------------------------------------

struct PageFrame {
    // Held by reference: the layout and its tile must outlive the frame.
    ChartLayout const& layout;
    ChartTile const& tile;
    std::size_t first = 0;  // the page's first row
    std::size_t count = 0;  // rows on the page
    double right = 0;  // where the timeline ends
    double v = 0;  // top of the timescale band
    double s = 0;  // top of the rows
    double t = 0;  // bottom of the rows
    bool table = false;

    // Takes a fractional day so that the progress fill can end partway through one.
    double x(double day) const { return tile.x0 + (day - tile.from) * layout.pointsPerDay; }
    // The subtraction is unsigned, so a row before `first` would wrap to a huge number. Callers
    // pass only rows of this page.
    double rowTop(std::size_t row) const { return s + static_cast<double>(row - first) * m::rowH; }
    double rowMiddle(std::size_t row) const { return rowTop(row) + m::rowH / 2; }
};

class PagePainter {
public:
    PagePainter(PageFrame const& frame, DisplayList& out)
        : f_(frame)
        , out_(out)
    {
    }

    // Items are built where they lie in the list.
    template <class Item>
    Item& add()
    {
        // The reference is for filling in the item at once. Adding another item may move the
        // list's storage and leave it dangling.
        return std::get<Item>(out_.emplace_back(std::in_place_type<Item>));
    }
    void rect(double x, double y, double w, double h, std::string_view fill)
    {
        auto& r = add<RectItem>();
        r.x = x, r.y = y, r.w = w, r.h = h, r.fill = fill;
    }
    void line(double x1, double y1, double x2, double y2, std::string_view stroke, double width,
        std::initializer_list<double> dash = {})
    {
        auto& l = add<LineItem>();
        l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.stroke = stroke, l.width = width;
        l.dash = dash;
    }
    void path(std::initializer_list<double> points, std::string_view fill, std::string_view stroke, double width)
    {
        auto& p = add<PathItem>();
        p.points = points;
        // A shape with a fill is closed; one with only a stroke, such as a link's line, stays
        // open.
        p.closed = !fill.empty();
        p.fill = fill, p.stroke = stroke, p.width = width;
    }
    void filled(std::initializer_list<double> points, std::string_view fill) { path(points, fill, {}, 1); }
    void text(double x, double y, std::string text, double size, std::string_view color,
        FontWeight weight = FontWeight::regular, TextAlign align = TextAlign::left)
    {
        // Blank cells, and labels that fitting has cut down to nothing, add no item.
        if (text.empty()) return;
        auto& t = add<TextItem>();
        t.x = x, t.y = y, t.text = std::move(text), t.size = size, t.color = color, t.weight = weight, t.align = align;
    }

    void titleAndPageNumber(int page);
    void nonWorkingShade();
    void timescale();
    void columnHeaders();
    void rows();
    void links();
    void todayLine();
    void frame();
    void foot();

private:
    void cells(std::size_t row, double middle);
    void bar(std::size_t row, double middle);
    void link(PreparedLink const& link);

    PageFrame const& f_;
    DisplayList& out_;
};

void PagePainter::titleAndPageNumber(int page)
{
    auto const& l = f_.layout;
    // The 90 points taken off the title's room keep it clear of the page number on the right. They
    // are taken off even when no number is drawn.
    text(l.margin, l.margin + 13, fitText(l.title, l.width - 2 * l.margin - 90, m::titleSize, FontWeight::bold),
        m::titleSize, c::text, FontWeight::bold);
    if (l.kind == LayoutKind::pages && l.pageCount > 1) {
        text(l.width - l.margin, l.margin + 13,
            "Page " + std::to_string(page + 1) + " of " + std::to_string(l.pageCount), m::fontSize, c::muted,
            FontWeight::regular, TextAlign::right);
    }
}

void PagePainter::nonWorkingShade()
{
    auto const& l = f_.layout;
    // Shading is left out where a day is narrower than 2.5 points, on the month scale, and when
    // the layout has no calendar.
    if (l.scale == ChartScale::month || l.pointsPerDay < m::shadeMin || !l.calendar) return;
    Day runStart = 0;
    bool inRun = false;
    // Adjoining days off become one rectangle: a free Saturday and Sunday give a single one two
    // days wide, closed when Monday turns out to be a working day. Calling it with no run open
    // does nothing.
    auto const close = [&](Day end) {
        if (inRun) rect(f_.x(runStart), f_.s, (end - runStart) * l.pointsPerDay, f_.t - f_.s, c::shade);
        inRun = false;
    };
    for (Day d = f_.tile.from; d < f_.tile.to; ++d) {
        if (l.calendar->isWorkingDay(d)) {
            close(d);
        } else if (!inRun) {
            runStart = d;
            inRun = true;
        }
    }
    // A run that reaches the end of the tile meets no working day to close it, so it is closed
    // here.
    close(f_.tile.to);
}

void PagePainter::timescale()
{
    auto const& l = f_.layout;
    // Majors are written in the upper half of the band and minors in the lower half, so ticks of
    // different kinds on the same day do not collide.
    double const middle = f_.v + m::scaleH / 2;
    line(f_.tile.x0, middle, f_.right, middle, c::rule, 0.5);
    std::vector<ScaleTick> const ticks = timescaleTicks(l.scale, f_.tile.from, f_.tile.to, l.pointsPerDay);
    // Each label gets the room up to the next tick of its kind.
    auto const nextX = [&](std::size_t i, bool major) {
        for (std::size_t j = i + 1; j < ticks.size(); ++j)
            if (ticks[j].major == major) return f_.x(ticks[j].day);
        // The last tick of its kind has the rest of the timeline for its label.
        return f_.right;
    };
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        auto const& tick = ticks[i];
        double const x = f_.x(tick.day);
        if (tick.major) {
            line(x, f_.v, x, middle, c::rule, 0.5);
            text(x + 2, f_.v + 10, fitText(tick.label, nextX(i, true) - x - 4, m::smallSize, FontWeight::bold),
                m::smallSize, c::text, FontWeight::bold);
        } else {
            // Minor ticks run on down through the rows as grid lines, while major ticks stop at
            // the middle of the band.
            line(x, middle, x, f_.t, c::grid, 0.4);
            text(x + 2, f_.v + 24, fitText(tick.label, nextX(i, false) - x - 3, m::smallSize, FontWeight::regular),
                m::smallSize, c::muted);
        }
    }
}

void PagePainter::columnHeaders()
{
    double x = f_.layout.margin;
    for (auto const& column : f_.tile.columns) {
        std::string label = fitText(column.label, column.width - 2 * m::cellPad, m::smallSize, FontWeight::bold);
        if (column.align == CellAlign::center)
            text(x + column.width / 2, f_.v + 18, std::move(label), m::smallSize, c::text, FontWeight::bold,
                TextAlign::center);
        else
            text(x + m::cellPad, f_.v + 18, std::move(label), m::smallSize, c::text, FontWeight::bold);
        x += column.width;
        // The column that ends where the timeline starts gets the heavier rule. The comparison
        // allows a small difference because `x` is a sum of floating-point widths.
        bool const edge = std::abs(x - f_.tile.x0) < 0.001;
        line(x, f_.v, x, f_.t, edge ? c::rule : c::grid, edge ? 0.8 : 0.5);
    }
}

std::string_view cellText(PreparedRow const& row, ColumnId column)
{
    switch (column) {
    case ColumnId::id: return row.rowNumber;
    case ColumnId::name: return row.name;
    case ColumnId::duration: return row.dur;
    case ColumnId::start: return row.startLabel;
    case ColumnId::finish: return row.endLabel;
    case ColumnId::done: return row.done;
    case ColumnId::predecessors: return row.preds;
    case ColumnId::resources: return row.resourceNames;
    }
    return {};
}

void PagePainter::cells(std::size_t at, double middle)
{
    PreparedRow const& row = f_.layout.rows[at];
    // Text is placed by its baseline, so it is set 0.35 of the font size below the row's middle
    // (2.6 points at 7.5) to look centred.
    double const baseline = middle + m::fontSize * 0.35;
    double x = f_.layout.margin;
    for (auto const& column : f_.tile.columns) {
        double const room = column.width - 2 * m::cellPad;
        if (column.id == ColumnId::id) {
            text(x + column.width / 2, baseline, fitText(row.rowNumber, room, m::fontSize, FontWeight::regular),
                m::fontSize, c::muted, FontWeight::regular, TextAlign::center);
        } else if (column.id == ColumnId::name) {
            // The name keeps to its column however deep its indent.
            double const indent = std::min(row.depth, m::maxIndentLevels) * m::indent;
            FontWeight const weight = row.type == GanttRowType::summary ? FontWeight::bold : FontWeight::regular;
            // The indent comes off the room as well as moving the text. It stops growing at six
            // levels, 48 points, so a row nine deep starts where one six deep does.
            text(x + m::cellPad + indent, baseline, fitText(row.name, room - indent, m::fontSize, weight), m::fontSize,
                c::text, weight);
        } else if (column.align == CellAlign::center) {
            text(x + column.width / 2, baseline,
                fitText(cellText(row, column.id), room, m::fontSize, FontWeight::regular), m::fontSize, c::text,
                FontWeight::regular, TextAlign::center);
        } else {
            text(x + m::cellPad, baseline, fitText(cellText(row, column.id), room, m::fontSize, FontWeight::regular),
                m::fontSize, c::text);
        }
        x += column.width;
    }
}

void PagePainter::bar(std::size_t at, double middle)
{
    PreparedRow const& row = f_.layout.rows[at];
    ChartTile const& tile = f_.tile;
    // A row without a start has no place on the timeline, and only its cells are drawn.
    if (!row.start) return;
    Day const start = *row.start;
    if (row.type == GanttRowType::milestone) {
        // A milestone needs no end. The tile's last bound is exclusive, so one on the day where
        // two tiles meet is drawn on the later tile only.
        if (start < tile.from || start >= tile.to) return;
        double const x = f_.x(start);
        double const half = m::milestoneHalf;
        filled({x, middle - half, x + half, middle, x, middle + half, x - half, middle}, row.color);
        return;
    }
    if (!row.end) return;
    Day const end = *row.end;
    // The bar is cut to the tile. A bar over days 5 to 15 with tiles meeting at day 10 is drawn as
    // 5 to 10 on one and 10 to 15 on the next, and a bar wholly outside leaves nothing.
    Day const from = std::max(start, tile.from);
    Day const to = std::min(end, tile.to);
    if (to <= from) return;
    double const left = f_.x(from);
    double const width = f_.x(to) - left;
    if (row.type == GanttRowType::summary) {
        double const top = middle - m::summaryH / 2;
        rect(left, top, width, m::summaryH, row.color);
        // The pointed ends mark the summary's true start and finish, not the cuts between tiles,
        // so a summary that runs over two tiles has one point on each.
        if (start >= tile.from && start < tile.to) {
            double const x = f_.x(start);
            filled({x, top, x + 3.5, top, x, middle + 5.5}, row.color);
        }
        // One comparison is enough here: the clipped range is not empty, so the end already lies
        // after the tile's first day.
        if (end <= tile.to) {
            double const x = f_.x(end);
            filled({x, top, x - 3.5, top, x, middle + 5.5}, row.color);
        }
        return;
    }
    double const top = middle - m::barH / 2;
    rect(left, top, width, m::barH, row.lightColor);
    if (row.progress > 0) {
        // Progress is a share of the whole task, not of the part on this tile. A task over days 0
        // to 10 at 50% is done up to day 5: a tile starting on day 4 fills 4 to 5, and one
        // starting on day 6 fills nothing. Values over 100 count as 100.
        double const done = std::min(start + (end - start) * std::min(100.0, row.progress) / 100, double(tile.to));
        if (done > from) rect(left, top, f_.x(done) - left, m::barH, row.color);
    }
}

void PagePainter::rows()
{
    auto const& l = f_.layout;
    for (std::size_t at = f_.first; at < f_.first + f_.count; ++at) {
        double const top = f_.rowTop(at);
        double const middle = top + m::rowH / 2;
        line(l.margin, top + m::rowH, f_.right, top + m::rowH, c::grid, 0.5);
        cells(at, middle);
        // The table alone has no timeline to put bars on.
        if (!f_.table) bar(at, middle);
    }
}

void PagePainter::link(PreparedLink const& link)
{
    double const p = f_.x(link.fromDay);
    double const l = f_.x(link.toDay);
    double const v = f_.rowMiddle(link.from);
    double const k = f_.rowMiddle(link.to);
    bool const intoStart = linkEntersStart(link.type);
    // The line first runs 4 points clear of the predecessor, to the left from a start and to the
    // right from an end. `c2` is the matching point outside the successor.
    double const c1 = linkLeavesStart(link.type) ? p - 4 : p + 4;
    double const c2 = intoStart ? l - 4 : l + 4;
    // One vertical stretch is enough when the line can turn at `c1` and still reach the successor
    // from its proper side. For a finish-to-start link leaving at 100 and entering at 120, `c1` is
    // 104 and `c2` 116, so it is. Entering at 102 puts `c2` at 98, and the line has to double
    // back.
    bool const straight = intoStart ? c1 <= c2 : c1 >= c2;
    if (straight) {
        path({p, v, c1, v, c1, k, l, k}, {}, c::link, 0.6);
    } else {
        // Eight points is half a row, so the stretch that doubles back runs along the edge between
        // rows, on the side facing the successor, instead of through a bar.
        double const j = k > v ? v + 8 : v - 8;
        path({p, v, c1, v, c1, j, c2, j, c2, k, l, k}, {}, c::link, 0.6);
    }
    // The arrowhead's tip touches the successor's edge and its base lies on the side the line
    // comes from.
    double const back = intoStart ? l - 3.5 : l + 3.5;
    filled({l, k, back, k - 2.2, back, k + 2.2}, c::link);
}

void PagePainter::links()
{
    auto const& l = f_.layout;
    if (!l.showLinks || f_.table) return;
    // A link is drawn only when both its ends are on this page, which also keeps `rowMiddle`
    // within the page's rows.
    auto const onPage = [&](std::size_t row) { return row >= f_.first && row < f_.first + f_.count; };
    // The last bound is included here, unlike for bars: a task that fills the tile's last day has
    // its exclusive end exactly at `tile.to`.
    auto const onTile = [&](Day d) { return d >= f_.tile.from && d <= f_.tile.to; };
    for (auto const& each : l.links)
        if (onPage(each.from) && onPage(each.to) && onTile(each.fromDay) && onTile(each.toDay)) link(each);
}

void PagePainter::todayLine()
{
    Day const today = f_.layout.today;
    // The exclusive last bound puts the line on one tile only when today is the day two tiles
    // meet.
    if (f_.table || today < f_.tile.from || today >= f_.tile.to) return;
    double const x = f_.x(today);
    line(x, f_.s, x, f_.t, c::today, 0.8, {3, 2});
}

void PagePainter::frame()
{
    double const left = f_.layout.margin;
    line(left, f_.v, f_.right, f_.v, c::rule, 0.5);
    line(left, f_.t, f_.right, f_.t, c::rule, 0.5);
    line(left, f_.v, left, f_.t, c::rule, 0.5);
}

// The site's address as the foot shows it: no scheme, no trailing slashes.
std::string siteAddress(std::string_view url)
{
    for (std::string_view scheme : {"https://", "http://"}) {
        if (url.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
                return a == (b >= 'A' && b <= 'Z' ? b + 32 : b);
            })) {
            url.remove_prefix(scheme.size());
            // At most one scheme is taken off.
            break;
        }
    }
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return std::string(url);
}

void PagePainter::foot()
{
    auto const& l = f_.layout;
    // The bottom line of text sits just above the margin; a note goes one line (10.5 points)
    // higher, so the two do not overlap.
    double const u = l.height - l.margin - 4;
    if (!l.note.empty())
        text(l.margin, u - m::noteH, fitText(l.note, l.width - 2 * l.margin, m::smallSize, FontWeight::regular),
            m::smallSize, c::text);
    std::string left;
    if (f_.table)
        left = std::to_string(l.rowCount) + (l.rowCount == 1 ? " task" : " tasks");
    else
        left = footDate(l.from) + " to " + footDate(l.to) + ", in " + scaleWord(l.scale);
    text(l.margin, u, std::move(left), m::smallSize, c::muted);
    std::string credit = l.purpose == LayoutPurpose::printing ? "Printed" : "Exported";
    credit += " from Vendrix Schedule, " + footDate(l.today);
    // An address that is empty, or nothing but a scheme and slashes, leaves the credit without a
    // site.
    if (std::string const site = siteAddress(l.siteUrl); !site.empty()) credit += ". " + site + "/schedule";
    text(l.width - l.margin, u, std::move(credit), m::smallSize, c::muted, FontWeight::regular, TextAlign::right);
}

}  // namespace

std::vector<ScaleTick> timescaleTicks(ChartScale scale, Day from, Day to, double pointsPerDay)
{
    std::vector<ScaleTick> ticks;
    switch (scale) {
    case ChartScale::day: ticks = dayTicks(from, to, pointsPerDay); break;
    case ChartScale::week: ticks = weekTicks(from, to, pointsPerDay); break;
    case ChartScale::month: ticks = monthTicks(from, to, pointsPerDay); break;
    }
    // Majors were gathered before minors on the day and week scales, so the two runs need merging
    // by day. A stable sort keeps the major first where both fall on the same day.
    std::stable_sort(ticks.begin(), ticks.end(), [](ScaleTick const& a, ScaleTick const& b) { return a.day < b.day; });
    return thinned(std::move(ticks), pointsPerDay);
}

DisplayList drawPage(ChartLayout const& layout, int page)
{
    // A page number outside the layout, or a layout without tiles, gives an empty list. Otherwise
    // `pagesWide` must be at least 1 and `tiles` must hold that many entries, since both are used
    // unchecked below.
    if (page < 0 || page >= layout.pageCount || layout.tiles.empty()) return {};
    // Pages run across the timeline before moving down the rows. With 3 pages across, page 4
    // (counted from 0) is band 1, tile 1: the second set of rows and the second slice of time.
    auto const band = static_cast<std::size_t>(page / layout.pagesWide);
    ChartTile const& tile = layout.tiles[static_cast<std::size_t>(page % layout.pagesWide)];
    PageFrame frame {layout, tile};
    frame.table = layout.content == ChartContent::table;
    // Held to the number of rows, so the subtraction for `count` cannot wrap below zero.
    frame.first = std::min(band * layout.rowsPerPage, layout.rows.size());
    frame.count = std::min(layout.rowsPerPage, layout.rows.size() - frame.first);
    // A timeline shorter than the page ends at its last day, and one that would run over stops at
    // the margin.
    frame.right = std::min(layout.width - layout.margin, frame.x(tile.to));
    frame.v = layout.margin + m::headerH;
    frame.s = frame.v + m::scaleH;
    // A page without rows still gets the height of one, so the frame does not collapse. With a
    // margin of 30 the band starts at 54 and the rows at 82, and ten rows end at 242.
    frame.t = frame.s + static_cast<double>(std::max<std::size_t>(1, frame.count)) * m::rowH;

    DisplayList out;
    // Only an estimate to save regrowth; the list may still grow past it.
    out.reserve(16 + frame.count * 10);
    PagePainter paint(frame, out);
    // The order of these calls is the stacking order: the page colour and the shading come first
    // so that they lie under the grid, bars and text. The frame must be complete by now, since the
    // painter reads it through a reference.
    paint.rect(0, 0, layout.width, layout.height, c::page);
    paint.titleAndPageNumber(page);
    paint.rect(layout.margin, frame.v, frame.right - layout.margin, m::scaleH, c::band);
    paint.nonWorkingShade();
    if (!frame.table) paint.timescale();
    paint.columnHeaders();
    paint.rows();
    paint.links();
    paint.todayLine();
    paint.frame();
    paint.foot();
    return out;
}

}  // namespace vx
