#include "quality_check.h"

#include "date_drivers.h"
#include "engine.h"
#include "analysis_outline.h"
#include "reschedule.h"

#include <algorithm>

namespace vx {
namespace {

constexpr std::string_view kWorkspaceProjectPrefix = "vendrix-workspace://project/";

constexpr double kHighFloatDays = 44;
constexpr double kHighDurationDays = 44;
constexpr std::int64_t kTestDelayDays = 600;
constexpr std::size_t kItemsKept = 50;
constexpr std::size_t kPredecessorOverload = 5;
constexpr double kDanglingMilestoneLimit = 0;
constexpr double kOverloadLimit = 5;
constexpr double kMilestoneShareLimit = 15;
constexpr int kOutlineDepthLimit = 5;
constexpr std::size_t kMilestoneShareFrom = 20;

double roundTo(double x, int decimals)
{
    double const scale = decimals == 1 ? 10 : 100;
    return roundHalf(x * scale) / scale;
}

// One plan task as the checks read it.
struct QualityTask {
    ProjectTask const* plan = nullptr;
    TaskStatus status = TaskStatus::TODO;
    std::optional<Day> startDate;
    std::optional<Day> dueDate;
    std::optional<Day> actualStart;
    std::optional<Day> completedAt;
    bool hasAssignee = false;
    std::int64_t engineTask = -1;  // position in the engine's input; leaves only
    // From the schedule: the engine's slack for the task, 0 when it has none.
    std::int64_t floatDays = 0;
    // Whether any relationship names it as successor, or as predecessor.
    bool hasPredecessor = false;
    bool hasSuccessor = false;
    bool hasBaseline = false;
    std::optional<Day> baselineStart;
    std::optional<Day> baselineFinish;

    bool done() const { return status == TaskStatus::DONE; }
    bool milestone() const { return plan->isMilestone; }
    // The completion day, else the planned finish.
    std::optional<Day> finishDay() const { return completedAt ? completedAt : dueDate; }
};

struct QualityRelationship {
    std::int64_t predecessor = -1;  // row, -1 when the plan has no such task
    std::size_t successor = 0;
    LinkType type = LinkType::FS;
    double lagDays = 0;  // unrounded working days
};

// Everything the checks look at, gathered once.
struct QualityInput {
    Project const& project;
    CalendarRef calendar;
    AnalysisOutline outline;
    TaskUidIndex rows;
    std::vector<QualityTask> tasks;
    std::vector<QualityRelationship> relationships;
    ScheduleInput scheduleInput;
    std::vector<std::int64_t> engineRow;  // plan row of each engine task
    ScheduleResult schedule;
    std::vector<std::size_t> activities;  // rows
    std::vector<std::size_t> open;
    std::vector<std::size_t> openWork;
    std::vector<std::size_t> linksIntoOpen;  // into relationships
    bool anyBaseline = false;
    std::optional<Day> projectEndDate;  // latest baseline finish: the target finish
    QualityGaps gaps;
    Day status = 0;
    bool scheduleAvailable = true;

    QualityInput(Project const& p, QualityGaps g)
        : project(p), calendar(engineCalendar(p)), outline(p.tasks), rows(p.tasks), gaps(g)
    {
    }

    EngineCalendar const* cal() const { return calendar.get(); }
    ProjectTask const& task(std::size_t row) const { return *tasks[row].plan; }
};

TaskStatus statusOf(double percent)
{
    double const p = std::clamp(percent, 0.0, 100.0);
    if (p >= 100) return TaskStatus::DONE;
    if (p > 0) return TaskStatus::IN_PROGRESS;
    return TaskStatus::TODO;
}

void gatherTasks(QualityInput& in)
{
    Project const& p = in.project;
    TaskUidIndex const& rows = in.rows;
    in.tasks.reserve(p.tasks.size());
    for (auto const& t : p.tasks) {
        QualityTask q;
        q.plan = &t;
        q.status = statusOf(t.percentComplete);
        q.startDate = t.start.day();
        q.dueDate = t.finish.day();
        q.actualStart = t.actualStart.day();
        if (!q.actualStart && std::clamp(t.percentComplete, 0.0, 100.0) > 0) q.actualStart = q.startDate;
        if (q.done()) q.completedAt = t.actualFinish.day();
        q.hasBaseline = !t.baselineStart.empty() || !t.baselineFinish.empty();
        q.baselineStart = t.baselineStart.day();
        q.baselineFinish = t.baselineFinish.day();
        if (q.hasBaseline) in.anyBaseline = true;
        if (q.baselineFinish && (!in.projectEndDate || *q.baselineFinish > *in.projectEndDate))
            in.projectEndDate = q.baselineFinish;
        in.tasks.push_back(q);
    }

    std::vector<std::string_view> resourceUids;
    for (auto const& r : p.resources) resourceUids.push_back(r.uid.view());
    TextIndex const resources(std::move(resourceUids));
    for (auto const& a : p.assignments) {
        std::int64_t const row = rows.find(a.taskUid);
        if (row >= 0 && resources.find(a.resourceUid) >= 0) in.tasks[static_cast<std::size_t>(row)].hasAssignee = true;
    }

    double const minutesPerDay = minutesPerDayOf(p);
    double const minutesPerWorkDay = static_cast<double>(minutesPerWorkingDay(in.cal()));
    for (std::size_t r = 0; r < in.tasks.size(); ++r) {
        for (auto const& link : in.task(r).predecessorLinks) {
            double const minutes =
                link.lagMinutes ? static_cast<double>(*link.lagMinutes) : roundHalf(link.lagDays * minutesPerDay);
            QualityRelationship rel{rows.find(link.predecessorUid), r, link.type, minutes / minutesPerWorkDay};
            in.tasks[r].hasPredecessor = true;
            if (rel.predecessor >= 0) in.tasks[static_cast<std::size_t>(rel.predecessor)].hasSuccessor = true;
            in.relationships.push_back(rel);
        }
    }

    for (std::size_t r = 0; r < in.tasks.size(); ++r) {
        if (!in.outline.leaf[r]) continue;
        in.activities.push_back(r);
        if (in.tasks[r].done()) continue;
        in.open.push_back(r);
        if (!in.tasks[r].milestone()) in.openWork.push_back(r);
    }
    for (std::size_t i = 0; i < in.relationships.size(); ++i) {
        std::size_t const s = in.relationships[i].successor;
        if (in.outline.leaf[s] && !in.tasks[s].done()) in.linksIntoOpen.push_back(i);
    }
}

// The engine's input as the reschedule builds it, counted from the status
// date, with actual starts and remaining work as the plan records them.
void schedulePlan(QualityInput& in, Day today)
{
    Project const& p = in.project;
    in.scheduleInput = buildScheduleInput(p, in.calendar);
    std::optional<Day> const statusDate = p.statusDate.day();
    in.scheduleInput.statusDate = statusDate ? *statusDate : today;

    // Engine tasks are the leaves in row order; looked up by uid should the
    // two ever disagree.
    std::vector<ScheduleInputTask>& engineTasks = in.scheduleInput.tasks;
    in.engineRow.assign(engineTasks.size(), -1);
    std::size_t next = 0;
    for (std::size_t r = 0; r < in.tasks.size() && next < engineTasks.size(); ++r)
        if (in.outline.leaf[r] && in.task(r).uid == engineTasks[next].id) in.engineRow[next++] = static_cast<std::int64_t>(r);
    for (std::size_t i = next; i < engineTasks.size(); ++i) in.engineRow[i] = in.rows.find(engineTasks[i].id);

    for (std::size_t i = 0; i < engineTasks.size(); ++i) {
        ScheduleInputTask& e = engineTasks[i];
        std::int64_t const row = in.engineRow[i];
        if (!e.actualStart || row < 0) continue;
        ProjectTask const& t = in.task(static_cast<std::size_t>(row));
        if (auto const own = t.actualStart.day()) e.actualStart = own;
        double const percent = std::clamp(t.percentComplete, 0.0, 100.0);
        if (percent > 0 && e.originalDurationMinutes)
            e.remainingDurationMinutes = roundHalf(*e.originalDurationMinutes * (100 - percent) / 100);
    }
    in.schedule = computeSchedule(in.scheduleInput, today);
    in.status = in.schedule.statusDate;
    in.scheduleAvailable = p.tasks.empty() || !in.schedule.tasks.empty();

    for (std::size_t i = 0; i < engineTasks.size(); ++i) {
        if (in.engineRow[i] < 0) continue;
        QualityTask& t = in.tasks[static_cast<std::size_t>(in.engineRow[i])];
        if (t.engineTask >= 0) continue;  // a repeated uid: the first one counts
        t.engineTask = static_cast<std::int64_t>(i);
        if (i < in.schedule.tasks.size()) t.floatDays = in.schedule.tasks[i].slackDays;
    }
}

// A flagged task, kept small until it is one of the items a check reports.
struct Flag {
    Flag(std::size_t r, char const* d, std::optional<double> v = std::nullopt, std::int64_t related = -1)
        : row(r), detail(d), value(v), relatedRow(related)
    {
    }
    std::size_t row;
    char const* detail;
    std::optional<double> value;
    std::int64_t relatedRow;  // the predecessor of a flagged link
};

// The flagged tasks of a check: all are counted, the first 50 are kept. A
// ranked check keeps them all until they are sorted.
struct Flags {
    explicit Flags(bool rankedFlags = false) : ranked(rankedFlags) {}
    std::vector<std::pair<double, Flag>> kept;
    std::int64_t count = 0;
    bool ranked;

    void add(Flag f, double rank = 0)
    {
        ++count;
        if (ranked || kept.size() < kItemsKept) kept.emplace_back(rank, f);
    }
    // Highest rank first; ties stay in plan order.
    void sortByRank()
    {
        std::stable_sort(kept.begin(), kept.end(), [](auto const& x, auto const& y) { return x.first > y.first; });
        if (kept.size() > kItemsKept) kept.erase(kept.begin() + kItemsKept, kept.end());
    }
};

template <class Check>
Check makeCheck(char const* key, char const* unit, char const* op, double threshold)
{
    Check c;
    c.key = key;
    c.unit = unit;
    c.threshold = {op, threshold};
    return c;
}

// The first reason that applies, if any, makes the check not assessed.
bool notAssessed(StructureCheck& c, std::initializer_list<std::pair<bool, char const*>> reasons)
{
    for (auto const& [applies, reason] : reasons) {
        if (!applies) continue;
        c.status = CheckStatus::NotAssessed;
        c.reason = reason;
        return true;
    }
    return false;
}


using LinkDetail = std::pair<char const*, std::optional<double>>;

struct Checker {
    QualityInput const& in;

    bool noActivities() const { return in.activities.empty(); }
    bool noIncomplete() const { return in.open.empty(); }
    bool noOpenWork() const { return in.openWork.empty(); }
    bool noLinksIntoOpen() const { return in.linksIntoOpen.empty(); }
    bool constraintsNotRead() const { return in.gaps.constraints; }
    bool baselineNotRead() const { return in.gaps.baseline; }
    bool scheduleUnavailable() const { return !in.scheduleAvailable; }

    void report(StructureCheck& c, Flags flags) const
    {
        if (flags.ranked) flags.sortByRank();
        c.flagged = flags.count;
        for (auto const& [rank, f] : flags.kept) {
            ProjectTask const& t = in.task(f.row);
            std::optional<std::string> related;
            if (f.relatedRow >= 0) related = in.task(static_cast<std::size_t>(f.relatedRow)).name.str();
            c.items.push_back({t.uid.str(), t.name.str(), f.detail, f.value, std::move(related)});
        }
    }

    // Share of the population flagged; with a threshold of 0 nothing may be.
    void percentResult(StructureCheck& c, Flags flags, std::size_t denominator) const
    {
        double const share = denominator ? static_cast<double>(flags.count) / static_cast<double>(denominator) * 100 : 0;
        c.metric = roundTo(share, 1);
        bool const pass = c.threshold.value == 0 ? flags.count == 0 : share <= c.threshold.value;
        c.status = pass ? CheckStatus::Pass : CheckStatus::Fail;
        c.denominator = static_cast<std::int64_t>(denominator);
        report(c, std::move(flags));
    }

    QualityCheck logic() const
    {
        auto c = makeCheck<QualityCheck>("logic", "percent", "max", 5);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {noIncomplete(), "no_incomplete"}})) return c;
        Flags f;
        for (std::size_t r : in.open) {
            QualityTask const& t = in.tasks[r];
            if (!t.hasPredecessor && !t.hasSuccessor) f.add({r, "no_links"});
            else if (!t.hasPredecessor) f.add({r, "no_predecessor"});
            else if (!t.hasSuccessor) f.add({r, "no_successor"});
        }
        percentResult(c, std::move(f), in.open.size());
        return c;
    }

    // Leads, lags and relationship types look at the links into open tasks.
    template <class Pick>
    QualityCheck linkCheck(char const* key, char const* op, double threshold, Pick pick) const
    {
        auto c = makeCheck<QualityCheck>(key, "percent", op, threshold);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {noLinksIntoOpen(), "no_relationships"}}))
            return c;
        Flags f;
        for (std::size_t i : in.linksIntoOpen) {
            QualityRelationship const& rel = in.relationships[i];
            if (auto detail = pick(rel)) f.add({rel.successor, detail->first, detail->second, rel.predecessor});
        }
        percentResult(c, std::move(f), in.linksIntoOpen.size());
        return c;
    }

    QualityCheck leads() const
    {
        return linkCheck("leads", "max", 0, [](QualityRelationship const& r) {
            return r.lagDays < 0 ? std::optional(LinkDetail("lag", roundTo(r.lagDays, 1))) : std::nullopt;
        });
    }

    QualityCheck lags() const
    {
        return linkCheck("lags", "max", 5, [](QualityRelationship const& r) {
            return r.lagDays > 0 ? std::optional(LinkDetail("lag", roundTo(r.lagDays, 1))) : std::nullopt;
        });
    }

    // Passes on the share of finish-to-start links; the other links are flagged.
    QualityCheck relationshipTypes() const
    {
        QualityCheck c = linkCheck("relationshipTypes", "min", 90, [](QualityRelationship const& r) {
            return r.type != LinkType::FS ? std::optional(LinkDetail(engineLinkTypeName(r.type), std::nullopt))
                                          : std::nullopt;
        });
        if (c.status == CheckStatus::NotAssessed) return c;
        double const share =
            static_cast<double>(c.denominator - c.flagged) / static_cast<double>(c.denominator) * 100;
        c.metric = roundTo(share, 1);
        c.status = share >= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        return c;
    }

    QualityCheck hardConstraints() const
    {
        auto c = makeCheck<QualityCheck>("hardConstraints", "percent", "max", 5);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {constraintsNotRead(), "constraints_not_read"}}))
            return c;
        Flags f;
        for (std::size_t r : in.open) {
            ProjectTask const& t = in.task(r);
            Constraint const k = t.constraintType;
            bool const hard = k == Constraint::MSO || k == Constraint::MFO || k == Constraint::SNLT || k == Constraint::FNLT;
            if (hard && !t.constraintDate.empty()) f.add({r, constraintCode(k)});
        }
        percentResult(c, std::move(f), in.open.size());
        return c;
    }

    // High and negative float rank the open tasks by the engine's slack.
    QualityCheck floatCheck(char const* key, double threshold, bool high) const
    {
        auto c = makeCheck<QualityCheck>(key, "percent", "max", threshold);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {constraintsNotRead(), "constraints_not_read"},
                            {scheduleUnavailable(), "schedule_unavailable"}}))
            return c;
        Flags ranked(true);
        for (std::size_t r : in.open) {
            auto const days = static_cast<double>(in.tasks[r].floatDays);
            if (high ? days > kHighFloatDays : days < 0) ranked.add({r, "float", days}, high ? days : -days);
        }
        percentResult(c, std::move(ranked), in.open.size());
        return c;
    }

    QualityCheck highDuration() const
    {
        auto c = makeCheck<QualityCheck>("highDuration", "percent", "max", 5);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {noOpenWork(), "no_incomplete"}})) return c;
        Flags ranked(true);
        for (std::size_t r : in.openWork) {
            QualityTask const& t = in.tasks[r];
            char const* detail = "current";
            std::optional<std::int64_t> days;
            if (t.baselineStart && t.baselineFinish) {
                detail = "baseline";
                days = inclusiveWorkingDays(*t.baselineStart, *t.baselineFinish, in.cal());
            } else if (t.engineTask >= 0) {
                days = knownDurationDays(in.scheduleInput.tasks[static_cast<std::size_t>(t.engineTask)], in.cal());
            }
            if (days && static_cast<double>(*days) > kHighDurationDays)
                ranked.add({r, detail, static_cast<double>(*days)}, static_cast<double>(*days));
        }
        percentResult(c, std::move(ranked), in.openWork.size());
        return c;
    }

    QualityCheck invalidDates() const
    {
        auto c = makeCheck<QualityCheck>("invalidDates", "percent", "max", 0);
        if (notAssessed(c, {{noActivities(), "no_activities"}})) return c;
        Day const status = in.status;
        Flags f;
        for (std::size_t r : in.activities) {
            QualityTask const& t = in.tasks[r];
            char const* detail = nullptr;
            if (t.done()) {
                if (t.completedAt && *t.completedAt > status) detail = "actual_finish_after_status";
                else if (t.actualStart && *t.actualStart > status) detail = "actual_start_after_status";
            } else if (t.actualStart && *t.actualStart > status) {
                detail = "actual_start_after_status";
            } else if (t.dueDate && *t.dueDate < status) {
                detail = "finish_before_status";
            } else if (!t.actualStart && t.startDate && *t.startDate < status) {
                detail = "start_before_status";
            }
            if (detail) f.add({r, detail});
        }
        percentResult(c, std::move(f), in.activities.size());
        return c;
    }

    QualityCheck resources() const
    {
        auto c = makeCheck<QualityCheck>("resources", "percent", "max", 0);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {noOpenWork(), "no_incomplete"}})) return c;
        Flags f;
        for (std::size_t r : in.openWork)
            if (!in.tasks[r].hasAssignee) f.add({r, "no_assignee"});
        percentResult(c, std::move(f), in.openWork.size());
        return c;
    }

    // Activities whose baseline finish is on or before the status date.
    std::vector<std::size_t> dueActivities() const
    {
        std::vector<std::size_t> due;
        for (std::size_t r : in.activities)
            if (in.tasks[r].baselineFinish && *in.tasks[r].baselineFinish <= in.status) due.push_back(r);
        return due;
    }

    bool baselineNotAssessed(StructureCheck& c, std::vector<std::size_t> const& due) const
    {
        return notAssessed(c, {{noActivities(), "no_activities"},
                               {baselineNotRead(), "baseline_not_read"},
                               {!in.anyBaseline, "no_baseline"},
                               {due.empty(), "nothing_due"}});
    }

    QualityCheck missedTasks(std::vector<std::size_t> const& due) const
    {
        auto c = makeCheck<QualityCheck>("missedTasks", "percent", "max", 5);
        if (baselineNotAssessed(c, due)) return c;
        Flags f;
        for (std::size_t r : due) {
            QualityTask const& t = in.tasks[r];
            Day const baseline = *t.baselineFinish;
            if (!t.done()) {
                f.add({r, "not_done", static_cast<double>(calendarDaysBetween(in.status, baseline))});
            } else if (auto const finish = t.finishDay(); finish && *finish > baseline) {
                f.add({r, "finished_late", static_cast<double>(calendarDaysBetween(*finish, baseline))});
            }
        }
        percentResult(c, std::move(f), due.size());
        return c;
    }

    // Delays the first open critical task by 600 working days: on an intact
    // critical path the finish moves by exactly that much.
    QualityCheck criticalPathTest(ScheduleInput& input) const
    {
        auto c = makeCheck<QualityCheck>("criticalPathTest", "days", "equals", static_cast<double>(kTestDelayDays));
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {constraintsNotRead(), "constraints_not_read"},
                            {scheduleUnavailable(), "schedule_unavailable"}}))
            return c;
        ScheduleResult const& first = in.schedule;
        std::int64_t pick = -1;
        for (std::size_t i = 0; i < input.tasks.size() && i < first.tasks.size(); ++i) {
            ScheduleInputTask const& t = input.tasks[i];
            if (t.status == TaskStatus::DONE || t.isMilestone || !first.tasks[i].isCritical) continue;
            if (pick < 0) {
                pick = static_cast<std::int64_t>(i);
                continue;
            }
            auto const p = static_cast<std::size_t>(pick);
            auto const key = [&](std::size_t k) {
                return std::tuple(input.tasks[k].actualStart.has_value(), first.tasks[k].earliestStart,
                                  input.tasks[k].id.view());
            };
            if (key(i) < key(p)) pick = static_cast<std::int64_t>(i);
        }
        if (notAssessed(c, {{pick < 0, "no_critical_path"}})) return c;

        auto const at = static_cast<std::size_t>(pick);
        ScheduleInputTask& task = input.tasks[at];
        ScheduleInputTask const saved = task;
        EngineCalendar const* cal = in.cal();
        auto const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));
        if (!task.actualStart) {
            std::int64_t const days = knownDurationDays(task, cal).value_or(1);
            task.originalDurationMinutes = static_cast<double>(days + kTestDelayDays) * minutesPerDay;
        } else {
            double const left = task.remainingDurationMinutes   ? *task.remainingDurationMinutes
                                : task.originalDurationMinutes ? *task.originalDurationMinutes
                                                               : 0;
            task.remainingDurationMinutes =
                static_cast<double>(minutesToWorkingDays(left, cal) + kTestDelayDays) * minutesPerDay;
        }
        std::optional<Day> const savedStart = input.projectStart;
        if (!input.projectStart) input.projectStart = first.projectStart;
        ScheduleResult const delayed = computeSchedule(input, first.statusDate);
        input.projectStart = savedStart;
        task = saved;

        std::int64_t const moved = delayed.durationDays - first.durationDays;
        bool const pass = moved == kTestDelayDays;
        c.status = pass ? CheckStatus::Pass : CheckStatus::Fail;
        c.metric = static_cast<double>(moved);
        c.flagged = pass ? 0 : 1;
        c.denominator = 1;
        std::int64_t const row = in.engineRow[at];
        QualityItem item{task.id.str(), row >= 0 ? in.task(static_cast<std::size_t>(row)).name.str() : std::string(),
                         "test_task", static_cast<double>(moved), std::nullopt};
        c.items.push_back(std::move(item));
        c.facts = CriticalPathTestFacts{task.id.str(), kTestDelayDays, moved};
        return c;
    }

    QualityCheck cpli() const
    {
        auto c = makeCheck<QualityCheck>("cpli", "ratio", "min", 0.95);
        Day const finish = in.schedule.projectFinish;
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {constraintsNotRead(), "constraints_not_read"},
                            {scheduleUnavailable(), "schedule_unavailable"},
                            {!in.projectEndDate, "no_target_finish"},
                            {finish < in.status, "finish_before_status"}}))
            return c;
        std::int64_t const length = inclusiveWorkingDays(in.status, finish, in.cal());
        std::int64_t const toTarget = workingDayOffset(finish, *in.projectEndDate, in.cal());
        double const ratio = static_cast<double>(length + toTarget) / static_cast<double>(length);
        c.metric = roundTo(ratio, 2);
        c.status = ratio >= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        c.facts = CpliFacts{length, toTarget, finish, *in.projectEndDate};
        return c;
    }

    QualityCheck bei(std::vector<std::size_t> const& due) const
    {
        auto c = makeCheck<QualityCheck>("bei", "ratio", "min", 0.95);
        if (baselineNotAssessed(c, due)) return c;
        std::int64_t completed = 0;
        for (std::size_t r : in.activities) {
            QualityTask const& t = in.tasks[r];
            auto const finish = t.finishDay();
            if (t.done() && (!finish || *finish <= in.status)) ++completed;
        }
        double const ratio = static_cast<double>(completed) / static_cast<double>(due.size());
        c.metric = roundTo(ratio, 2);
        c.status = ratio >= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        c.denominator = static_cast<std::int64_t>(due.size());
        c.facts = BeiFacts{completed, static_cast<std::int64_t>(due.size())};
        return c;
    }

    StructureCheck danglingMilestones() const
    {
        auto c = makeCheck<StructureCheck>("danglingMilestones", "percent", "max", kDanglingMilestoneLimit);
        std::vector<std::size_t> milestones;
        for (std::size_t r : in.open)
            if (in.tasks[r].milestone()) milestones.push_back(r);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {milestones.empty(), "no_milestones"}})) return c;
        auto dateOf = [&](std::size_t r) { return in.tasks[r].startDate ? in.tasks[r].startDate : in.tasks[r].dueDate; };
        std::optional<Day> earliest;
        for (std::size_t r : in.activities)
            if (auto const d = dateOf(r); d && (!earliest || *d < *earliest)) earliest = d;
        Flags f;
        for (std::size_t r : milestones) {
            if (in.tasks[r].hasPredecessor) continue;
            auto const d = dateOf(r);
            if (!d || !earliest || *d > *earliest) f.add({r, "milestone_no_predecessor"});
        }
        percentResult(c, std::move(f), milestones.size());
        return c;
    }

    StructureCheck predecessorOverload() const
    {
        auto c = makeCheck<StructureCheck>("predecessorOverload", "percent", "max", kOverloadLimit);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {noLinksIntoOpen(), "no_relationships"}}))
            return c;
        // Distinct predecessors per open task: links into a task sit together
        // in the relationship list, so a short scan per task finds repeats.
        std::vector<std::vector<std::int64_t>> predecessors(in.tasks.size());
        for (std::size_t i : in.linksIntoOpen) {
            QualityRelationship const& rel = in.relationships[i];
            auto& list = predecessors[rel.successor];
            // A link to a task the plan lacks still counts, once per missing uid.
            std::int64_t const key = rel.predecessor >= 0 ? rel.predecessor : -1 - static_cast<std::int64_t>(i);
            if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
        }
        Flags ranked(true);
        for (std::size_t r : in.open) {
            auto const n = static_cast<double>(predecessors[r].size());
            if (predecessors[r].size() > kPredecessorOverload) ranked.add({r, "predecessors", n}, n);
        }
        percentResult(c, std::move(ranked), in.open.size());
        return c;
    }

    StructureCheck milestoneShare() const
    {
        auto c = makeCheck<StructureCheck>("milestoneShare", "percent", "max", kMilestoneShareLimit);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {in.activities.size() < kMilestoneShareFrom, "too_few_activities"}}))
            return c;
        std::int64_t milestones = 0;
        for (std::size_t r : in.activities) milestones += in.tasks[r].milestone();
        double const share = static_cast<double>(milestones) / static_cast<double>(in.activities.size()) * 100;
        c.metric = roundTo(share, 1);
        c.status = share <= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        c.flagged = milestones;
        c.denominator = static_cast<std::int64_t>(in.activities.size());
        return c;
    }

    StructureCheck outlineDepth() const
    {
        auto c = makeCheck<StructureCheck>("outlineDepth", "levels", "max", kOutlineDepthLimit);
        if (notAssessed(c, {{noActivities(), "no_activities"}})) return c;
        std::vector<int> depth(in.tasks.size(), 1);
        for (std::size_t r = 0; r < depth.size(); ++r)
            if (in.outline.parent[r] >= 0) depth[r] = depth[static_cast<std::size_t>(in.outline.parent[r])] + 1;
        Flags ranked(true);
        int deepest = 0;
        for (std::size_t r : in.activities) {
            deepest = std::max(deepest, depth[r]);
            if (depth[r] > kOutlineDepthLimit) ranked.add({r, "outline_level", static_cast<double>(depth[r])}, depth[r]);
        }
        report(c, std::move(ranked));
        c.denominator = static_cast<std::int64_t>(in.activities.size());
        c.metric = deepest;
        c.status = deepest <= kOutlineDepthLimit ? CheckStatus::Pass : CheckStatus::Fail;
        return c;
    }
};

QualityVerdict verdictOf(QualityReport const& report, QualityInput const& in)
{
    QualityVerdict v;
    if (in.activities.empty()) {
        v.code = "no_activities";
        return v;
    }
    std::vector<std::string> failed;
    for (auto const& c : report.checks)
        if (c.status == CheckStatus::Fail) failed.push_back(c.key);
    for (auto const& c : report.structure)
        if (c.status == CheckStatus::Fail) failed.push_back(c.key);
    v.failed = static_cast<int>(failed.size());
    auto pick = [&](std::initializer_list<char const*> keys) {
        std::vector<std::string> hit;
        for (char const* k : keys)
            if (std::find(failed.begin(), failed.end(), k) != failed.end()) hit.push_back(k);
        return hit;
    };
    if (in.open.size() >= 2 && in.linksIntoOpen.empty()) {
        v.code = "not_linked";
    } else if (auto d = pick({"logic", "criticalPathTest", "danglingMilestones"}); !d.empty()) {
        v.code = "will_not_warn";
        v.drivers = std::move(d);
    } else if (auto b = pick({"negativeFloat", "cpli", "missedTasks", "bei"}); !b.empty()) {
        v.code = "behind";
        v.drivers = std::move(b);
    } else if (!failed.empty()) {
        v.code = "needs_attention";
        v.drivers = std::move(failed);
    } else {
        v.code = "sound";
    }
    return v;
}

}  // namespace

char const* checkStatusName(CheckStatus s)
{
    switch (s) {
    case CheckStatus::Pass: return "pass";
    case CheckStatus::Fail: return "fail";
    case CheckStatus::NotAssessed: break;
    }
    return "not_assessed";
}

QualityReport checkScheduleQuality(Project const& project, QualityGaps gaps, Day today)
{
    QualityInput in(project, gaps);
    gatherTasks(in);
    schedulePlan(in, today);

    Checker const check{in};
    std::vector<std::size_t> const due = check.dueActivities();
    QualityReport report;
    report.checks.reserve(14);
    report.checks.push_back(check.logic());
    report.checks.push_back(check.leads());
    report.checks.push_back(check.lags());
    report.checks.push_back(check.relationshipTypes());
    report.checks.push_back(check.hardConstraints());
    report.checks.push_back(check.floatCheck("highFloat", 5, true));
    report.checks.push_back(check.floatCheck("negativeFloat", 0, false));
    report.checks.push_back(check.highDuration());
    report.checks.push_back(check.invalidDates());
    report.checks.push_back(check.resources());
    report.checks.push_back(check.missedTasks(due));
    report.checks.push_back(check.criticalPathTest(in.scheduleInput));
    report.checks.push_back(check.cpli());
    report.checks.push_back(check.bei(due));
    for (std::size_t i = 0; i < report.checks.size(); ++i) report.checks[i].number = static_cast<int>(i + 1);

    report.structure = {check.danglingMilestones(), check.predecessorOverload(), check.milestoneShare(),
                        check.outlineDepth()};

    report.statusDate = in.status;
    report.statusDateSet = project.statusDate.day().has_value();
    if (in.scheduleAvailable && !in.schedule.tasks.empty()) report.projectFinish = in.schedule.projectFinish;
    report.calendarUsed = in.schedule.calendarUsed;
    report.activityCount = static_cast<std::int64_t>(in.activities.size());
    report.incompleteCount = static_cast<std::int64_t>(in.open.size());
    report.relationshipCount = static_cast<std::int64_t>(in.relationships.size());
    for (auto const& c : report.checks) {
        if (c.status == CheckStatus::Pass) ++report.summary.passed;
        else if (c.status == CheckStatus::Fail) ++report.summary.failed;
        else ++report.summary.notAssessed;
    }
    report.verdict = verdictOf(report, in);
    return report;
}

bool isWorkspacePlan(PlanSource const& source)
{
    return source.filePath.starts_with(kWorkspaceProjectPrefix);
}

SourceFields fieldsSourceCarried(PlanSource const& source, Project const& project)
{
    if (isWorkspacePlan(source)) return {};
    if (source.local)
        return {SourceField::Constraints, SourceField::Deadlines,  SourceField::Baselines,
                SourceField::ActualStarts, SourceField::StatusDate, SourceField::ActivityIds};
    return project.readFields.value_or(SourceFields{});
}

QualityGaps qualityGaps(PlanSource const& source, Project const& project)
{
    SourceFields const carried = fieldsSourceCarried(source, project);
    return {!carried.has(SourceField::Constraints) || !carried.has(SourceField::Deadlines),
            !carried.has(SourceField::Baselines)};
}

std::vector<SourceField> sourceFieldsRead(PlanSource const& source, Project const& project)
{
    return fieldsSourceCarried(source, project).list();
}

}  // namespace vx
