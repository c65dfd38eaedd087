#pragma once
// Deterministic plans of any size for tests and benchmarks: leaf tasks under
// summaries four levels deep, a random acyclic web of links (about 1.5 a
// leaf, all four kinds, leads and lags), constraints, deadlines, progress,
// resources, and a working calendar with holidays and working Saturdays.
// The size is the plan's whole task count, summaries included, so a "10k"
// plan holds 10,000 rows wherever it is named; about six in seven are leaves.
// The same seed gives the same plan on every platform (own random source, no
// library distributions).

#include "model/plan.h"
#include "schedule/calendar.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vx::testing {

struct PlanShape {
    std::size_t tasks = 1000;  // every row, summaries included
    std::uint64_t seed = 1;
    std::size_t exceptions = 200;  // calendar exceptions
    int depth = 4;  // outline levels: depth - 1 of summaries above the leaves
};

class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed)
        : state_(seed)
    {
    }
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    std::uint64_t below(std::uint64_t n) { return n ? next() % n : 0; }
    // true with probability percent / 100
    bool chance(std::uint64_t percent) { return below(1000) < percent * 10; }

private:
    std::uint64_t state_;
};

inline ProjectRef generatePlan(PlanShape const& shape)
{
    SplitMix rng(shape.seed * 7919 + 17);
    Day const projectStart = *dayFromCivil(2024, 1, 8);  // a Monday

    Project p;
    p.name = "Generated plan of " + std::to_string(shape.tasks) + " tasks";
    p.startDate = DateText::ofDayTime(projectStart, 8 * 3600);
    p.minutesPerDay = 480;

    auto calendar = std::make_shared<ProjectCalendar>();
    calendar->workDays = {1, 2, 3, 4, 5};
    std::vector<CalendarException> exceptions;
    for (std::size_t i = 0; i < shape.exceptions; ++i) {
        CalendarException e;
        Day from = projectStart + static_cast<Day>(rng.below(3 * 365));
        bool saturday = rng.chance(15);
        if (saturday) from += 6 - weekdayOf(from);
        Day to = saturday ? from : from + static_cast<Day>(rng.chance(20) ? rng.below(5) : 0);
        e.from = DateText::ofDay(from);
        e.to = DateText::ofDay(to);
        e.working = saturday;
        e.name = saturday ? "Working Saturday" : "Holiday";
        exceptions.push_back(e);
    }
    calendar->exceptions = std::move(exceptions);
    p.calendar = calendar;
    CalendarRef engineCal = engineCalendar(p);

    for (int r = 0; r < 20; ++r) {
        ProjectResource res;
        res.uid = std::to_string(r + 1);
        res.name = "Resource " + std::to_string(r + 1);
        p.resources = p.resources.pushed(res);
    }

    std::vector<TaskRef> rows;
    rows.reserve(shape.tasks);
    std::vector<Text> leafUids;  // in row order
    std::vector<Assignment> assignments;
    std::vector<std::size_t> summaryEnds;  // for each level-3 summary: leaves seen when it closed
    std::vector<Text> summaryUids;
    std::uint64_t nextUid = 1;
    // A plan too small for the outline's depth gets a shallower outline, so
    // that every leaf still has its summaries.
    int const leafLevel = static_cast<int>(std::clamp<std::size_t>(
        static_cast<std::size_t>(std::max(1, shape.depth)), 1, std::max<std::size_t>(1, shape.tasks)));
    // How many children each open summary still takes, by level.
    std::vector<std::int64_t> remaining(static_cast<std::size_t>(leafLevel) + 1, 0);

    auto addSummary = [&](int level) {
        ProjectTask s;
        s.uid = std::to_string(nextUid++);
        s.name = "Phase " + s.uid.str();
        s.outlineLevel = level;
        s.isSummary = true;
        rows.push_back(makeTask(std::move(s)));
        return rows.back()->uid;
    };

    std::size_t leaf = 0;
    Text openLowest;  // the open summary just above the leaves
    // Summaries the next leaf needs opened: from the first level whose group
    // is full down to the level just above the leaves.
    auto summariesToOpen = [&] {
        for (int level = 1; level < leafLevel; ++level)
            if (remaining[static_cast<std::size_t>(level)] <= 0) return static_cast<std::size_t>(leafLevel - level);
        return std::size_t {0};
    };

    while (rows.size() < shape.tasks) {
        // Open summaries from the top level down where a group is full, while
        // they and the leaf still fit; the last group may take a few more
        // leaves than it drew instead.
        bool const roomForSummaries = rows.size() + summariesToOpen() + 1 <= shape.tasks;
        for (int level = 1; roomForSummaries && level < leafLevel; ++level) {
            if (remaining[static_cast<std::size_t>(level)] > 0) continue;
            for (int deeper = level + 1; deeper <= leafLevel; ++deeper) remaining[static_cast<std::size_t>(deeper)] = 0;
            Text uid = addSummary(level);
            remaining[static_cast<std::size_t>(level)] = 4 + static_cast<std::int64_t>(rng.below(9));
            if (level > 1) --remaining[static_cast<std::size_t>(level - 1)];
            if (level == leafLevel - 1) {
                if (!openLowest.empty()) summaryEnds.push_back(leaf);
                summaryUids.push_back(uid);
                openLowest = uid;
            }
        }
        if (leafLevel > 1) --remaining[static_cast<std::size_t>(leafLevel - 1)];

        ProjectTask t;
        t.uid = std::to_string(nextUid++);
        t.name = "Task " + t.uid.str();
        t.outlineLevel = leafLevel;
        t.isMilestone = rng.chance(5);
        std::int64_t days = t.isMilestone ? 0 : 1 + static_cast<std::int64_t>(rng.below(10));
        t.estimatedHours = static_cast<double>(days * 8);
        Day start = projectStart + static_cast<Day>(rng.below(30));
        start = nextWorkingDay(start, engineCal.get());
        t.start = DateText::ofDayTime(start, 8 * 3600);
        t.finish = DateText::ofDayTime(days > 0 ? addWorkingDays(start, days - 1, engineCal.get()) : start, 17 * 3600);

        // Links to earlier leaves only, so the web stays acyclic.
        std::vector<PredecessorLink> links;
        std::uint64_t linkCount = leaf == 0 ? 0 : (rng.chance(50) ? 1 : 2);
        for (std::uint64_t k = 0; k < linkCount; ++k) {
            std::size_t back = rng.chance(85) ? 1 + rng.below(std::min<std::size_t>(leaf, 40)) : 1 + rng.below(leaf);
            PredecessorLink link;
            link.predecessorUid = leafUids[leaf - back];
            std::uint64_t kind = rng.below(100);
            link.type = kind < 70 ? LinkType::FS : kind < 82 ? LinkType::SS : kind < 94 ? LinkType::FF : LinkType::SF;
            std::uint64_t lagKind = rng.below(100);
            std::int64_t lag = lagKind < 60 ? 0
                : lagKind < 85              ? 1 + static_cast<std::int64_t>(rng.below(5))
                                            : -1 - static_cast<std::int64_t>(rng.below(3));
            link.lagDays = static_cast<double>(lag);
            link.lagMinutes = lag * 480;
            links.push_back(link);
        }
        // Now and then a whole earlier phase precedes the task.
        if (summaryEnds.size() > 1 && rng.chance(1)) {
            std::size_t s = rng.below(summaryEnds.size() - 1);
            links.push_back({summaryUids[s], LinkType::FS, 0, 0});
        }
        t.predecessorLinks = std::move(links);

        std::uint64_t c = rng.below(1000);
        Day constraintDay = projectStart + static_cast<Day>(rng.below(200));
        if (c < 30)
            t.constraintType = Constraint::SNET;
        else if (c < 40)
            t.constraintType = Constraint::MSO;
        else if (c < 50)
            t.constraintType = Constraint::FNLT;
        else if (c < 60)
            t.constraintType = Constraint::ALAP;
        else if (c < 65)
            t.constraintType = Constraint::MFO;
        else if (c < 70)
            t.constraintType = Constraint::SNLT;
        else if (c < 75)
            t.constraintType = Constraint::FNET;
        if (isDatedConstraint(t.constraintType)) t.constraintDate = DateText::ofDayTime(constraintDay, 8 * 3600);
        if (rng.chance(2)) t.deadline = DateText::ofDayTime(projectStart + static_cast<Day>(rng.below(300)), 17 * 3600);
        if (leaf < shape.tasks / 6 && rng.chance(10)) {
            t.percentComplete = rng.chance(50) ? 100 : 50;
            t.actualStart = t.start;
            if (t.percentComplete >= 100) t.actualFinish = t.finish;
        }
        if (rng.chance(30))
            assignments.push_back({t.uid, std::to_string(1 + rng.below(20)), static_cast<int>(50 + rng.below(51))});

        leafUids.push_back(t.uid);
        rows.push_back(makeTask(std::move(t)));
        ++leaf;
    }
    p.tasks = renumberTasks(TaskList(std::move(rows)));
    p.assignments = std::move(assignments);
    return makeProject(std::move(p));
}

// The generated plan of the given task count with the first seed, made once
// per process: benchmarks time work on a plan, not its generation.
inline ProjectRef const& sharedPlan(std::size_t tasks)
{
    static std::map<std::size_t, ProjectRef> plans;
    ProjectRef& plan = plans[tasks];
    if (!plan) plan = generatePlan({tasks, 1});
    return plan;
}

// Rows without subtasks: the tasks that carry work, links and dates of their own.
inline std::size_t leafCount(Project const& plan)
{
    std::size_t leaves = 0;
    for (std::size_t row = 0; row < plan.tasks.size(); ++row)
        if (!hasSubtasks(plan.tasks, row)) ++leaves;
    return leaves;
}

}  // namespace vx::testing
