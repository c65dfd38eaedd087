#pragma once
// How the Gantt chart looks, as data: the row height, the display switches,
// bar colours by float, the task-path rings, the legend, constraint labels,
// the zoom steps and the timeline's scales. The page draws what these
// answer; dates go to it as days (core_text.h) and it writes them.

#include "analysis/date_drivers.h"
#include "schedule/calendar.h"
#include "view/chart_model.h"
#include "view/core_text.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

inline constexpr int ROW_HEIGHT_PX = 38;

// What the chart shows; the View menu toggles these.
struct ViewFlags {
    bool criticalPath = true;
    bool floatLabels = true;
    bool hideCompleted = false;
    bool baseline = false;
    bool taskPath = false;
    bool operator==(ViewFlags const&) const = default;
};
inline constexpr ViewFlags defaultViewFlags {};

// Bar colours.
inline constexpr char const* kNoFloatColor = "#64748b";
inline constexpr char const* kSummaryColor = "#334155";
inline constexpr char const* NON_WORKING_COLOR = "#eaeff5";

struct FloatBand {
    double upToDays;  // the last band has no upper bound
    char const* color;
    char const* label;
};
extern std::array<FloatBand, 3> const floatBands;

// The colour of a bar that is neither a summary nor critical, by its float.
char const* floatColor(std::optional<double> floatDays);

struct TaskPathStyle {
    PathRole role;
    char const* color;
    int ringPx;
    char const* label;
};
extern std::array<TaskPathStyle, 4> const taskPathStyles;

struct LegendEntry {
    std::string color;
    std::string label;
    bool operator==(LegendEntry const&) const = default;
};
std::vector<LegendEntry> legendEntries(bool hasFloat, ViewFlags const& flags, bool offPathZeroFloat);
LegendEntry nonWorkingLegendEntry(bool hasWorkCalendar);

// Constraints as the table and the dialogs name them.
char const* constraintLabel(Constraint type);
// MFO, FNET, FNLT pin a finish; the other dated types a start.
enum class ConstraintAnchor { none, start, finish };
ConstraintAnchor constraintAnchor(Constraint type);
// "" for ASAP; the label alone for ALAP or a date that does not read; else
// "<label>: <date>".
CoreText constraintText(Constraint type, DateText const& date);
// Sorts the Constraint column by type (ALAP, MSO, MFO, SNET, SNLT, FNET,
// FNLT), then by date; nothing (a blank) for ASAP.
std::optional<std::string> constraintSortKey(Constraint type, DateText const& date);
// The YYYY-MM-DD of the task's finish for a finish anchor, of its start for
// a start anchor, nothing otherwise.
std::optional<std::string> constraintDateFor(ChartTask const& task, Constraint type);

// A resource's name, or "Resource <uid>" when it has none.
std::string resourceDisplayName(ChartModel const& model, std::string_view resourceUid);

// Timeline scales and zoom.
enum class TimelineScale { day, week, month };
char const* scaleName(TimelineScale scale);
std::optional<TimelineScale> scaleFromName(std::string_view name);
inline constexpr double ZOOM_MIN_PX = 20;
inline constexpr double ZOOM_MAX_PX = 300;
inline constexpr double ZOOM_STEP_PX = 15;
enum class ZoomDirection { in, out };
double stepZoom(double width, ZoomDirection direction);
// autoZoomScale of the model's tasks, Year opening as Month.
TimelineScale defaultTimelineScale(ChartModel const& model);
bool scaleShowsDays(TimelineScale scale);

// One row of the timeline's header: cells of a unit, each written in a style.
enum class ScaleUnit { day, week, month, year };
struct ScaleRow {
    ScaleUnit unit;
    DateStyle style;
};
struct TimelineScaleConfig {
    double columnWidth;  // px of one column at the default zoom
    std::vector<ScaleRow> rows;  // upper row first
};
TimelineScaleConfig timelineScaleConfig(TimelineScale scale);
// Time is linear in days at every scale: a Week column holds seven days, a
// Month column the average month.
double pixelsPerDay(TimelineScale scale, double columnWidth);

// A cell of a scale row: days [start, end). Weeks start on Sundays.
struct ScaleCell {
    Day start = 0;
    Day end = 0;
    bool operator==(ScaleCell const&) const = default;
};
// The cells of a unit that meet the days [from, to).
std::vector<ScaleCell> scaleCells(ScaleUnit unit, Day from, Day to);

// The days the timeline spans for a model: from a little before its earliest
// start (a Sunday at the Week scale, the first of the month at the Month
// scale) to a little after its latest finish; around `today` for a model
// without dated tasks.
struct DayRange {
    Day start = 0;
    Day end = 0;  // exclusive
    bool operator==(DayRange const&) const = default;
};
DayRange timelineSpan(ChartModel const& model, TimelineScale scale, Day today);

// Whether a day does not work in the calendar (every day works without one).
bool isNonWorkingDate(Day day, EngineCalendar const* calendar);

// Menus of a task: the chart's context menu, and the row menu of the table.
enum class TaskCommand { details, insert, insertBelow, deleteTask, indent, outdent, clearConstraint };
char const* taskCommandName(TaskCommand command);
struct MenuEntry {
    char const* label;
    TaskCommand command;
};
extern std::array<MenuEntry, 5> const chartMenuOptions;
// Indent, Outdent, Task details, and Clear the constraint for a row with one.
std::vector<MenuEntry> rowMenuEntries(bool hasConstraint);

}  // namespace vx
