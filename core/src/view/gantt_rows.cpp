/*
 * Turns the bars of the shown tasks into table rows and dependency links. toGanttTasks has
 * ganttTree order the bars into a tree and then fills one row per tree entry with ganttTaskRow;
 * toGanttLinks works from the bars alone. Three kinds of index meet here and must not be mixed: a
 * row in the model, a position among the bars, and a position in the tree's output.
 */
#include "view/gantt_rows.h"

#include "analysis/date_drivers.h"
#include "edit/task_links.h"

#include <cmath>

namespace vx {
namespace {

std::int64_t const kNone = -1;

// Each model row's position among the shown rows, or -1.
std::vector<std::int64_t> positionOfModelRow(std::vector<std::uint32_t> const& rows, ChartModel const& model)
{
    // Hidden rows keep -1. With five tasks and shown rows {4, 2}, the result is {-1, -1, 1, -1,
    // 0}.
    std::vector<std::int64_t> out(model.tasks.size(), kNone);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] < out.size()) out[rows[i]] = static_cast<std::int64_t>(i);
    return out;
}

// Keeps the order of the bars, so an index into the result is also an index into `bars`.
std::vector<std::uint32_t> modelRowsOf(std::vector<BarRow> const& bars)
{
    std::vector<std::uint32_t> rows;
    rows.reserve(bars.size());
    for (BarRow const& b : bars) rows.push_back(static_cast<std::uint32_t>(b.modelRow));
    return rows;
}

// forceOpen wins over a stored choice, and a stored choice wins over the depth rule.
bool defaultOpen(GanttTreeRow const& row, Text const& uid, GanttRowOptions const& options)
{
    if (options.forceOpen) return true;
    if (options.openOverrides) {
        auto const found = options.openOverrides->find(uid.view());
        if (found != options.openOverrides->end()) return found->second;
    }
    return row.depth <= 1;
}

}  // namespace

// Float labels and the task path are not passed on; ganttTaskRow reads the float label switch
// itself.
BarRowFlags barFlagsOf(ViewFlags const& flags)
{
    return {flags.criticalPath, flags.hideCompleted, flags.baseline};
}

std::vector<BarRow> visibleBarRows(ChartModel const& model, ViewFlags const& flags)
{
    return buildBarRows(barRowOptions(model, barFlagsOf(flags)));
}

char const* ganttRowTypeName(GanttRowType type)
{
    switch (type) {
    case GanttRowType::task: return "task";
    case GanttRowType::summary: return "summary";
    case GanttRowType::milestone: return "milestone";
    }
    return "task";
}

// Each entry's `bar` and `parent` are positions in `rows`, not in the returned list. Rows keep
// their input order except that a missing ancestor is pulled ahead of its descendant; children are
// not gathered directly under their parent.
std::vector<GanttTreeRow> ganttTree(
    std::vector<std::uint32_t> const& rows, ChartModel const& model, GanttRowOptions const& options)
{
    std::vector<std::int64_t> const positionOf = positionOfModelRow(rows, model);
    std::vector<std::int64_t> parent(rows.size(), kNone);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::int64_t const parentRow = model.tasks[rows[i]].parentRow;
        // A parent that is not shown leaves -1 here, so its child becomes a top-level row rather
        // than moving to a higher shown ancestor.
        if (parentRow >= 0) parent[i] = positionOf[static_cast<std::size_t>(parentRow)];
    }

    // Input order, a row's shown ancestors first.
    std::vector<std::int64_t> placed(rows.size(), kNone);  // position in the output
    std::vector<GanttTreeRow> out;
    out.reserve(rows.size());
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        chain.clear();
        // Climbs from the row to the nearest ancestor already placed, or to the top. This relies
        // on parent links without loops, as nothing is marked placed during the climb. A row
        // placed earlier yields an empty chain, so none appears twice.
        for (std::int64_t at = static_cast<std::int64_t>(i); at >= 0 && placed[static_cast<std::size_t>(at)] < 0;
             at = parent[static_cast<std::size_t>(at)])
            chain.push_back(static_cast<std::size_t>(at));
        // Going backwards puts ancestors first: if row 0 is a child of row 1, the chain {0, 1}
        // places 1 and then 0.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            GanttTreeRow row;
            row.bar = *it;
            row.parent = parent[*it];
            if (row.parent >= 0) {
                // The parent is in the output by now, so its depth is final; `placed` translates
                // its input position to its output position.
                GanttTreeRow& up = out[static_cast<std::size_t>(placed[static_cast<std::size_t>(row.parent)])];
                up.hasChildren = true;
                row.depth = up.depth + 1;
            }
            placed[*it] = static_cast<std::int64_t>(out.size());
            out.push_back(row);
        }
    }
    // Waits until all rows are placed, because hasChildren is complete only then. Rows without
    // children keep their default.
    for (GanttTreeRow& row : out)
        if (row.hasChildren) row.open = defaultOpen(row, model.tasks[rows[row.bar]].uid, options);
    return out;
}

std::optional<double> durationDays(ChartTask const& task, double minutesPerDay)
{
    // Checked first, so a milestone has zero days even if it carries estimated hours.
    if (task.isMilestone) return 0.0;
    if (!task.estimatedHours) return std::nullopt;
    // A zero or negative day length falls back to 480 minutes, which also avoids dividing by zero.
    double const m = minutesPerDay > 0 ? minutesPerDay : 480;
    // Rounds to a tenth of a day: 13 hours at 480 minutes are 1.625 days, then 16.25, 16 and
    // finally 1.6.
    return roundHalf(*task.estimatedHours * 60 / m * 10) / 10;
}

std::string durationText(std::optional<double> days)
{
    // An unknown duration gives an empty text, distinct from the "0 d" of a milestone.
    if (!days) return {};
    return shortestNumberText(*days) + " d";
}

std::string predecessorText(ChartTask const& task, ChartModel const& model, double minutesPerDay)
{
    std::vector<PredecessorLink> links;
    UidToRowNumber rows;
    for (auto d = model.predecessorsBegin(task); d != model.predecessorsEnd(task); ++d) {
        links.push_back({d->predecessorId, d->type, d->lag, std::nullopt});
        std::int64_t const row = model.rowOf(d->predecessorId.view());
        // Only predecessors found in the model with a row number enter the map. The link itself is
        // kept either way and still reaches formatPredecessors.
        if (row >= 0 && !model.tasks[static_cast<std::size_t>(row)].rowNumber.empty())
            rows.emplace(d->predecessorId.str(), model.tasks[static_cast<std::size_t>(row)].rowNumber.str());
    }
    return links.empty() ? std::string() : formatPredecessors(links, rows, minutesPerDay);
}

std::string resourceNamesOf(ChartTask const& task, ChartModel const& model)
{
    std::string out;
    for (Text const& uid : task.resourceUids) {
        if (!out.empty()) out += ", ";
        out += resourceDisplayName(model, uid.view());
    }
    return out;
}

GanttTaskRow ganttTaskRow(BarRow const& bar, GanttTreeRow const& tree, Text const& parentUid, ChartModel const& model,
    GanttRowOptions const& options)
{
    ChartTask const& task = model.tasks[bar.modelRow];
    GanttTaskRow row;
    row.modelRow = bar.modelRow;
    row.id = bar.id;
    row.text = bar.title;
    row.start = bar.start;
    // The chart gets a converted end date, while finishDay below keeps the bar's own finish.
    row.end = toKitEndDate(bar.end, bar.isMilestone);
    row.progress = bar.progress;
    row.pct = bar.progress;
    row.parent = parentUid;
    row.open = tree.open;
    row.depth = tree.depth;
    // Milestone outranks children here, but the colour below tests children first, so a milestone
    // with shown children has the milestone type and the summary colour.
    row.type = bar.isMilestone ? GanttRowType::milestone
        : tree.hasChildren     ? GanttRowType::summary
                               : GanttRowType::task;
    row.critical = bar.isCritical;
    row.floatDays = bar.floatDays;
    row.color = tree.hasChildren ? kSummaryColor : bar.isCritical ? criticalBarColor : floatColor(bar.floatDays);
    row.floatLabel = options.flags.floatLabels;
    if (bar.baseline) {
        row.baseline = bar.baseline;
        // Drift compares the starts and finishVariance the finishes, both in working days of the
        // given calendar. Without a baseline both keep their defaults.
        row.drift = workingDaysApart(bar.baseline->start, bar.start, options.calendar);
        row.finishVariance = workingDaysApart(bar.baseline->end, bar.end, options.calendar);
    }
    row.durDays = durationDays(task, options.minutesPerDay);
    row.dur = durationText(row.durDays);
    // Wider than the summary type: a summary task whose children are all hidden has no children in
    // the tree and gets type task, yet still counts as a summary here.
    row.isSummary = tree.hasChildren || task.isSummary;
    row.startDay = bar.start;
    row.finishDay = bar.end;
    row.preds = predecessorText(task, model, options.minutesPerDay);
    row.rowNumber = task.rowNumber;
    row.resourceNames = resourceNamesOf(task, model);
    row.constraintType = task.constraintType;
    row.constraintLabel = constraintText(task.constraintType, task.constraintDate);
    row.constraintSort = constraintSortKey(task.constraintType, task.constraintDate);
    return row;
}

std::vector<GanttTaskRow> toGanttTasks(
    std::vector<BarRow> const& bars, ChartModel const& model, GanttRowOptions const& options)
{
    std::vector<GanttTaskRow> out;
    std::vector<GanttTreeRow> const tree = ganttTree(modelRowsOf(bars), model, options);
    out.reserve(tree.size());
    for (GanttTreeRow const& t : tree) {
        // `t.parent` and `t.bar` can index `bars` directly because the tree was built from
        // modelRowsOf(bars). A top-level row gets an empty parent id.
        Text const parent = t.parent >= 0 ? bars[static_cast<std::size_t>(t.parent)].id : Text();
        out.push_back(ganttTaskRow(bars[t.bar], t, parent, model, options));
    }
    return out;
}

// Walks the shown bars as successors and looks up each predecessor. A link is dropped when its
// predecessor is not in the model or not shown, so both ends of a returned link have a bar.
std::vector<GanttLink> toGanttLinks(std::vector<BarRow> const& bars, ChartModel const& model)
{
    std::vector<std::int64_t> const barOf = positionOfModelRow(modelRowsOf(bars), model);
    std::vector<GanttLink> out;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        ChartTask const& task = model.tasks[bars[i].modelRow];
        for (auto d = model.predecessorsBegin(task); d != model.predecessorsEnd(task); ++d) {
            std::int64_t const row = model.rowOf(d->predecessorId.view());
            if (row < 0) continue;
            std::int64_t const source = barOf[static_cast<std::size_t>(row)];
            if (source < 0) continue;
            // The last two values are the bar positions of predecessor and successor, not
            // positions in the list from toGanttTasks, whose order can differ.
            out.push_back({d->id(), d->predecessorId, d->successorId, d->type, static_cast<std::size_t>(source), i});
        }
    }
    return out;
}

}  // namespace vx
