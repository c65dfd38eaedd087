#pragma once
// The critical-path engine. It places leaf tasks on whole working days of one
// calendar: a forward pass for early dates, a backward pass for late dates
// and slack, constraints, progress and deadlines, and reports what it could
// not honour. It knows nothing of the plan's outline: callers hand it leaf
// tasks with summary links already spread to the leaves. It never fails; bad
// data shows as warnings, a cycle as an empty task list.

#include "base/dates.h"
#include "model/plan.h"
#include "schedule/calendar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

extern char const* const kNoTasksWarning;  // "Project has no tasks"
extern char const* const kCircularWarning;  // "Circular dependency detected - schedule may be incomplete"
extern char const* const UNLINKED_PLAN_WARNING;
extern char const* const UNDATED_PLAN_WARNING;

struct ScheduledTask {
    Text id;
    Day earliestStart = 0;
    Day earliestFinish = 0;
    std::int64_t slackDays = 0;
    bool isCritical = false;
    bool operator==(ScheduledTask const&) const = default;
};

struct ConstraintViolation {
    Text taskId;
    Constraint constraintType = Constraint::ASAP;
    Day constraintDate = 0;  // the input's date
    Day computedDate = 0;
    bool enforced = false;  // the engine reports, never refuses
    std::string message;
    bool operator==(ConstraintViolation const&) const = default;
};

struct DeadlineMiss {
    Text taskId;
    Day deadline = 0;
    Day computedFinish = 0;
    std::int64_t daysLate = 0;
    bool operator==(DeadlineMiss const&) const = default;
};

struct ScheduleResult {
    Day projectStart = 0;
    Day projectFinish = 0;
    std::int64_t durationDays = 0;
    std::string calendarUsed;
    std::vector<ScheduledTask> tasks;  // in input order
    std::vector<Text> criticalPath;  // ids of critical tasks, in input order
    std::vector<std::string> warnings;
    std::vector<ConstraintViolation> constraintViolations;
    std::vector<DeadlineMiss> deadlineMisses;
    Day statusDate = 0;
};

// The engine's input: leaf tasks in result order, with their links already
// resolved to positions in that order.
struct EngineTask {
    std::optional<Day> startDate;
    std::optional<Day> dueDate;
    std::optional<Day> actualStart;  // a task with an actual start is started
    std::optional<Day> constraintDate;
    std::optional<Day> deadline;
    std::optional<double> estimatedHours;
    std::optional<double> originalDurationMinutes;
    std::optional<double> remainingDurationMinutes;
    TaskStatus status = TaskStatus::TODO;
    bool isMilestone = false;
    Constraint constraintType = Constraint::ASAP;
};

struct EngineLink {
    std::uint32_t from = 0;  // position of the predecessor
    std::uint32_t to = 0;  // position of the successor
    LinkType type = LinkType::FS;
    std::int64_t lag = 0;  // whole working days
    std::optional<double> lagMinutes;  // wins over lag when present
};

struct EngineInput {
    std::optional<Day> projectStart;  // none: today
    std::optional<Day> statusDate;  // none: today
    CalendarRef calendar;  // null: every day works
    std::string calendarName;  // passed through to the result
    std::vector<Text> ids;
    std::vector<EngineTask> tasks;
    std::vector<EngineLink> links;  // by successor, each successor's links in their order
};

// Working days a task lasts by the engine's rule: 0 for a milestone, else its
// original minutes, its own dates or its hours; nothing when none of them
// says (the engine then takes 1).
std::optional<std::int64_t> knownDurationDays(EngineTask const& task, EngineCalendar const* calendar);

// Schedules `input` into `result`, whose memory is reused (its lists are
// replaced). `today` is the current UTC day, standing in for a missing
// project start or status date; the clock is the caller's.
void computeEngineSchedule(EngineInput const& input, Day today, ScheduleResult& result);

}  // namespace vx
