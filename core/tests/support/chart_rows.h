#pragma once
// Rows for the chart renderer's tests: a row written in one line, and the rows
// of a whole plan (every summary open, parents by outline level).

#include "export/chart_layout.h"
#include "model/plan.h"

#include <string>
#include <vector>

namespace vx::testing {

inline ChartTaskRow chartRow(std::string const& id, std::string const& start, std::string const& finish,
    ChartRowType type = ChartRowType::task, std::string const& parent = "0")
{
    ChartTaskRow row;
    row.id = id;
    row.parent = parent;
    row.text = "Task " + id;
    row.type = type;
    row.startIso = start;
    row.endIso = finish;
    row.rowNumber = id;
    row.dur = "1 d";
    row.startLabel = start;
    row.endLabel = finish;
    row.color = "#3b82f6";
    return row;
}

struct PlanChart {
    std::vector<ChartTaskRow> rows;
    std::vector<ChartLinkInput> links;
};

inline ChartLinkType chartLinkType(LinkType type)
{
    switch (type) {
    case LinkType::FS: return ChartLinkType::e2s;
    case LinkType::SS: return ChartLinkType::s2s;
    case LinkType::FF: return ChartLinkType::e2e;
    case LinkType::SF: return ChartLinkType::s2e;
    }
    return ChartLinkType::e2s;
}

// The dated tasks of a plan as chart rows; colours by critical flag.
inline PlanChart chartOfPlan(Project const& plan)
{
    PlanChart chart;
    std::vector<std::string> parents;  // uid per outline level
    for (auto const& t : plan.tasks) {
        auto const level = static_cast<std::size_t>(std::max(1, t.outlineLevel));
        parents.resize(level);
        parents[level - 1] = t.uid.str();
        auto const start = t.start.day();
        auto const finish = t.finish.day();
        if (!start || !finish) continue;
        ChartTaskRow row = chartRow(t.uid.str(), dayKey(*start), dayKey(*finish),
            t.isSummary         ? ChartRowType::summary
                : t.isMilestone ? ChartRowType::milestone
                                : ChartRowType::task,
            level > 1 ? parents[level - 2] : "0");
        row.text = t.name.str();
        row.rowNumber = t.id.str();
        row.pct = row.progress = t.percentComplete;
        row.color = t.isSummary ? "#334155" : t.isCritical ? "#ef4444" : "#3b82f6";
        chart.rows.push_back(std::move(row));
        for (auto const& link : t.predecessorLinks)
            chart.links.push_back({link.predecessorUid.str(), t.uid.str(), chartLinkType(link.type)});
    }
    return chart;
}

}  // namespace vx::testing
