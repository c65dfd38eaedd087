/*
 * Compares two values of a plan and tells what differs. Task records are shared between plan
 * values, so equal references prove a row unchanged and only replaced records are looked into.
 * planChanges first settles whether the rows still line up, and only then gathers the replaced
 * records and the tasks with other resources into row numbers. sameRowsAndDates is a yes-or-no
 * test of whether a list of rows still holds.
 */
#include "view/plan_changes.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace vx {
namespace {

// With equal sizes both iterators step together, so `b` needs no end test. A replaced record must
// keep its uid and level in place; two swapped rows fail at the first of them.
bool sameRows(TaskList const& before, TaskList const& after)
{
    if (before.size() != after.size()) return false;
    auto b = before.begin();
    for (auto a = after.begin(); a != after.end(); ++a, ++b) {
        if (a.ref() == b.ref()) continue;
        if (a->uid != b->uid || a->outlineLevel != b->outlineLevel) return false;
    }
    return true;
}

// Each task's resources in assignment order, as the rows show them.
std::unordered_map<std::string_view, std::vector<std::string_view>> resourcesByTask(List<Assignment> const& list)
{
    std::unordered_map<std::string_view, std::vector<std::string_view>> out;
    for (Assignment const& a : list) out[a.taskUid.view()].push_back(a.resourceUid.view());
    return out;
}

// Tasks whose assigned resources read differently: every task with any
// assignment when the resources themselves changed, else those whose list
// of resources changed.
std::vector<std::string_view> tasksWithOtherResources(Project const& before, Project const& after, bool resources)
{
    std::vector<std::string_view> out;
    if (resources) {
        // Both plans are read so that a task which lost its assignment is included. A task may
        // appear several times, which is harmless because the caller only sets a flag for it.
        for (Assignment const& a : before.assignments) out.push_back(a.taskUid.view());
        for (Assignment const& a : after.assignments) out.push_back(a.taskUid.view());
    } else if (!(before.assignments == after.assignments)) {
        auto const was = resourcesByTask(before.assignments);
        auto const now = resourcesByTask(after.assignments);
        for (auto const& [task, list] : now) {
            // The lists are compared in order, so the same resources assigned in another order
            // count as a change.
            auto const old = was.find(task);
            if (old == was.end() || old->second != list) out.push_back(task);
        }
        // Finds the tasks that lost all their assignments, which the loop over `now` cannot meet.
        for (auto const& [task, list] : was)
            if (!now.contains(task)) out.push_back(task);
    }
    return out;
}

bool samePlanFields(Project const& a, Project const& b)
{
    // The same calendar object, or two present calendars with equal contents; one present and one
    // missing is a change.
    bool const sameCalendar = a.calendar == b.calendar || (a.calendar && b.calendar && *a.calendar == *b.calendar);
    return a.name == b.name && sameCalendar && a.startDate == b.startDate && a.endDate == b.endDate &&
        a.statusDate == b.statusDate && a.minutesPerDay == b.minutesPerDay && a.currency == b.currency &&
        a.projectCost == b.projectCost && a.newTasksAreManual == b.newTasksAreManual;
}

// Whether a task can have a bar: both days read (a milestone's missing
// finish takes its start).
bool dated(ProjectTask const& t)
{
    bool const start = t.start.day().has_value();
    return start && (t.finish.day().has_value() || t.isMilestone);
}

}  // namespace

// A replaced record may move its dates but not gain or lose them: clearing the finish of an
// ordinary task gives false, while a milestone with a start stays dated without one.
bool sameRowsAndDates(Project const& before, Project const& after)
{
    if (&before == &after) return true;
    if (before.tasks.size() != after.tasks.size()) return false;
    auto b = before.tasks.begin();
    for (auto a = after.tasks.begin(); a != after.tasks.end(); ++a, ++b) {
        if (a.ref() == b.ref()) continue;
        if (!(a->uid == b->uid) || a->outlineLevel != b->outlineLevel || dated(*a) != dated(*b)) return false;
    }
    return true;
}

PlanChanges planChanges(Project const& before, Project const& after)
{
    PlanChanges out;
    if (&before == &after) {
        out.same = true;
        return out;
    }
    // These three flags are set before the outline is compared, so they hold even when `structure`
    // ends the work early.
    out.fields = !(before.extendedAttributes == after.extendedAttributes);
    out.resources = !(before.resources == after.resources);
    out.plan = !samePlanFields(before, after);
    if (!sameRows(before.tasks, after.tasks)) {
        out.structure = true;
        return out;
    }
    std::vector<bool> changed(after.tasks.size(), false);
    auto b = before.tasks.begin();
    std::size_t row = 0;
    // sameRows has proved equal sizes, so both plans are walked in step and `row` is the position
    // in `after`.
    for (auto a = after.tasks.begin(); a != after.tasks.end(); ++a, ++b, ++row) changed[row] = a.ref() != b.ref();
    std::vector<std::string_view> const others = tasksWithOtherResources(before, after, out.resources);
    if (!others.empty()) {
        // Built only when some task needs finding by uid. A uid without a task in `after` gives a
        // negative position and is skipped.
        TaskUidIndex const index(after.tasks);
        for (std::string_view uid : others) {
            std::int64_t const at = index.find(uid);
            if (at >= 0) changed[static_cast<std::size_t>(at)] = true;
        }
    }
    // Collecting from flags gives each row once and in ascending order, even when both its record
    // and its resources changed.
    for (std::size_t i = 0; i < changed.size(); ++i)
        if (changed[i]) out.rows.push_back(i);
    return out;
}

}  // namespace vx
