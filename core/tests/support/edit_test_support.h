/*
 * Gives edit tests a short path from hand-made tasks to a checked result. Tasks and links are made
 * with plain defaults and joined into a shared plan; an operation is then applied under a context
 * derived from that plan, and the outcome is read back by uid or as a column of uids or levels.
 * Edits answer a plan of their own, so a test carries the returned one forward.
 */
#pragma once
// Small plans for the edit tests: tasks by uid, name and level, everything
// else set by the test where it matters.

#include "base/dates.h"
#include "edit/edit_operations.h"
#include "model/plan.h"
#include "support/result_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::test {

inline ProjectTask taskOf(std::string const& uid, std::string const& name, int level = 1)
{
    ProjectTask t;
    t.uid = uid;
    t.id = uid;
    t.name = name;
    t.outlineLevel = level;
    t.start = "2024-03-04T08:00:00";  // a Monday
    t.finish = "2024-03-05T17:00:00";
    // Two days of 8 hours, matching the Monday to Tuesday dates above.
    t.estimatedHours = 16;
    return t;
}

inline PredecessorLink linkFrom(std::string const& uid, LinkType type = LinkType::FS, std::int64_t lagMinutes = 0)
{
    // Fills both lag fields from the minutes at 480 a day, so they agree: 240 minutes is 0.5 days.
    return {Text(uid), type, static_cast<double>(lagMinutes) / 480, lagMinutes};
}

// A plan of the tasks in row order, renumbered so ids and summary flags hold.
inline ProjectRef planOf(std::vector<ProjectTask> tasks, std::string const& startDate = "2024-03-04T08:00:00")
{
    Project p;
    p.name = "Plan";
    p.startDate = startDate;
    std::vector<TaskRef> refs;
    for (auto& t : tasks) refs.push_back(makeTask(std::move(t)));
    p.tasks = renumberTasks(TaskList(std::move(refs)));
    return makeProject(std::move(p));
}

inline ProjectResource resourceOf(std::string const& uid, std::string const& name)
{
    ProjectResource r;
    r.uid = uid;
    r.name = name;
    return r;
}

inline ExtendedAttribute fieldOf(std::string const& fieldId, std::string const& name, FieldType type = FieldType::TEXT,
    std::string const& fieldName = "")
{
    ExtendedAttribute f;
    f.fieldId = fieldId;
    f.name = name;
    f.fieldType = type;
    f.fieldName = fieldName;
    return f;
}

inline EditContext contextFor(ProjectRef const& plan)
{
    EditContext context;
    context.minutesPerDay = minutesPerDayOf(*plan);
    // A fixed today keeps results the same on every run.
    context.today = dateOnlyDay("2024-06-03");
    return context;
}

inline EditResult tryEdit(ProjectRef const& plan, EditOperation const& op)
{
    return applyEdit(plan, op, contextFor(plan));
}

// The plan an accepted edit answers; fails the test on a refusal.
inline ProjectRef applied(ProjectRef const& plan, EditOperation const& op)
{
    EditResult r = tryEdit(plan, op);
    EXPECT_TRUE(r.ok()) << r.sentence();
    // After a refusal the unchanged plan comes back, so the test can go on without reading a
    // result that is not there.
    return r.ok() ? r->project : plan;
}

// The reference points into the plan, so the plan must stay held while it is used. A missing uid
// fails the test and answers row 0, which needs a plan with at least one task.
inline ProjectTask const& taskByUid(ProjectRef const& plan, std::string const& uid)
{
    std::int64_t row = taskIndex(plan->tasks, uid);
    EXPECT_GE(row, 0) << "no task " << uid;
    return plan->tasks[static_cast<std::size_t>(row < 0 ? 0 : row)];
}

inline std::vector<std::string> uidsOf(ProjectRef const& plan)
{
    std::vector<std::string> out;
    for (auto const& t : plan->tasks) out.push_back(t.uid.str());
    return out;
}

inline std::vector<int> levelsOf(ProjectRef const& plan)
{
    std::vector<int> out;
    for (auto const& t : plan->tasks) out.push_back(t.outlineLevel);
    return out;
}

}  // namespace vx::test
