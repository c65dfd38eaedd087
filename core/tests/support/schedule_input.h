#pragma once
// The engine's input with a list of links per task, each naming its
// predecessor by id: the form the engine's cases read best in. `computeSchedule`
// resolves the ids to positions and runs the engine on the compact input;
// `buildScheduleInput` gives a plan's leaves in this form.

#include "schedule/engine.h"
#include "schedule/reschedule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct ScheduleInputLink {
    Text predecessorId;
    LinkType type = LinkType::FS;
    std::int64_t lag = 0;  // whole working days
    std::optional<double> lagMinutes;  // wins over lag when present
    // Where the builder already knows the predecessor's position in the
    // input, it says so; it is checked against the id and the id looked up
    // otherwise.
    std::int64_t predecessorIndex = -1;
};

// The engine's task with its id and its links by predecessor id.
struct ScheduleInputTask : EngineTask {
    Text id;
    std::vector<ScheduleInputLink> predecessors;
};

struct ScheduleInput {
    std::optional<Day> projectStart;  // none: today
    std::optional<Day> statusDate;  // none: today
    CalendarRef calendar;  // null: every day works
    std::string calendarName;
    std::vector<ScheduleInputTask> tasks;
};

inline ScheduleResult computeEngineSchedule(EngineInput const& input, Day today)
{
    ScheduleResult result;
    computeEngineSchedule(input, today, result);
    return result;
}

// Links to ids the input lacks are ignored, as the engine ignores links out
// of range.
inline EngineInput compactInput(ScheduleInput const& input)
{
    EngineInput compact;
    compact.projectStart = input.projectStart;
    compact.statusDate = input.statusDate;
    compact.calendar = input.calendar;
    compact.calendarName = input.calendarName;
    std::size_t const n = input.tasks.size();
    for (ScheduleInputTask const& t : input.tasks) {
        compact.ids.push_back(t.id);
        compact.tasks.push_back(static_cast<EngineTask const&>(t));
    }
    auto positionOf = [&](ScheduleInputLink const& link) -> std::int64_t {
        std::int64_t at = link.predecessorIndex;
        if (at >= 0 && static_cast<std::size_t>(at) < n &&
            input.tasks[static_cast<std::size_t>(at)].id == link.predecessorId)
            return at;
        for (std::size_t j = 0; j < n; ++j)
            if (input.tasks[j].id == link.predecessorId) return static_cast<std::int64_t>(j);
        return -1;
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (ScheduleInputLink const& link : input.tasks[i].predecessors) {
            std::int64_t from = positionOf(link);
            if (from < 0) continue;
            compact.links.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(i), link.type,
                link.lag, link.lagMinutes});
        }
    }
    return compact;
}

inline ScheduleResult computeSchedule(ScheduleInput const& input, Day today)
{
    return computeEngineSchedule(compactInput(input), today);
}

// A plan's leaves, in row order, each link naming its predecessor's id and
// position.
inline ScheduleInput buildScheduleInput(Project const& project, CalendarRef const& calendar)
{
    EngineInput compact = buildEngineInput(project, calendar);
    ScheduleInput input;
    input.projectStart = compact.projectStart;
    input.statusDate = compact.statusDate;
    input.calendar = compact.calendar;
    input.calendarName = compact.calendarName;
    input.tasks.resize(compact.tasks.size());
    for (std::size_t i = 0; i < compact.tasks.size(); ++i) {
        ScheduleInputTask& t = input.tasks[i];
        static_cast<EngineTask&>(t) = compact.tasks[i];
        t.id = compact.ids[i];
    }
    for (EngineLink const& l : compact.links)
        input.tasks[l.to].predecessors.push_back({compact.ids[l.from], l.type, l.lag, l.lagMinutes, l.from});
    return input;
}

}  // namespace vx
