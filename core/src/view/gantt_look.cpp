/*
 * Answers how the chart looks from constant tables and small functions that keep no state between
 * calls. Bar colours and the legend read the same band table, so they agree. For the timeline,
 * defaultTimelineScale picks a scale, timelineScaleConfig gives its header rows and column width,
 * timelineSpan the days to cover, and scaleCells cuts a range of days into cells with cellStart
 * and cellEnd. Constraint functions turn a type and its date into a label, a sort key or a date to
 * pin.
 */
#include "view/gantt_look.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

// Bounds must rise from band to band, because floatColor takes the first band that reaches the
// value: 3.5 days misses the first and lands in the second. The infinite last bound catches the
// rest. The legend lists the bands in this order.
std::array<FloatBand, 3> const floatBands = {{
    {3, "#f59e0b", "1 to 3 days float"},
    {7, "#3b82f6", "4 to 7 days float"},
    {std::numeric_limits<double>::infinity(), "#22c55e", "8 days or more"},
}};

// The legend adds these in table order when the task path is shown.
std::array<TaskPathStyle, 4> const taskPathStyles = {{
    {PathRole::drivingPredecessor, "#c2410c", 3, "Driving predecessor"},
    {PathRole::predecessor, "#fb923c", 2, "Predecessor"},
    {PathRole::drivenSuccessor, "#6d28d9", 3, "Driven successor"},
    {PathRole::successor, "#a78bfa", 2, "Successor"},
}};

std::array<MenuEntry, 5> const chartMenuOptions = {{
    {"Task details", TaskCommand::details},
    {"Insert task above", TaskCommand::insert},
    {"Delete task", TaskCommand::deleteTask},
    {"Indent", TaskCommand::indent},
    {"Outdent", TaskCommand::outdent},
}};

namespace {

constexpr char const* kCriticalLabel = "Critical path";
// The mean Gregorian month, about 30.44 days. Dividing by it keeps the Month scale linear in days
// although real months differ in length.
constexpr double kDaysPerMonth = 365.2425 / 12;

// Relies on weekdayOf being 0 for a Sunday: a Wednesday, 3, goes back three days.
Day sundayOnOrBefore(Day day)
{
    return day - weekdayOf(day);
}

Day firstOfMonth(Day day)
{
    CivilDate const c = civilFromDay(day);
    return *dayFromCivil(c.year, c.month, 1);
}

// December rolls over to January of the next year. When that date cannot be named, the answer is
// kLastDay, so near the end of the range the result need not lie after the given day.
Day firstOfNextMonth(Day day)
{
    CivilDate const c = civilFromDay(day);
    int const year = c.month == 12 ? c.year + 1 : c.year;
    int const month = c.month == 12 ? 1 : c.month + 1;
    return dayFromCivil(year, month, 1).value_or(kLastDay);
}

Day firstOfYear(Day day)
{
    return *dayFromCivil(civilFromDay(day).year, 1, 1);
}

Day nextYear(Day day)
{
    return dayFromCivil(civilFromDay(day).year + 1, 1, 1).value_or(kLastDay);
}

// Rounds a day down to the start of the cell that holds it.
Day cellStart(ScaleUnit unit, Day day)
{
    switch (unit) {
    case ScaleUnit::day: return day;
    case ScaleUnit::week: return sundayOnOrBefore(day);
    case ScaleUnit::month: return firstOfMonth(day);
    case ScaleUnit::year: return firstOfYear(day);
    }
    return day;
}

// Expects a start that cellStart has aligned: a week simply adds seven days. The end is exclusive
// and serves as the start of the next cell.
Day cellEnd(ScaleUnit unit, Day start)
{
    switch (unit) {
    case ScaleUnit::day: return start + 1;
    case ScaleUnit::week: return start + 7;
    case ScaleUnit::month: return firstOfNextMonth(start);
    case ScaleUnit::year: return nextYear(start);
    }
    return start + 1;
}

}  // namespace

char const* floatColor(std::optional<double> floatDays)
{
    // Unknown, zero and negative float share the neutral colour.
    if (!floatDays || *floatDays <= 0) return kNoFloatColor;
    for (FloatBand const& band : floatBands)
        if (*floatDays <= band.upToDays) return band.color;
    // With an infinite last bound, only a NaN gets past the loop.
    return floatBands.back().color;
}

std::vector<LegendEntry> legendEntries(bool hasFloat, ViewFlags const& flags, bool offPathZeroFloat)
{
    std::vector<LegendEntry> out;
    if (!hasFloat) {
        if (flags.criticalPath) out.push_back({criticalBarColor, kCriticalLabel});
        // Without float data every non-critical bar gets the neutral colour, so the bands are left
        // out and the entry says why.
        out.push_back({kNoFloatColor, "Float not in this file"});
    } else {
        if (flags.criticalPath) {
            out.push_back({criticalBarColor, kCriticalLabel});
            // With the critical path shown, the neutral colour needs an entry only when the caller
            // reports zero-float tasks off that path. With it hidden, the entry is always listed.
            if (offPathZeroFloat) out.push_back({kNoFloatColor, "No float"});
        } else {
            out.push_back({kNoFloatColor, "No float"});
        }
        for (FloatBand const& band : floatBands) out.push_back({band.color, band.label});
    }
    if (flags.taskPath)
        for (TaskPathStyle const& style : taskPathStyles) out.push_back({style.color, style.label});
    return out;
}

LegendEntry nonWorkingLegendEntry(bool hasWorkCalendar)
{
    return {NON_WORKING_COLOR, hasWorkCalendar ? "Non-working day" : "Weekend (no calendar in this file)"};
}

char const* constraintLabel(Constraint type)
{
    switch (type) {
    case Constraint::ASAP: return "As soon as possible";
    case Constraint::ALAP: return "As late as possible";
    case Constraint::MSO: return "Must start on";
    case Constraint::MFO: return "Must finish on";
    case Constraint::SNET: return "Start no earlier than";
    case Constraint::SNLT: return "Start no later than";
    case Constraint::FNET: return "Finish no earlier than";
    case Constraint::FNLT: return "Finish no later than";
    }
    return "";
}

// constraintDateFor uses this to choose between a task's start and its finish.
ConstraintAnchor constraintAnchor(Constraint type)
{
    switch (type) {
    case Constraint::MFO:
    case Constraint::FNET:
    case Constraint::FNLT: return ConstraintAnchor::finish;
    case Constraint::MSO:
    case Constraint::SNET:
    case Constraint::SNLT: return ConstraintAnchor::start;
    case Constraint::ASAP:
    case Constraint::ALAP: break;
    }
    return ConstraintAnchor::none;
}

CoreText constraintText(Constraint type, DateText const& date)
{
    if (type == Constraint::ASAP) return {};
    CoreText out(constraintLabel(type));
    // The date is read only for dated types, so a date left on another type does not show.
    std::optional<Day> const day = isDatedConstraint(type) ? date.day() : std::nullopt;
    // The ": " merges into the label's text part, leaving two parts, such as "Must start on: " and
    // the day.
    if (day) out.add(": ").add(*day, DateStyle::label);
    return out;
}

std::optional<std::string> constraintSortKey(Constraint type, DateText const& date)
{
    if (type == Constraint::ASAP) return std::nullopt;
    std::optional<Day> const day = date.day();
    // The type's number comes first, so it outranks the date. Without a readable date the key ends
    // at the colon and sorts before the dated keys of its type. Unlike constraintText, this takes
    // a date on any type but ASAP.
    return std::to_string(static_cast<int>(type)) + ":" + (day ? dayKey(*day) : std::string());
}

std::optional<std::string> constraintDateFor(ChartTask const& task, Constraint type)
{
    switch (constraintAnchor(type)) {
    case ConstraintAnchor::finish: return task.dueDate ? std::optional(dayKey(*task.dueDate)) : std::nullopt;
    case ConstraintAnchor::start: return task.startDate ? std::optional(dayKey(*task.startDate)) : std::nullopt;
    case ConstraintAnchor::none: break;
    }
    return std::nullopt;
}

std::string resourceDisplayName(ChartModel const& model, std::string_view resourceUid)
{
    std::optional<Text> const name = model.resourceName(resourceUid);
    // An empty name counts as no name, so the uid is shown instead of a blank.
    if (name && !name->empty()) return name->str();
    return "Resource " + std::string(resourceUid);
}

char const* scaleName(TimelineScale scale)
{
    switch (scale) {
    case TimelineScale::day: return "Day";
    case TimelineScale::week: return "Week";
    case TimelineScale::month: return "Month";
    }
    return "Week";
}

// Matches exactly, including case. Any other name, "Year" among them, gives nothing, which
// defaultTimelineScale turns into Month.
std::optional<TimelineScale> scaleFromName(std::string_view name)
{
    if (name == "Day") return TimelineScale::day;
    if (name == "Week") return TimelineScale::week;
    if (name == "Month") return TimelineScale::month;
    return std::nullopt;
}

double stepZoom(double width, ZoomDirection direction)
{
    double const next = width + (direction == ZoomDirection::in ? ZOOM_STEP_PX : -ZOOM_STEP_PX);
    // Steps stop at the limits: zooming in from 290 gives 300, not 305, and out from 25 gives 20,
    // not 10.
    return std::clamp(next, ZOOM_MIN_PX, ZOOM_MAX_PX);
}

TimelineScale defaultTimelineScale(ChartModel const& model)
{
    return scaleFromName(autoZoomScale(model.tasks)).value_or(TimelineScale::month);
}

bool scaleShowsDays(TimelineScale scale)
{
    return scale == TimelineScale::day;
}

// The width belongs to a column of the lower row. At these defaults a day takes 40 px at the Day
// scale, 10 px at Week (70 / 7) and about 4.3 px at Month.
TimelineScaleConfig timelineScaleConfig(TimelineScale scale)
{
    switch (scale) {
    case TimelineScale::day:
        return {40, {{ScaleUnit::month, DateStyle::monthYear}, {ScaleUnit::day, DateStyle::dayOfMonth}}};
    case TimelineScale::week:
        return {70, {{ScaleUnit::month, DateStyle::monthYear}, {ScaleUnit::week, DateStyle::monthDay}}};
    case TimelineScale::month:
        return {130, {{ScaleUnit::year, DateStyle::year}, {ScaleUnit::month, DateStyle::monthShort}}};
    }
    return {70, {}};
}

double pixelsPerDay(TimelineScale scale, double columnWidth)
{
    switch (scale) {
    case TimelineScale::day: return columnWidth;
    case TimelineScale::week: return columnWidth / 7;
    case TimelineScale::month: return columnWidth / kDaysPerMonth;
    }
    return columnWidth;
}

// Cells stay whole, so the first may begin before `from` and the last may end after `to`. Weeks
// from a Wednesday to the following Tuesday give two cells, both starting on Sundays. An empty or
// reversed range gives none.
std::vector<ScaleCell> scaleCells(ScaleUnit unit, Day from, Day to)
{
    std::vector<ScaleCell> out;
    if (to <= from) return out;
    for (Day start = cellStart(unit, from); start < to;) {
        Day const end = cellEnd(unit, start);
        out.push_back({start, end});
        // Month and year ends are capped at kLastDay; without this check a cell that no longer
        // advances would repeat forever.
        if (end <= start) break;  // the last day a date can name
        start = end;
    }
    return out;
}

DayRange timelineSpan(ChartModel const& model, TimelineScale scale, Day today)
{
    std::optional<Day> first;
    std::optional<Day> last;
    for (ChartTask const& t : model.tasks) {
        if (!t.startDate || !t.dueDate) continue;
        // value_or seeds the minimum with the task's own start the first time. Tasks lacking
        // either date are skipped.
        first = std::min(first.value_or(*t.startDate), *t.startDate);
        // Taking the later of finish and start keeps a task whose finish precedes its start inside
        // the span.
        last = std::max(last.value_or(*t.dueDate), std::max(*t.dueDate, *t.startDate));
    }
    Day const from = first.value_or(today - 7);
    Day const to = last.value_or(today + 30);
    switch (scale) {
    // The end is exclusive, so adding 8 leaves seven days after the last one. The sum is made in
    // 64 bits before clampDay brings it into range.
    case TimelineScale::day: return {clampDay(from - 3), clampDay(std::int64_t {to} + 8)};
    // Ends after the full week that follows the last task's week.
    case TimelineScale::week: return {sundayOnOrBefore(from), clampDay(std::int64_t {sundayOnOrBefore(to)} + 14)};
    // Leaves one whole month after the last: a finish on March 10 ends the span at May 1, so April
    // is still shown.
    case TimelineScale::month: return {firstOfMonth(from), firstOfNextMonth(firstOfNextMonth(to))};
    }
    return {from, to};
}

bool isNonWorkingDate(Day day, EngineCalendar const* calendar)
{
    return !isWorkingDay(day, calendar);
}

char const* taskCommandName(TaskCommand command)
{
    switch (command) {
    case TaskCommand::details: return "details";
    case TaskCommand::insert: return "insert";
    case TaskCommand::insertBelow: return "insertBelow";
    // The one name that differs from its enumerator, since `delete` is a C++ keyword.
    case TaskCommand::deleteTask: return "delete";
    case TaskCommand::indent: return "indent";
    case TaskCommand::outdent: return "outdent";
    case TaskCommand::clearConstraint: return "clearConstraint";
    }
    return "details";
}

std::vector<MenuEntry> rowMenuEntries(bool hasConstraint)
{
    std::vector<MenuEntry> out {
        {"Indent", TaskCommand::indent}, {"Outdent", TaskCommand::outdent}, {"Task details", TaskCommand::details}};
    // Added last, so the other entries keep their places whether or not the row has a constraint.
    if (hasConstraint) out.push_back({"Clear the constraint", TaskCommand::clearConstraint});
    return out;
}

}  // namespace vx
