#pragma once
// The bridge between the plan and the engine. A plan's leaf tasks go to the
// engine (links from and to summaries spread to their leaves, progress and
// manual scheduling turned into pinned starts); the engine's dates, critical
// flags and slack come back into the plan, and summaries are rolled up from
// their leaves. A plan whose records all keep their values comes back as the
// very same plan value.

#include "model/plan.h"
#include "schedule/calendar.h"
#include "schedule/engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct RescheduleSummary {
    std::string projectStart;  // YYYY-MM-DD
    std::string projectFinish;  // YYYY-MM-DD
    std::vector<std::string> warnings;
    std::vector<ConstraintViolation> constraintViolations;
    std::vector<DeadlineMiss> deadlineMisses;
    bool cyclic = false;  // the links form a cycle; nothing was changed
    std::int64_t criticalCount = 0;  // critical leaf tasks
};

// How much of the plan a reschedule reads and writes. Either way the answer
// is the same plan value.
enum class RescheduleReach : std::uint8_t {
    wholePlan,
    // When the plan is an edit of the one this thread's last reschedule
    // answered (still held, the same `today`) that kept its rows, uids,
    // outline, links, calendar and day length and replaced few records, only
    // those records are read again, and only rows whose dates, flags or
    // rollups change are written; any other plan is read whole. The engine
    // still places every task, from the input kept up to date.
    changedRecords,
};

struct RescheduleResult {
    ProjectRef project;
    RescheduleSummary summary;
    RescheduleReach reached = RescheduleReach::wholePlan;  // how the plan was read
};

struct CriticalRecheck {
    ProjectRef project;
    std::int64_t criticalCount = 0;  // critical leaves by the engine
    std::int64_t fileCriticalCount = 0;  // leaves the plan marked critical before
    bool fellBack = false;  // a cycle: the plan came back unchanged
};

// The engine's input for a plan: one task per leaf, in row order, links
// resolved to leaf positions; for callers that run the engine themselves.
EngineInput buildEngineInput(Project const& project, CalendarRef const& calendar);
// The same into an input the caller keeps between calls: its arrays are
// reused, so a large plan's input lands on memory already touched, and none
// is copied.
void buildEngineInput(Project const& project, CalendarRef const& calendar, EngineInput& into);

// Reschedules after an edit: computed dates, critical flags, slack and
// durations written back, summaries rolled up. `today` is the current UTC day,
// used only when the plan has no start date and no task has one.
RescheduleResult rescheduleProject(
    ProjectRef const& project, Day today, RescheduleReach reach = RescheduleReach::wholePlan);

// Recomputes only the critical flags and slack of a plan as it was read; every
// task with both dates stays on them. A summary without dates takes the span
// (and, without hours of its own, the working hours) of its leaves.
CriticalRecheck recheckCriticalPath(ProjectRef const& project, Day today);
// The same for a plan the caller lets go of with the call, such as one just
// read: when `plan` is the only hold on it and its task list the only holder
// of its records, the flags that changed are written into the records where
// they lie instead of into copies, so a large plan whose file left its flags
// unset takes no new record per task. Otherwise, as recheckCriticalPath. The
// answer is a new plan value whenever anything changed.
CriticalRecheck recheckCriticalPathInPlace(ProjectRef plan, Day today);

// Percent complete of leaves weighted by their hours (a plain mean when no
// leaf has hours), rounded half up.
double weightedPercentComplete(std::vector<ProjectTask const*> const& leaves);

}  // namespace vx
