#pragma once
// Small plans for the view tests: tasks with their days, levels and flags,
// read as the views read them (a chart model).

#include "model/plan.h"
#include "schedule/calendar.h"
#include "view/chart_model.h"

#include <string>
#include <vector>

namespace vx::test {

inline Day day(char const* ymd)
{
    return *dateOnlyDay(ymd);
}

// A task from its first to its last day; hours for the working days between.
inline ProjectTask datedTask(
    std::string const& uid, std::string const& name, int level, char const* start, char const* finish)
{
    ProjectTask t;
    t.uid = uid;
    t.id = uid;
    t.name = name;
    t.outlineLevel = level;
    if (start) t.start = std::string(start) + "T08:00:00";
    if (finish) t.finish = std::string(finish) + "T17:00:00";
    if (start && finish)
        t.estimatedHours = 8.0 * static_cast<double>(inclusiveWorkingDays(day(start), day(finish), nullptr));
    return t;
}

// The plan of the tasks in row order, renumbered; summaries span their tasks.
inline ProjectRef viewPlan(std::vector<ProjectTask> tasks)
{
    Project p;
    p.name = "View plan";
    p.startDate = "2024-03-04T08:00:00";
    std::vector<TaskRef> refs;
    for (auto& t : tasks) refs.push_back(makeTask(std::move(t)));
    p.tasks = renumberTasks(TaskList(std::move(refs)));
    return makeProject(std::move(p));
}

inline std::vector<std::string> uidsOfRows(ChartModel const& model, std::vector<std::size_t> const& rows)
{
    std::vector<std::string> out;
    for (std::size_t r : rows) out.push_back(model.tasks[r].uid.str());
    return out;
}

}  // namespace vx::test
