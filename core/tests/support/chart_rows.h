#pragma once
// Gantt rows for the chart renderer's tests: a row written in one line, and
// the rows of a whole plan as the editor hands them to the exports (the
// views' rows with every summary open, and their links).

#include "base/dates.h"
#include "view/chart_model.h"
#include "view/gantt_rows.h"

#include <string>
#include <vector>

namespace vx::testing {

// Dates as YYYY-MM-DD; a milestone ends where it starts, others the day
// after their finish.
inline void setRowDates(GanttTaskRow& row, std::string const& start, std::string const& finish)
{
    row.start = row.startDay = *parseLocalDate(start);
    row.finishDay = *parseLocalDate(finish.empty() ? start : finish);
    row.end = row.type == GanttRowType::milestone ? row.start : row.finishDay + 1;
}

inline GanttTaskRow chartRow(std::string const& id, std::string const& start, std::string const& finish,
    GanttRowType type = GanttRowType::task, std::string const& parent = "")
{
    GanttTaskRow row;
    row.id = id;
    row.parent = parent;
    row.text = "Task " + id;
    row.type = type;
    row.isSummary = type == GanttRowType::summary;
    row.rowNumber = id;
    row.dur = "1 d";
    row.color = "#3b82f6";
    setRowDates(row, start, finish);
    return row;
}

inline GanttLink chartLink(std::string const& from, std::string const& to, LinkType type = LinkType::FS)
{
    return {from + "->" + to + ":" + linkTypeCode(type), from, to, type};
}

struct PlanChart {
    std::vector<GanttTaskRow> rows;
    std::vector<GanttLink> links;
};

// The rows and links the editor gives the exports for a plan.
inline PlanChart chartOfPlan(Project const& plan)
{
    ChartModelRef const model = buildChartModel(plan);
    std::vector<BarRow> const bars = visibleBarRows(*model, defaultViewFlags);
    GanttRowOptions options;
    options.minutesPerDay = minutesPerDayOf(plan);
    options.forceOpen = true;
    return {toGanttTasks(bars, *model, options), toGanttLinks(bars, *model)};
}

}  // namespace vx::testing
