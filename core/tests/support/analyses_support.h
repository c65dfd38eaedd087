/*
 * Builds a plan for a test in two stages: rows are added and linked by uid while they are still
 * plain, editable tasks, then build turns them into a numbered task list inside a project. Project
 * fields are set through plan() before building, since build works on a copy.
 */
#pragma once
// Small plans for the analyses' tests, written row by row.

#include "base/dates.h"
#include "model/plan.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vx::testing {

inline Day D(char const* ymd)
{
    return *parseLocalDate(ymd);
}

class PlanRows {
public:
    explicit PlanRows(char const* projectStart = "2024-03-04T08:00:00") { plan_.startDate = projectStart; }

    // A task; start and finish are YYYY-MM-DD days ("" for none); 8 hours a day.
    ProjectTask& add(char const* uid, char const* start = "", char const* finish = "", int level = 1)
    {
        ProjectTask t;
        t.uid = uid;
        t.id = uid;
        t.name = std::string("Task ") + uid;
        t.outlineLevel = level;
        if (*start) t.start = std::string(start) + "T08:00:00";
        if (*finish) t.finish = std::string(finish) + "T17:00:00";
        // A deque keeps earlier references valid as rows are appended, so a test may hold what add
        // returned while adding more.
        rows_.push_back(std::move(t));
        return rows_.back();
    }

    ProjectTask& operator[](char const* uid)
    {
        for (auto& t : rows_)
            if (t.uid == uid) return t;
        // An unknown uid falls back to the first row, so at least one row must exist.
        return rows_.front();
    }

    void link(char const* from, char const* to, LinkType type = LinkType::FS, double lagDays = 0,
        std::optional<std::int64_t> lagMinutes = std::nullopt)
    {
        ProjectTask& t = (*this)[to];
        // The lag in days and the lag in minutes are stored as given; neither is worked out from
        // the other.
        t.predecessorLinks = t.predecessorLinks.pushed({from, type, lagDays, lagMinutes});
    }

    Project& plan() { return plan_; }

    Project build() const
    {
        std::vector<TaskRef> refs;
        for (auto const& t : rows_) refs.push_back(makeTask(t));
        Project p = plan_;
        p.tasks = renumberTasks(TaskList(std::move(refs)));
        return p;
    }

private:
    Project plan_;
    std::deque<ProjectTask> rows_;
};

}  // namespace vx::testing
