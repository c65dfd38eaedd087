/*
 * Narrows a list of model rows by task attributes, by resource or by a set of uids, and builds the
 * choices such filters are picked from. The three filters return the list as given when nothing is
 * asked; otherwise they hand a per-row test to keepMatchesWithAncestors, which marks passing rows
 * with their ancestors and then reads the marks back in list order. Row numbers index model.tasks,
 * and the model is only read.
 */
#include "view/task_filter.h"

#include "base/unicode_text.h"
#include "view/gantt_look.h"

#include <algorithm>
#include <map>

namespace vx {
namespace {

FilterResult everyRow(std::vector<std::size_t> const& rows)
{
    return {rows, rows.size()};
}

std::optional<std::string> dayTextOf(std::optional<Day> day)
{
    if (!day) return std::nullopt;
    return dayKey(*day);
}

// The window of dates, its sides cut to a day and put in order.
struct Window {
    std::string from;
    std::string to;
    bool active() const { return !from.empty() || !to.empty(); }
};

// A side shorter than ten characters, so also an empty one, passes the cut unchanged. The swap
// needs both sides set: an empty string sorts before any day, so a lone from would otherwise trade
// places with the open side.
Window windowOf(TaskFilter const& filter)
{
    Window w {filter.from.substr(0, 10), filter.to.substr(0, 10)};
    if (!w.from.empty() && !w.to.empty() && w.from > w.to) std::swap(w.from, w.to);
    return w;
}

// The climb starts at the row itself, so a phase contains its own summary row. It ends only when
// the parent chain reaches a negative row.
bool insidePhase(ChartModel const& model, std::size_t row, std::int64_t phaseRow)
{
    for (std::int64_t at = static_cast<std::int64_t>(row); at >= 0;
         at = model.tasks[static_cast<std::size_t>(at)].parentRow)
        if (at == phaseRow) return true;
    return false;
}

}  // namespace

bool isTaskFilterActive(TaskFilter const& filter)
{
    return filter.criticalOnly || !filter.phaseId.empty() || filter.maxLevel > 0 || !filter.from.empty() ||
        !filter.to.empty();
}

std::vector<PhaseChoice> phaseChoices(ChartModel const& model)
{
    std::vector<PhaseChoice> out;
    for (ChartTask const& t : model.tasks) {
        if (!t.isSummary) continue;
        std::string name = t.title.empty() ? "Task " + t.rowNumber.str() : t.title.str();
        out.push_back({t.uid.str(), std::move(name), t.outlineLevel});
    }
    return out;
}

// Starting at 1 gives a model without tasks a depth of 1.
int outlineDepth(ChartModel const& model)
{
    int depth = 1;
    for (ChartTask const& t : model.tasks) depth = std::max(depth, t.outlineLevel);
    return depth;
}

TaskFilter normalizeTaskFilter(TaskFilter const& filter, std::vector<PhaseChoice> const& phases, int depth)
{
    TaskFilter out = filter;
    // Clearing an unknown uid switches the phase test off; left in place, it would still make
    // isTaskFilterActive return true.
    if (!out.phaseId.empty() &&
        std::none_of(phases.begin(), phases.end(), [&](PhaseChoice const& p) { return p.id == out.phaseId; }))
        out.phaseId.clear();
    // With depth 3 a limit of 2 stays, while 3 and -1 both become 0, the one value that stands for
    // no limit.
    if (!(out.maxLevel > 0 && out.maxLevel < depth)) out.maxLevel = 0;
    return out;
}

FilterResult keepMatchesWithAncestors(
    std::vector<std::size_t> const& rows, ChartModel const& model, std::function<bool(std::size_t)> const& test)
{
    FilterResult out;
    // Indexed by model row, not by place in the list: an ancestor missing from the list may be
    // marked, yet only listed rows come out. If row 0 is the parent of rows 1 and 2 and only 2
    // passes, rows 0 and 2 remain and matchCount is 1.
    std::vector<char> kept(model.tasks.size(), 0);
    for (std::size_t row : rows) {
        if (!test(row)) continue;
        ++out.matchCount;
        // Parents always lie above their children, so a chain ends; it stops
        // early at a row kept already, whose ancestors were kept with it.
        for (std::int64_t at = static_cast<std::int64_t>(row); at >= 0 && !kept[static_cast<std::size_t>(at)];
             at = model.tasks[static_cast<std::size_t>(at)].parentRow)
            kept[static_cast<std::size_t>(at)] = 1;
    }
    for (std::size_t row : rows)
        if (kept[row]) out.rows.push_back(row);
    return out;
}

FilterResult applyTaskFilter(std::vector<std::size_t> const& rows, ChartModel const& model, TaskFilter const& filter)
{
    if (!isTaskFilterActive(filter)) return everyRow(rows);
    Window const window = windowOf(filter);
    std::int64_t const phaseRow = filter.phaseId.empty() ? -1 : model.rowOf(filter.phaseId);
    return keepMatchesWithAncestors(rows, model, [&](std::size_t row) {
        ChartTask const& t = model.tasks[row];
        if (filter.criticalOnly && !t.isCritical) return false;
        // A phase that is set but has no row lets nothing pass, rather than dropping the
        // condition.
        if (!filter.phaseId.empty() && (phaseRow < 0 || !insidePhase(model, row, phaseRow))) return false;
        if (filter.maxLevel > 0 && t.outlineLevel > filter.maxLevel) return false;
        if (window.active()) {
            std::optional<std::string> const start = dayTextOf(t.startDate);
            std::optional<std::string> const due = dayTextOf(t.dueDate);
            // Under a date window a task needs both dates; with one missing there is no span to
            // compare.
            if (!start || !due) return false;
            // A task passes when its span touches the window, both ends included: for days 10 to
            // 20, a task from 5 to 10 stays and one starting on 21 goes.
            if (!window.to.empty() && *start > window.to) return false;
            if (!window.from.empty() && *due < window.from) return false;
        }
        return true;
    });
}

// Counts entries in the tasks' resource lists, so a uid listed twice in one task adds two.
// Resources without a task do not appear, and the uid settles the order of equal names.
std::vector<ResourceChoice> resourcesWithTaskCounts(ChartModel const& model)
{
    std::map<std::string, std::size_t, std::less<>> counts;
    for (ChartTask const& t : model.tasks)
        for (Text const& uid : t.resourceUids) ++counts[uid.str()];
    std::vector<ResourceChoice> out;
    for (auto const& [uid, n] : counts) out.push_back({uid, resourceDisplayName(model, uid), n});
    std::sort(out.begin(), out.end(), [](ResourceChoice const& a, ResourceChoice const& b) {
        int const byName = compareCollated(a.name, b.name);
        if (byName != 0) return byName < 0;
        return a.uid < b.uid;
    });
    return out;
}

FilterResult filterRowsByResource(
    std::vector<std::size_t> const& rows, ChartModel const& model, std::string_view resourceUid)
{
    if (resourceUid.empty()) return everyRow(rows);
    return keepMatchesWithAncestors(rows, model, [&](std::size_t row) {
        auto const& list = model.tasks[row].resourceUids;
        return std::any_of(list.begin(), list.end(), [&](Text const& uid) { return uid.view() == resourceUid; });
    });
}

FilterResult filterRowsByIds(std::vector<std::size_t> const& rows, ChartModel const& model,
    std::optional<std::set<std::string, std::less<>>> const& ids)
{
    // No set and an empty set differ: the first keeps every row, the second matches none.
    if (!ids) return everyRow(rows);
    return keepMatchesWithAncestors(
        rows, model, [&](std::size_t row) { return ids->contains(model.tasks[row].uid.view()); });
}

}  // namespace vx
