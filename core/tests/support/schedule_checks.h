#pragma once
// Checks that a rescheduled plan honours its own links: every leaf that the
// engine was free to place starts no earlier than each of its links allows,
// on a working day, and finishes no earlier than it starts. Answers the
// problems found, one line each (none for a sound schedule).

#include "model/plan.h"
#include "schedule/calendar.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vx::testing {

inline std::vector<std::string> scheduleProblems(Project const& plan)
{
    std::vector<std::string> problems;
    CalendarRef calendar = engineCalendar(plan);
    EngineCalendar const* cal = calendar.get();
    TaskList const& tasks = plan.tasks;
    TaskUidIndex index(tasks);
    Day origin = *dayFromCivil(2000, 1, 3);
    auto offset = [&](Day d) { return workingDayOffset(origin, nextWorkingDay(d, cal), cal); };
    struct Span {
        std::int64_t es, ef;
    };
    auto spanOf = [&](ProjectTask const& t) {
        std::int64_t es = offset(*t.start.day());
        return Span {es, takesNoTime(t) ? es : offset(*t.finish.day()) + 1};
    };
    for (std::size_t row = 0; row < tasks.size(); ++row) {
        ProjectTask const& s = tasks[row];
        if (hasSubtasks(tasks, row)) continue;
        std::string name = "task " + s.uid.str();
        if (!s.start.day() || !s.finish.day()) {
            problems.push_back(name + " has no dates");
            continue;
        }
        if (*s.finish.day() < *s.start.day()) problems.push_back(name + " finishes before it starts");
        bool free = s.percentComplete == 0 && !s.isManual && s.constraintType != Constraint::MSO &&
            s.constraintType != Constraint::MFO && s.constraintType != Constraint::ALAP;
        if (!free) continue;
        if (!isWorkingDay(*s.start.day(), cal)) problems.push_back(name + " starts on a day off");
        Span sp = spanOf(s);
        // Of two links from the same leaf and of the same kind, the first counts.
        std::vector<std::pair<std::size_t, LinkType>> seen;
        for (PredecessorLink const& link : s.predecessorLinks) {
            std::int64_t from = index.find(link.predecessorUid.view());
            if (from < 0) continue;
            std::int64_t lag = link.lagMinutes ? *link.lagMinutes / 480 : static_cast<std::int64_t>(link.lagDays);
            for (std::size_t p : leafTasksUnder(tasks, static_cast<std::size_t>(from))) {
                if (p == row) continue;
                std::pair<std::size_t, LinkType> key {p, link.type};
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
                seen.push_back(key);
                Span pp = spanOf(tasks[p]);
                bool ok = true;
                switch (link.type) {
                case LinkType::FS: ok = sp.es >= pp.ef + lag; break;
                case LinkType::SS: ok = sp.es >= pp.es + lag; break;
                case LinkType::FF: ok = sp.ef >= pp.ef + lag; break;
                case LinkType::SF: ok = sp.ef >= pp.es + lag; break;
                }
                if (!ok)
                    problems.push_back(
                        name + " breaks its " + linkTypeCode(link.type) + " link from " + tasks[p].uid.str());
            }
        }
    }
    return problems;
}

}  // namespace vx::testing
