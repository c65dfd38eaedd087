/*
 * Turns a project into the immutable model that the chart and table read, then derives bar rows, a
 * time scale and overlay positions from it. A full build fills task rows first, then parents, the
 * uid index, links, resources and warnings, because later phases look up what earlier ones stored.
 * A rebuild copies the previous model and rewrites only changed rows, so a phase that can run on
 * such a copy must reset what it accumulates. The lookups go from uid to row and answer with an
 * empty value when the uid is unknown.
 */
#include "view/chart_model.h"

#include <algorithm>
#include <cmath>

namespace vx {

// The extern declarations in the header give these constants external linkage; without them a
// const at namespace scope would be private to this file.
char const* const kTodoColor = "#64748b";
char const* const kInProgressColor = "#2563eb";
char const* const kDoneColor = "#15803d";
char const* const criticalBarColor = "#ef4444";
char const* const kFallbackBarColor = "#3b82f6";

namespace {

// Has static lifetime because resourceUidsOf returns a reference to it for an unknown task.
List<Text> const kNoResources;

// Keys in reverse row order, so that for a repeated uid the last row answers
// (a later entry of a map overwrites an earlier one).
TextIndex lastWinsIndex(std::vector<std::string_view> keys)
{
    std::reverse(keys.begin(), keys.end());
    return TextIndex(keys);
}

// Turns a position in the reversed keys back into a row: with 3 keys, position 0 is row 2. Use it
// only with an index made by lastWinsIndex, or rows come out mirrored.
std::int64_t lastWinsFind(TextIndex const& index, std::string_view key)
{
    std::int64_t at = index.find(key);
    return at < 0 ? -1 : static_cast<std::int64_t>(index.size()) - 1 - at;
}

std::string droppedLinksWarning(std::size_t n)
{
    if (n == 1) return "1 dependency pointed at a task the file does not contain and was not drawn.";
    return std::to_string(n) + " dependencies pointed at a task the file does not contain and were not drawn.";
}

}  // namespace

std::string ChartDependency::id() const
{
    return predecessorId.str() + "->" + successorId.str() + ":" + linkTypeCode(type);
}

std::optional<Text> ChartTask::customValue(std::string_view fieldId) const
{
    // The loop runs to the end on purpose, so that a repeated field yields its last value.
    std::optional<Text> value;
    for (ExtendedValue const& v : custom)
        if (v.fieldId == fieldId) value = v.value;
    return value;
}

std::optional<DaySpan> dateSpanOf(DateText const& start, DateText const& finish, bool isMilestone)
{
    std::optional<Day> s = start.day();
    std::optional<Day> f = finish.day();
    // A milestone with neither date still falls through to the empty result below.
    if (isMilestone) {
        if (!s) s = f;
        if (!f) f = s;
    }
    if (!s || !f) return std::nullopt;
    return DaySpan {*s, *f};
}

// Builds a model in named phases; an incremental build runs only those its
// changes need.
class ChartModelBuilder {
public:
    // The order of the calls matters: links and assignments are resolved through the uid index, so
    // rowIndex must come before both, and warnings comes last because it reports the links that
    // dependencies dropped.
    static ChartModelRef build(Project const& project)
    {
        auto model = std::make_shared<ChartModel>();
        ChartModel& out = *model;
        planFields(out, project);
        double const m = minutesPerDayOf(project);
        out.tasks = SharedRows<ChartTask>(project.tasks.size());
        std::size_t row = 0;
        for (ProjectTask const& t : project.tasks) taskValues(out.tasks.edit(row++), t, m);
        parents(out);
        rowIndex(out, project);
        dependencies(out, project);
        resources(out, project);
        warnings(out, project);
        return model;
    }

    // Takes over the previous model when the two plans differ only in task records. Row count,
    // minutes per day, resources and assignments must all match, since slack in days, the uid
    // index and the resource lists are carried over from them without being recomputed.
    static ChartModelRef rebuild(Project const& project, Project const& before, ChartModel const& previous)
    {
        std::size_t const n = project.tasks.size();
        bool const same = n == before.tasks.size() && n == previous.tasks.size() &&
            minutesPerDayOf(project) == minutesPerDayOf(before) && project.resources == before.resources &&
            project.assignments == before.assignments;
        if (!same) return build(project);
        // Rows whose records changed; a change of the rows themselves (a uid
        // or a level) means a build anew.
        std::vector<std::size_t> changed;
        bool linksChanged = false;
        auto b = before.tasks.begin();
        std::size_t row = 0;
        for (auto a = project.tasks.begin(); a != project.tasks.end(); ++a, ++b, ++row) {
            // An equal ref means the same shared record, so its fields need no comparison.
            if (a.ref() == b.ref()) continue;
            // A new uid would make the carried-over index stale, and a new level can move the
            // parents of rows that did not change themselves.
            if (!(a->uid == b->uid) || a->outlineLevel != b->outlineLevel) return build(project);
            linksChanged = linksChanged || !(a->predecessorLinks == b->predecessorLinks);
            changed.push_back(row);
        }
        // The copy brings along parents, indexes, resource lists and, unless links changed, the
        // dependency list with its dropped count. The previous model stays as it was for whoever
        // still holds it.
        auto model = std::make_shared<ChartModel>(previous);
        ChartModel& out = *model;
        planFields(out, project);
        double const m = minutesPerDayOf(project);
        for (std::size_t r : changed) {
            ChartTask& c = out.tasks.edit(r);
            List<Text> const resourceUids = c.resourceUids;
            taskValues(c, project.tasks[r], m);
            c.resourceUids = resourceUids;  // assignments are the same
        }
        if (linksChanged) dependencies(out, project);
        // Runs even when links are unchanged, because the project's own warnings may differ.
        warnings(out, project);
        return model;
    }

private:
    static void planFields(ChartModel& out, Project const& project)
    {
        out.name = project.name;
        out.startDate = project.startDate.day();
        out.endDate = project.endDate.day();
        out.customFields = project.extendedAttributes;
    }

    // A task's own values; parents, links and resources come in phases of
    // their own.
    static void taskValues(ChartTask& c, ProjectTask const& t, double minutesPerDay)
    {
        c.uid = t.uid;
        c.rowNumber = t.id;
        c.title = t.name;
        c.status = statusFromPercent(t.percentComplete);
        c.startDate = t.start.day();
        c.dueDate = t.finish.day();
        if (!c.dueDate && t.isMilestone) c.dueDate = c.startDate;
        // Rounds before clamping, so 99.6 becomes 100 and 130 also ends at 100. The status above
        // is taken from the unrounded percentage.
        c.progress = static_cast<int>(std::clamp(roundHalf(t.percentComplete), 0.0, 100.0));
        c.isMilestone = t.isMilestone;
        c.outlineLevel = t.outlineLevel;
        c.isSummary = t.isSummary;
        c.estimatedHours = t.estimatedHours;
        c.percentComplete = t.percentComplete;
        c.custom = t.extendedValues;
        c.notes = t.notes;
        c.constraintType = t.constraintType;
        c.constraintDate = t.constraintDate;
        c.isCritical = t.isCritical;
        // In a rebuild the row still holds its earlier slack, which would survive if the task no
        // longer has any.
        c.slackDays.reset();
        // Rounds to tenths by scaling: 100 minutes at 480 a day is 0.208 days, times 10 rounds to
        // 2, giving 0.2.
        if (t.totalSlackMinutes)
            c.slackDays = roundHalf(static_cast<double>(*t.totalSlackMinutes) / minutesPerDay * 10) / 10;
        c.baseline = dateSpanOf(t.baselineStart, t.baselineFinish, t.isMilestone);
    }

    // Parents come from a stack of open rows by outline level.
    static void parents(ChartModel& out)
    {
        struct Open {
            int level;
            std::size_t row;
        };
        // Levels on the stack strictly increase, so after popping every level at or below the
        // current depth, the top is the nearest shallower row above. Levels 1, 2, 2, 1 give
        // parents none, row 0, row 0, none. A skipped level is fine: a 3 right after a 1 hangs
        // under the 1. Top rows are left at their default parent, so this expects freshly made
        // rows.
        std::vector<Open> stack;
        for (std::size_t row = 0; row < out.tasks.size(); ++row) {
            ChartTask& c = out.tasks.edit(row);
            while (!stack.empty() && stack.back().level >= c.outlineLevel) stack.pop_back();
            if (!stack.empty()) {
                c.parentRow = static_cast<std::int64_t>(stack.back().row);
                c.parentId = out.tasks[stack.back().row].uid;
            }
            stack.push_back({c.outlineLevel, row});
        }
    }

    // The plan's own uid index serves while uids are unique; where one
    // repeats, a map answers its last row, so a reversed index is built.
    static void rowIndex(ChartModel& out, Project const& project)
    {
        out.rows_ = project.tasks.uidIndex();
        if (!out.rows_->hasRepeats()) return;
        std::vector<std::string_view> keys;
        keys.reserve(out.tasks.size());
        for (ChartTask const& c : out.tasks) keys.push_back(c.uid.view());
        out.rows_ = std::make_shared<TextIndex const>(lastWinsIndex(std::move(keys)));
        // Tells rowOf to convert positions back to rows; the flag and the index must change
        // together.
        out.rowsReversed_ = true;
    }

    static void dependencies(ChartModel& out, Project const& project)
    {
        // A rebuild starts from a copied count, which would otherwise be added to.
        out.droppedLinks_ = 0;
        std::vector<ChartDependency> all;
        std::size_t row = 0;
        for (ProjectTask const& t : project.tasks) {
            // Each row owns one contiguous slice of the list, in row order. If row 0 has no links
            // and row 1 has two of which one is dropped, row 1 gets first 0 and count 1, and row 2
            // starts at 1.
            auto const first = static_cast<std::uint32_t>(all.size());
            for (PredecessorLink const& link : t.predecessorLinks) {
                // Only presence matters here, so the index is asked directly and a reversed one
                // needs no conversion.
                if (out.rows_->find(link.predecessorUid.view()) < 0) {
                    ++out.droppedLinks_;
                    continue;
                }
                all.push_back({link.predecessorUid, t.uid, link.type, link.lagDays});
            }
            auto const count = static_cast<std::uint32_t>(all.size()) - first;
            // Rows whose links keep their place stay shared with the model before.
            ChartTask const& now = out.tasks[row];
            if (now.firstDependency != first || now.dependencyCount != count) {
                ChartTask& c = out.tasks.edit(row);
                c.firstDependency = first;
                c.dependencyCount = count;
            }
            ++row;
        }
        out.dependencies = List<ChartDependency>(std::move(all));
    }

    static void resources(ChartModel& out, Project const& project)
    {
        out.resourceNames_.reserve(project.resources.size());
        for (ProjectResource const& r : project.resources) out.resourceNames_.emplace_back(r.uid, r.name);
        // Keys follow the order of resourceNames_, so a row found through lastWinsFind is also the
        // position of the name.
        std::vector<std::string_view> keys;
        keys.reserve(out.resourceNames_.size());
        for (auto const& [uid, name] : out.resourceNames_) keys.push_back(uid.view());
        out.resources_ = lastWinsIndex(std::move(keys));

        // Each task's resources in assignment order, each once.
        std::vector<std::pair<std::size_t, Text>> assigned;
        assigned.reserve(project.assignments.size());
        for (Assignment const& a : project.assignments) {
            std::int64_t const taskRow = out.rowOf(a.taskUid.view());
            // Assignments to an unknown task or resource are skipped without a warning. Where a
            // task uid repeats, they land on its last row.
            if (taskRow < 0 || out.resources_.find(a.resourceUid.view()) < 0) continue;
            assigned.emplace_back(static_cast<std::size_t>(taskRow), a.resourceUid);
        }
        // Groups the pairs by task row; stability keeps the assignment order within a task.
        std::stable_sort(
            assigned.begin(), assigned.end(), [](auto const& x, auto const& y) { return x.first < y.first; });
        std::vector<Text> list;
        // The inner loop advances i over one task's group, so resources A, B, A on a row become
        // the list A, B. Rows without assignments are never edited and keep their empty list.
        for (std::size_t i = 0; i < assigned.size();) {
            std::size_t const taskRow = assigned[i].first;
            list.clear();
            for (; i < assigned.size() && assigned[i].first == taskRow; ++i)
                if (std::find(list.begin(), list.end(), assigned[i].second) == list.end())
                    list.push_back(assigned[i].second);
            out.tasks.edit(taskRow).resourceUids = List<Text>(list);
        }
    }

    static void warnings(ChartModel& out, Project const& project)
    {
        // Clears the warnings copied from the previous model, which would otherwise double up on a
        // rebuild.
        out.warnings.clear();
        for (Text const& w : project.warnings) out.warnings.push_back(w.str());
        if (out.droppedLinks_ > 0) out.warnings.push_back(droppedLinksWarning(out.droppedLinks_));
    }
};

ChartModelRef buildChartModel(Project const& project)
{
    return ChartModelBuilder::build(project);
}

ChartModelRef buildChartModel(Project const& project, Project const& before, ChartModelRef const& beforeModel)
{
    // Without an earlier model there is nothing to take over, so the plan is built in full.
    if (!beforeModel) return buildChartModel(project);
    return ChartModelBuilder::rebuild(project, before, *beforeModel);
}

std::int64_t ChartModel::rowOf(std::string_view uid) const
{
    if (!rows_) return -1;
    return rowsReversed_ ? lastWinsFind(*rows_, uid) : rows_->find(uid);
}

bool ChartModel::isCritical(std::string_view uid) const
{
    std::int64_t r = rowOf(uid);
    return r >= 0 && tasks[static_cast<std::size_t>(r)].isCritical;
}

std::vector<Text> ChartModel::criticalIds() const
{
    std::vector<Text> out;
    for (ChartTask const& t : tasks)
        if (t.isCritical) out.push_back(t.uid);
    return out;
}

std::optional<double> ChartModel::slackDays(std::string_view uid) const
{
    std::int64_t r = rowOf(uid);
    if (r < 0) return std::nullopt;
    return tasks[static_cast<std::size_t>(r)].slackDays;
}

std::optional<DaySpan> ChartModel::baselineSpan(std::string_view uid) const
{
    std::int64_t r = rowOf(uid);
    if (r < 0) return std::nullopt;
    return tasks[static_cast<std::size_t>(r)].baseline;
}

// The reference points into the model or to the shared empty list, so it must not outlive the
// model.
List<Text> const& ChartModel::resourceUidsOf(std::string_view taskUid) const
{
    std::int64_t r = rowOf(taskUid);
    return r < 0 ? kNoResources : tasks[static_cast<std::size_t>(r)].resourceUids;
}

std::optional<Text> ChartModel::resourceName(std::string_view resourceUid) const
{
    std::int64_t r = lastWinsFind(resources_, resourceUid);
    if (r < 0) return std::nullopt;
    return resourceNames_[static_cast<std::size_t>(r)].second;
}

bool ChartModel::hasResources() const
{
    if (!resourceNames_.empty()) return true;
    return std::any_of(tasks.begin(), tasks.end(), [](ChartTask const& t) { return !t.resourceUids.empty(); });
}

BarRowOptions barRowOptions(ChartModel const& model, BarRowFlags flags)
{
    return {&model, flags};
}

char const* taskStatusColor(TaskStatus s)
{
    switch (s) {
    case TaskStatus::TODO: return kTodoColor;
    case TaskStatus::IN_PROGRESS: return kInProgressColor;
    case TaskStatus::DONE: return kDoneColor;
    }
    // Reached only for a value outside the three listed states.
    return kFallbackBarColor;
}

bool hasBar(ChartTask const& task, BarRowFlags const& flags)
{
    if (!task.startDate || !task.dueDate) return false;
    return !(flags.hideDone && task.status == TaskStatus::DONE);
}

// Does not require hasBar to hold: a missing start becomes day 0 and a missing end becomes the
// start.
BarRow barRowOf(ChartTask const& t, std::size_t modelRow, BarRowFlags const& flags)
{
    BarRow b;
    b.modelRow = modelRow;
    b.id = t.uid;
    b.title = t.title;
    b.start = t.startDate.value_or(0);
    b.end = t.isMilestone ? b.start : t.dueDate.value_or(b.start);
    b.progress = t.progress;
    b.isMilestone = t.isMilestone;
    b.isCritical = flags.showCriticalPath && t.isCritical;
    b.color = b.isCritical ? criticalBarColor : taskStatusColor(t.status);
    // Tests the task's own flag, not the displayed one. With the critical path hidden, a critical
    // task takes its status colour but still shows no float.
    if (!t.isCritical) b.floatDays = t.slackDays;
    if (flags.showBaseline) b.baseline = t.baseline;
    b.firstDependency = t.firstDependency;
    b.dependencyCount = t.dependencyCount;
    return b;
}

std::vector<BarRow> buildBarRows(BarRowOptions const& options)
{
    std::vector<BarRow> rows;
    if (!options.model) return rows;
    std::size_t row = 0;
    for (ChartTask const& t : options.model->tasks) {
        // Counts tasks without a bar too, so modelRow keeps pointing at the model: if row 1 is
        // hidden, the bars carry 0 and 2.
        std::size_t const modelRow = row++;
        if (hasBar(t, options.flags)) rows.push_back(barRowOf(t, modelRow, options.flags));
    }
    return rows;
}

char const* autoZoomScale(SharedRows<ChartTask> const& tasks)
{
    std::optional<Day> first, last;
    for (ChartTask const& t : tasks) {
        if (!t.startDate || !t.dueDate) continue;
        if (!first || *t.startDate < *first) first = t.startDate;
        if (!last || *t.dueDate > *last) last = t.dueDate;
    }
    // Both ends are set by the same first dated task, so testing one covers the other.
    if (!first) return "Week";
    // Both ends count: tasks from 1 January to 14 February span 45 days and still give "Day",
    // while one day more gives "Week".
    std::int64_t span = calendarDaysBetween(*last, *first) + 1;
    if (span <= 45) return "Day";
    if (span <= 240) return "Week";
    if (span <= 1095) return "Month";
    return "Year";
}

Day toKitEndDate(Day date, bool isMilestone)
{
    return isMilestone ? date : addLocalDays(date, 1);
}

Day fromKitEndDate(Day date, bool isMilestone)
{
    return isMilestone ? date : addLocalDays(date, -1);
}

Day addLocalDays(Day date, std::int64_t n)
{
    // Limiting n first keeps the 64-bit sum from overflowing on a huge shift; clampDay then brings
    // the result into the valid range.
    return clampDay(static_cast<std::int64_t>(date) + std::clamp<std::int64_t>(n, -kLastDay * 2LL, kLastDay * 2LL));
}

std::optional<KitScale> readKitScale(std::optional<double> startMs, std::string_view unit, double unitWidth)
{
    // The negated comparison also rejects a NaN width, which a plain test for <= 0 would let
    // through.
    if (!startMs || !std::isfinite(*startMs) || unit.empty() || !(unitWidth > 0)) return std::nullopt;
    return KitScale {*startMs, std::string(unit), unitWidth};
}

double pixelsPerHour(KitScale const& scale)
{
    if (!(scale.unitWidth > 0)) return 0;
    // A day 240 pixels wide gives 10 per hour. For any other unit the width is returned undivided.
    return scale.unit == "day" ? scale.unitWidth / 24 : scale.unitWidth;
}

std::optional<double> dateToX(double dateMs, double scaleStartMs, double pph)
{
    if (pph == 0 || !std::isfinite(pph) || !std::isfinite(dateMs) || !std::isfinite(scaleStartMs)) return std::nullopt;
    // Divides by the milliseconds in an hour: two hours after the scale's start at 10 pixels per
    // hour is x = 20. Earlier dates give a negative x.
    return (dateMs - scaleStartMs) / 3600000.0 * pph;
}

std::int64_t firstWindowRow(double position, RowWindow const& window)
{
    if (!(window.pitch > 0)) return 0;
    // With pitch 40, overscan 2 and position 250, row 6 holds the position and the window starts
    // at row 4. Near the top the result stops at 0.
    return std::max<std::int64_t>(0, clampToInt64(std::floor(position / window.pitch)) - window.overscan);
}

double rowOffsetInWindow(double position, RowWindow const& window)
{
    if (!(window.pitch > 0)) return 0;
    // Continuing that example, 250 - 40 * 4 gives an offset of 90 before the correction.
    return position - window.pitch * static_cast<double>(firstWindowRow(position, window)) + window.correction;
}

// Finds the overscan and correction that make rowOffsetInWindow return targetOffset. Whole rows of
// difference go into overscan, the rest into correction. For position 250, pitch 40, overscan 1
// and target 93, the plain offset is 50; the gap of 43 rounds to one row, overscan becomes 2, the
// offset 90 and the correction 3.
RowWindow fitRowWindow(double position, double targetOffset, double pitch, std::int64_t overscan)
{
    if (!(pitch > 0)) return {0, overscan, 0};
    double o = targetOffset - rowOffsetInWindow(position, {pitch, overscan, 0});
    std::int64_t l = clampToInt64(roundHalf(o / pitch));
    if (l == 0) return {pitch, overscan, o};
    std::int64_t adjusted = std::max<std::int64_t>(0, overscan + l);
    // Measures again instead of subtracting whole rows, because the limits at zero can absorb part
    // of the shift; the correction then takes up all that remains.
    return {pitch, adjusted, targetOffset - rowOffsetInWindow(position, {pitch, adjusted, 0})};
}

bool isPlausibleRowOffset(double offset, double pitch)
{
    // Allows three rows and 8 more either way, so pitch 40 accepts offsets from -128 to 128.
    return std::isfinite(offset) && std::fabs(offset) <= 3 * pitch + 8;
}

}  // namespace vx
