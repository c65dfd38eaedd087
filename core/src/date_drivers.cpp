#include "date_drivers.h"

#include "engine.h"
#include "outline_rows.h"
#include "reschedule.h"

#include <algorithm>

namespace vx {
namespace {

// Finds the summaries a link passes through on its way from a predecessor to a
// task: the summary it was drawn from, the summary it was drawn to, or none for
// a link drawn straight between the two leaves.
class LinkPathFinder {
public:
    LinkPathFinder(TaskList const& tasks, TaskUidIndex const& rows, OutlineRows const& outline)
        : tasks_(tasks), rows_(rows), outline_(outline)
    {
    }

    std::vector<Text> through(std::int64_t taskRow, Text const& predecessor) const
    {
        std::int64_t const predRow = rows_.find(predecessor);
        if (taskRow < 0 || predRow < 0) return {};
        std::vector<std::int64_t> seen;
        for (std::int64_t at = taskRow; at >= 0; at = outline_.parent[static_cast<std::size_t>(at)]) {
            ProjectTask const& walk = tasks_[static_cast<std::size_t>(at)];
            if (std::find(seen.begin(), seen.end(), at) != seen.end()) break;
            seen.push_back(at);
            if (at == taskRow)
                for (auto const& link : walk.predecessorLinks)
                    if (link.predecessorUid == predecessor) return {};
            for (auto const& link : walk.predecessorLinks) {
                std::int64_t const from = rows_.find(link.predecessorUid);
                if (from < 0 || !outline_.leafUnder(static_cast<std::size_t>(from), static_cast<std::size_t>(predRow)))
                    continue;
                std::vector<Text> path;
                if (!(link.predecessorUid == predecessor)) path.push_back(link.predecessorUid);
                if (at != taskRow) path.push_back(walk.uid);
                return path;
            }
        }
        return {};
    }

private:
    TaskList const& tasks_;
    TaskUidIndex const& rows_;
    OutlineRows const& outline_;
};

std::int64_t engineDurationDays(ScheduleInputTask const& task, EngineCalendar const* calendar)
{
    return knownDurationDays(task, calendar).value_or(1);
}

// Offsets are working days from the first working day of the project.
struct Offsets {
    EngineCalendar const* calendar;
    Day origin;
    std::int64_t of(Day day) const { return workingDayOffset(origin, nextWorkingDay(day, calendar), calendar); }
    Day dayAt(std::int64_t offset) const { return addWorkingDays(origin, offset, calendar); }
};

// The link's start bound, when the predecessor is dated.
std::optional<std::int64_t> linkAllows(ScheduleInputTask const& pred, LinkType type, std::int64_t lag,
                                       std::int64_t duration, Offsets const& offsets)
{
    if (!pred.startDate) return std::nullopt;
    EngineCalendar const* calendar = offsets.calendar;
    std::int64_t const g = offsets.of(*pred.startDate);
    std::int64_t j = g;
    if (!pred.isMilestone) j = pred.dueDate ? offsets.of(*pred.dueDate) + 1 : g + engineDurationDays(pred, calendar);
    switch (type) {
    case LinkType::SS: return g + lag;
    case LinkType::FF: return j + lag - duration;
    case LinkType::SF: return g + lag - duration;
    case LinkType::FS: break;
    }
    return j + lag;
}

void explainDrive(DateDrive& drive, ScheduleInputTask const& task, ProjectTask const& planTask,
                  std::vector<ScheduleInputTask> const& inputTasks, TextIndex const& inputRows,
                  Offsets const& offsets)
{
    std::int64_t const duration = engineDurationDays(task, offsets.calendar);
    std::int64_t const e = offsets.of(*task.startDate);

    bool const hasLinks = !task.predecessors.empty();
    std::optional<std::int64_t> f;
    std::vector<std::optional<std::int64_t>> allows(task.predecessors.size());
    for (std::size_t i = 0; i < task.predecessors.size(); ++i) {
        auto const& link = task.predecessors[i];
        std::int64_t const at = inputRows.find(link.predecessorId);
        if (at >= 0)
            allows[i] = linkAllows(inputTasks[static_cast<std::size_t>(at)], link.type, drive.predecessors[i].lagDays,
                                   duration, offsets);
        if (allows[i]) drive.predecessors[i].allowsStart = offsets.dayAt(*allows[i]);
    }
    if (hasLinks) {
        f = 0;
        for (auto const& a : allows)
            if (a) f = std::max(*f, *a);
    }

    std::optional<std::int64_t> u;
    Constraint const c = task.constraintType;
    if (isDatedConstraint(c) && task.constraintDate) {
        std::int64_t const d = offsets.of(*task.constraintDate);
        if (c == Constraint::MFO || c == Constraint::FNET) u = d + 1 - duration;
        else if (c == Constraint::MSO || c == Constraint::SNET) u = d;
    }
    bool const hard = c == Constraint::MSO || c == Constraint::MFO;

    std::int64_t b = 0;
    if (hard && u) b = *u;
    else if (hasLinks) b = u ? std::max(*f, *u) : *f;
    else b = u ? std::max(std::max<std::int64_t>(0, e), *u) : std::max<std::int64_t>(0, e);
    drive.allowedStart = offsets.dayAt(b);

    if (planTask.isManual) drive.reason = DriveReason::manual;
    else if (planTask.percentComplete > 0) drive.reason = DriveReason::started;
    else if (c == Constraint::ALAP) drive.reason = DriveReason::alap;
    else if (e != b) {
        drive.reason = e > b ? DriveReason::later : DriveReason::earlier;
        drive.gapDays = e > b ? e - b : b - e;
    } else if (u && *u == e && (hard || (hasLinks && *u > *f) || (!hasLinks && e > 0))) {
        drive.reason = DriveReason::constraint;
    } else if (hasLinks) {
        bool any = false;
        for (std::size_t i = 0; i < allows.size(); ++i) {
            if (allows[i] && *allows[i] == e) {
                drive.predecessors[i].driving = true;
                any = true;
            }
        }
        drive.reason = any ? DriveReason::predecessors : DriveReason::projectStart;
    } else {
        drive.reason = e > 0 ? DriveReason::ownDate : DriveReason::projectStart;
    }
}

// Every task reachable from `start` over `neighbours`, the start left out.
template <class Neighbours>
std::unordered_map<Text, char, TextHash> reachableTasks(Text const& start, Neighbours&& neighbours)
{
    std::unordered_map<Text, char, TextHash> seen;
    std::vector<Text> stack{start};
    while (!stack.empty()) {
        Text const at = std::move(stack.back());
        stack.pop_back();
        neighbours(at, [&](Text const& next) {
            if (next == start || !seen.emplace(next, 1).second) return;
            stack.push_back(next);
        });
    }
    return seen;
}

bool drivesFrom(DateDrive const* drive, Text const& predecessor)
{
    if (!drive) return false;
    for (auto const& link : drive->predecessors)
        if (link.driving && link.uid == predecessor) return true;
    return false;
}

}  // namespace

char const* driveReasonName(DriveReason r)
{
    switch (r) {
    case DriveReason::manual: return "manual";
    case DriveReason::started: return "started";
    case DriveReason::alap: return "alap";
    case DriveReason::later: return "later";
    case DriveReason::earlier: return "earlier";
    case DriveReason::constraint: return "constraint";
    case DriveReason::predecessors: return "predecessors";
    case DriveReason::projectStart: return "projectStart";
    case DriveReason::ownDate: return "ownDate";
    case DriveReason::undated: return "undated";
    case DriveReason::summary: break;
    }
    return "summary";
}

char const* pathRoleName(PathRole r)
{
    switch (r) {
    case PathRole::drivingPredecessor: return "drivingPredecessor";
    case PathRole::predecessor: return "predecessor";
    case PathRole::drivenSuccessor: return "drivenSuccessor";
    case PathRole::successor: break;
    }
    return "successor";
}

DateDrive const* DateDrivers::driveOf(std::string_view uid) const
{
    auto const it = drives.find(Text(uid));
    return it == drives.end() ? nullptr : &it->second;
}

std::vector<SuccessorLink> const& DateDrivers::successorsOfTask(std::string_view uid) const
{
    static std::vector<SuccessorLink> const none;
    auto const it = successorsOf.find(Text(uid));
    return it == successorsOf.end() ? none : it->second;
}

std::optional<std::int64_t> knownDurationDays(ScheduleInputTask const& task, EngineCalendar const* calendar)
{
    if (task.isMilestone) return 0;
    if (task.originalDurationMinutes && *task.originalDurationMinutes > 0)
        return minutesToWorkingDays(*task.originalDurationMinutes, calendar);
    if (task.startDate && task.dueDate) return inclusiveWorkingDays(*task.startDate, *task.dueDate, calendar);
    if (task.estimatedHours && *task.estimatedHours != 0)
        return minutesToWorkingDays(roundHalf(*task.estimatedHours * 60), calendar);
    return std::nullopt;
}

std::int64_t workingDaysApart(Day a, Day b, EngineCalendar const* calendar)
{
    return workingDayOffset(nextWorkingDay(a, calendar), nextWorkingDay(b, calendar), calendar);
}

DateDrivers analyzeDateDrivers(Project const& project)
{
    DateDrivers out;
    out.calendar = engineCalendar(project);
    EngineCalendar const* calendar = out.calendar.get();
    ScheduleInput const input = buildScheduleInput(project, out.calendar);
    out.calendarName = input.calendarName;

    TaskList const& tasks = project.tasks;
    TaskUidIndex const rows(tasks);
    OutlineRows const outline(tasks);
    LinkPathFinder const paths(tasks, rows, outline);

    std::vector<std::string_view> ids;
    ids.reserve(input.tasks.size());
    for (auto const& t : input.tasks) ids.push_back(t.id.view());
    TextIndex const inputRows(std::move(ids));

    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(calendar));
    auto lagDaysOf = [&](ScheduleInputLink const& link) {
        return link.lagMinutes ? clampToInt64(roundHalf(*link.lagMinutes / minutesPerDay)) : link.lag;
    };

    out.drives.reserve(input.tasks.size());
    for (auto const& task : input.tasks)
        for (auto const& link : task.predecessors)
            out.successorsOf[link.predecessorId].push_back({task.id, link.type, lagDaysOf(link)});

    std::optional<Offsets> offsets;
    if (input.projectStart) offsets = Offsets{calendar, nextWorkingDay(*input.projectStart, calendar)};

    for (auto const& task : input.tasks) {
        std::int64_t const row = rows.find(task.id);
        DateDrive drive;
        drive.uid = task.id;
        drive.predecessors.reserve(task.predecessors.size());
        for (auto const& link : task.predecessors)
            drive.predecessors.push_back(
                {link.predecessorId, link.type, lagDaysOf(link), std::nullopt, false, paths.through(row, link.predecessorId)});
        if (offsets && task.startDate && row >= 0)
            explainDrive(drive, task, tasks[static_cast<std::size_t>(row)], input.tasks, inputRows, *offsets);
        out.drives.insert_or_assign(task.id, std::move(drive));
    }
    return out;
}

std::optional<TaskDateExplanation> explainTaskDates(Project const& project, DateDrivers const& drivers,
                                                    std::string_view uid)
{
    TaskList const& tasks = project.tasks;
    std::int64_t const found = taskIndex(tasks, uid);
    if (found < 0) return std::nullopt;
    auto const row = static_cast<std::size_t>(found);
    ProjectTask const& task = tasks[row];
    EngineCalendar const* calendar = drivers.calendar.get();

    TaskDateExplanation out;
    out.calendarName = drivers.calendarName;
    if (task.constraintType != Constraint::ASAP) out.constraint = {{task.constraintType, task.constraintDate.day()}};
    if (auto const deadline = task.deadline.day()) {
        std::int64_t late = 0;
        if (auto const finish = task.finish.day()) late = std::max<std::int64_t>(0, workingDaysApart(*deadline, *finish, calendar));
        out.deadline = {{*deadline, late}};
    }

    if (hasSubtasks(tasks, row)) {
        out.uid = task.uid;
        out.reason = DriveReason::summary;
        out.isSummary = true;
        std::optional<std::pair<Day, std::size_t>> first, last;
        for (std::size_t leaf : leafTasksUnder(tasks, row)) {
            if (auto const s = tasks[leaf].start.day(); s && (!first || *s < first->first)) first = {{*s, leaf}};
            if (auto const f = tasks[leaf].finish.day(); f && (!last || *f > last->first)) last = {{*f, leaf}};
        }
        if (first && last) out.span = {{tasks[first->second].uid, tasks[last->second].uid}};
        return out;
    }

    if (DateDrive const* drive = drivers.driveOf(uid)) static_cast<DateDrive&>(out) = *drive;
    else out.uid = task.uid;
    for (auto const& s : drivers.successorsOfTask(uid)) {
        ExplainedSuccessor e;
        static_cast<SuccessorLink&>(e) = s;
        e.driven = drivesFrom(drivers.driveOf(s.uid), task.uid);
        out.successors.push_back(std::move(e));
    }
    return out;
}

std::unordered_map<Text, PathRole, TextHash> taskPathRoles(DateDrivers const& drivers, std::string_view uid)
{
    std::unordered_map<Text, PathRole, TextHash> roles;
    DateDrive const* self = drivers.driveOf(uid);
    if (!self) return roles;
    Text const start = self->uid;

    auto predecessors = [&](bool drivingOnly) {
        return [&drivers, drivingOnly](Text const& at, auto&& visit) {
            if (DateDrive const* d = drivers.driveOf(at))
                for (auto const& link : d->predecessors)
                    if (!drivingOnly || link.driving) visit(link.uid);
        };
    };
    auto successors = [&](bool drivenOnly) {
        return [&drivers, drivenOnly](Text const& at, auto&& visit) {
            for (auto const& s : drivers.successorsOfTask(at))
                if (!drivenOnly || drivesFrom(drivers.driveOf(s.uid), at)) visit(s.uid);
        };
    };

    auto const driving = reachableTasks(start, predecessors(true));
    for (auto const& [task, _] : reachableTasks(start, predecessors(false)))
        roles.emplace(task, driving.count(task) ? PathRole::drivingPredecessor : PathRole::predecessor);
    auto const driven = reachableTasks(start, successors(true));
    for (auto const& [task, _] : reachableTasks(start, successors(false)))
        roles.emplace(task, driven.count(task) ? PathRole::drivenSuccessor : PathRole::successor);
    return roles;
}

}  // namespace vx
