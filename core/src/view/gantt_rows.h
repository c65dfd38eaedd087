#pragma once
// The rows and links the Gantt chart and the task table draw: one row per
// shown bar, in outline order, with its parent among the shown rows, its
// open state, colour, float, baseline drift, duration, predecessor text,
// resources and constraint; and one link per dependency between shown rows.
// Dates are days; the page writes them (labels) and turns them into its
// local midnights. Bar ends are exclusive: the day after the finish (a
// milestone's end is its start).

#include "schedule/calendar.h"
#include "view/chart_model.h"
#include "view/core_text.h"
#include "view/gantt_look.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The bar rows of a view: `buildBarRows` with the view's switches.
std::vector<BarRow> visibleBarRows(ChartModel const& model, ViewFlags const& flags);
BarRowFlags barFlagsOf(ViewFlags const& flags);

using OpenOverrides = std::map<std::string, bool, std::less<>>;

struct GanttRowOptions {
    double minutesPerDay = 480;
    EngineCalendar const* calendar = nullptr;
    OpenOverrides const* openOverrides = nullptr;
    ViewFlags flags;
    bool forceOpen = false;
};

// The outline of the shown rows: each row's shown parent, depth and open state.
struct GanttTreeRow {
    std::size_t bar = 0;  // position in the shown rows given
    std::int64_t parent = -1;  // position of the shown parent in the shown rows, or -1
    int depth = 0;
    bool hasChildren = false;  // has shown children
    std::optional<bool> open;  // only on rows with shown children
};

enum class GanttRowType { task, summary, milestone };
char const* ganttRowTypeName(GanttRowType type);

struct GanttTaskRow {
    std::size_t modelRow = 0;
    Text id;
    Text text;
    Day start = 0;
    Day end = 0;  // exclusive
    int progress = 0;
    Text parent;  // the shown parent's uid; empty at the top
    std::optional<bool> open;
    GanttRowType type = GanttRowType::task;
    char const* color = kNoFloatColor;
    bool critical = false;
    std::optional<double> floatDays;  // one decimal; none for the critical set
    bool floatLabel = true;
    std::optional<std::int64_t> drift;  // working days from the baseline start
    std::optional<std::int64_t> finishVariance;  // from the baseline finish
    std::optional<DaySpan> baseline;
    std::string dur;  // "5 d", "2.5 d"
    bool isSummary = false;
    std::optional<double> durDays;
    Day startDay = 0;  // startIso
    Day finishDay = 0;  // endIso
    int pct = 0;
    std::string preds;
    Text rowNumber;
    std::string resourceNames;
    Constraint constraintType = Constraint::ASAP;
    CoreText constraintLabel;
    std::optional<std::string> constraintSort;
    int depth = 0;
};

// The shown outline of the shown rows (model rows, in the order shown): the
// order of `toGanttTasks` (a row's shown parent, and its parent, before it),
// each row's depth and open state.
std::vector<GanttTreeRow> ganttTree(
    std::vector<std::uint32_t> const& rows, ChartModel const& model, GanttRowOptions const& options);

// One row's values, given its place in the tree and its shown parent's uid.
GanttTaskRow ganttTaskRow(BarRow const& bar, GanttTreeRow const& tree, Text const& parentUid, ChartModel const& model,
    GanttRowOptions const& options);

std::vector<GanttTaskRow> toGanttTasks(
    std::vector<BarRow> const& bars, ChartModel const& model, GanttRowOptions const& options);

// A task's duration in working days: 0 for a milestone, its hours in days to
// one decimal, nothing without hours.
std::optional<double> durationDays(ChartTask const& task, double minutesPerDay);
// "5 d", "2.5 d"; "" without a duration.
std::string durationText(std::optional<double> days);
// The Predecessors cell of a task: its links written with row numbers.
std::string predecessorText(ChartTask const& task, ChartModel const& model, double minutesPerDay);
// The names of a task's resources, joined with ", ".
std::string resourceNamesOf(ChartTask const& task, ChartModel const& model);

struct GanttLink {
    std::string id;  // "<predecessor>-><successor>:<type>"
    Text source;
    Text target;
    LinkType type = LinkType::FS;
    std::size_t sourceBar = 0;  // positions in the bar rows
    std::size_t targetBar = 0;
    bool operator==(GanttLink const&) const = default;
};
std::vector<GanttLink> toGanttLinks(std::vector<BarRow> const& bars, ChartModel const& model);

}  // namespace vx
