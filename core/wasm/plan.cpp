// Plans across the boundary: the page reads the rows it shows and the plan's
// own fields, never the whole plan on every change.

#include "boundary.h"

#include "base/json_input.h"
#include "base/json_writer.h"
#include "edit/task_links.h"
#include "edit/view_edits.h"
#include "model/plan_json.h"
#include "schedule/reschedule.h"
#include "view/view_json.h"

#include <emscripten/emscripten.h>

#include <algorithm>

using namespace vx;
using namespace vx::wasm;

extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint32_t vx_plan_task_count(Handle plan)
{
    auto const project = held<Project>(plan);
    return project ? static_cast<std::uint32_t>(project->tasks.size()) : 0;
}

// Rows [from, from + count) of the task table as a JSON array (fewer at the
// end of the plan).
EMSCRIPTEN_KEEPALIVE char const* vx_plan_tasks_json(Handle plan, std::uint32_t from, std::uint32_t count)
{
    auto const project = held<Project>(plan);
    if (!project) {
        refuse(kPlanNoLongerOpen);
        return nullptr;
    }
    std::size_t const size = project->tasks.size();
    std::size_t const first = std::min<std::size_t>(from, size);
    std::size_t const last = std::min<std::size_t>(first + count, size);
    std::string out = "[";
    auto row = project->tasks.at(first);
    for (std::size_t i = first; i < last; ++i, ++row) {
        if (i > first) out.push_back(',');
        appendTaskJson(*row, out);
    }
    out.push_back(']');
    return answer(std::move(out));
}

// The plan's own fields (with its tasks only when asked) as JSON.
EMSCRIPTEN_KEEPALIVE char const* vx_plan_json(Handle plan, int withTasks)
{
    auto const project = held<Project>(plan);
    if (!project) {
        refuse(kPlanNoLongerOpen);
        return nullptr;
    }
    std::string out;
    appendProjectJson(*project, out, withTasks != 0);
    return answer(std::move(out));
}

}  // extern "C"

namespace {

char const* answerRecheck(CriticalRecheck const& recheck)
{
    return answerJson([&](JsonWriter& j) {
        j.beginObject();
        j.numberKey("plan", hold(recheck.project));
        j.numberKey("criticalCount", static_cast<double>(recheck.criticalCount));
        j.numberKey("fileCriticalCount", static_cast<double>(recheck.fileCriticalCount));
        j.flag("fellBack", recheck.fellBack);
        j.endObject();
    });
}

Day recheckDay(int hasToday, int today)
{
    return hasToday ? clampDay(today) : currentUtcDay();
}

}  // namespace

extern "C" {

// The plan as a document opens it: critical flags and slack recomputed, every
// dated task left on its dates (the same plan when nothing changed), as JSON:
// the handle of the plan (one hold of it), the critical leaves the engine
// found and those the file marked, and whether it fell back on the file's
// flags (the links form a cycle). `today` (days since 1970-01-01) counts only
// when `hasToday`; else the clock's day.
EMSCRIPTEN_KEEPALIVE char const* vx_plan_critical_recheck(Handle plan, int hasToday, int today)
{
    auto const project = held<Project>(plan);
    if (!project) return refusedText(kPlanNoLongerOpen);
    return answerRecheck(recheckCriticalPath(project, recheckDay(hasToday, today)));
}

// The same for a plan just read that the page lets go of with the call: held
// once, its handle dies with the call and its records take the new flags
// where they lie (recheckCriticalPathInPlace); held more than once, it stays
// held and as it was.
EMSCRIPTEN_KEEPALIVE char const* vx_plan_critical_recheck_read(Handle plan, int hasToday, int today)
{
    auto project = takeOnlyHold<Project>(plan);
    if (!project) return refusedText(kPlanNoLongerOpen);
    return answerRecheck(recheckCriticalPathInPlace(std::move(project), recheckDay(hasToday, today)));
}

// The working days of the plan's calendar between two days, for shading the
// chart: the working weekdays as a bit mask (bit 0 Sunday), then each day of
// [from, to) that an exception makes differ from the week, with 1 when it
// works, as 32-bit numbers.
EMSCRIPTEN_KEEPALIVE char const* vx_plan_calendar_days(Handle plan, int from, int to)
{
    auto const project = held<Project>(plan);
    if (!project) return refusedText(kPlanNoLongerOpen);
    CalendarRef const calendar = engineCalendar(*project);
    std::vector<std::int32_t> out;
    std::int32_t mask = 0;
    for (int w : calendar->workDays()) mask |= 1 << w;
    out.push_back(mask);
    for (EngineCalendar::Exception const& e : calendar->exceptions()) {
        if (e.day < from || e.day >= to) continue;
        bool const weekWorks = (mask >> weekdayOf(e.day)) & 1;
        if (e.isWorking == weekWorks) continue;
        out.push_back(e.day);
        out.push_back(e.isWorking ? 1 : 0);
    }
    return answer(std::string_view(reinterpret_cast<char const*>(out.data()), out.size() * sizeof(std::int32_t)));
}

// Whether the plan has a calendar with a working weekday.
EMSCRIPTEN_KEEPALIVE int vx_plan_has_work_calendar(Handle plan)
{
    auto const project = held<Project>(plan);
    return project && project->calendar && !project->calendar->workDays.empty() ? 1 : 0;
}

// The day itself when it works in the plan's calendar, else the working day
// before it (direction below 0) or after it.
EMSCRIPTEN_KEEPALIVE int vx_plan_snap_day(Handle plan, int day, int direction)
{
    auto const project = held<Project>(plan);
    if (!project) return day;
    return snapToWorkingDay(clampDay(day), direction, engineCalendar(*project).get());
}

// How many tasks lie inside a task (its subtree without itself); 0 for a
// task that is not in the plan.
EMSCRIPTEN_KEEPALIVE std::uint32_t vx_plan_inside_count(Handle plan, char const* uid, std::uint32_t size)
{
    auto const project = held<Project>(plan);
    if (!project) return 0;
    std::int64_t const row = taskIndex(project->tasks, input(uid, size));
    if (row < 0) return 0;
    auto const at = static_cast<std::size_t>(row);
    return static_cast<std::uint32_t>(subtreeEnd(project->tasks, at) - at - 1);
}

// A selection (JSON list of uids) in the plan's outline: 0 in plan order, 1
// its top-level tasks, 2 the indent edit, 3 the outdent edit, 4 the delete
// edit (null when there is none).
EMSCRIPTEN_KEEPALIVE char const* vx_plan_selection(Handle plan, char const* text, std::uint32_t size, int kind)
{
    auto const project = held<Project>(plan);
    if (!project) return refusedText(kPlanNoLongerOpen);
    json::Value const value = json::parse(input(text, size));
    std::vector<std::string> uids;
    if (value.is_array())
        for (json::Value const& item : value)
            if (auto uid = json::text(item)) uids.push_back(*uid);
    std::string out;
    JsonWriter j(out);
    TaskList const& tasks = project->tasks;
    switch (kind) {
    case 0: writeTexts(j, selectedInPlanOrder(tasks, uids)); break;
    case 1: writeTexts(j, topLevelSelection(tasks, uids)); break;
    case 2: writeOptionalEdit(j, indentOutdentEdit(tasks, IndentKind::indent, uids)); break;
    case 3: writeOptionalEdit(j, indentOutdentEdit(tasks, IndentKind::outdent, uids)); break;
    default: writeOptionalEdit(j, deleteTasksEdit(tasks, uids)); break;
    }
    return answer(std::move(out));
}

// Why a new link from one task to another would be refused (JSON in:
// predecessorUid, successorUid), as JSON: the sentence, or null.
EMSCRIPTEN_KEEPALIVE char const* vx_plan_link_refusal(Handle plan, char const* text, std::uint32_t size)
{
    auto const project = held<Project>(plan);
    if (!project) return refusedText(kPlanNoLongerOpen);
    json::Value const value = json::parse(input(text, size));
    Result<> const refusal = linkRefusal(project->tasks, json::textAt(value, "predecessorUid").value_or(""),
        json::textAt(value, "successorUid").value_or(""));
    std::string out;
    JsonWriter j(out);
    if (!refusal.ok())
        j.string(refusal.sentence());
    else
        j.null();
    return answer(std::move(out));
}
}
