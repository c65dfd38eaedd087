/*
 * Puts chart rows and plan data into the words shown around the chart. barTooltip assembles a
 * bar's tooltip from small helpers for its rows, float card and baseline sentence, taking a
 * shorter path for milestones and stopping early for summaries. Dates go into CoreText as days
 * with a style, so no date is formatted here. The functions keep no state between calls, and the
 * questions about a whole model are answered by one pass over its tasks.
 */
#include "view/gantt_texts.h"

#include "view/gantt_look.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

constexpr char const* kOverCommitted = "A constraint or deadline asks for more than the plan allows.";
constexpr char const* kSummaryNote =
    "A summary spans the tasks inside it, so it moves when they do. Drag those tasks instead.";

// An empty value adds no row, so callers pass each candidate without testing it first: a task
// without a constraint label or baseline just gets a shorter tooltip.
void addRow(TooltipModel& tip, std::string label, CoreText value)
{
    if (!value.empty()) tip.rows.push_back({std::move(label), std::move(value)});
}

CoreText dayValue(Day day)
{
    return CoreText().add(day, DateStyle::label);
}

enum class BaselineSide { start, finish };
// Empty without a baseline, which makes addRow leave the row out. The span's end is shown as it
// stands because it is the finish day itself, unlike the exclusive end of a bar.
CoreText baselineValue(GanttTaskRow const& row, BaselineSide side)
{
    if (!row.baseline) return {};
    return dayValue(side == BaselineSide::start ? row.baseline->start : row.baseline->end);
}

// The order of the tests decides the card. Negative float comes first, so a float of -2 reads "2
// days over-committed" even on a row marked critical.
std::optional<FloatCard> floatCardOf(GanttTaskRow const& row)
{
    std::optional<double> const f = row.floatDays;
    if (f && *f < 0) return FloatCard {criticalBarColor, daysText(-*f) + " over-committed", kOverCommitted};
    if (row.critical || (f && *f == 0))
        return FloatCard {criticalBarColor, "Critical: no float", "Any slip moves the project finish."};
    // Has to follow the critical test: rows of the critical set carry no float number and would
    // otherwise lose their card here.
    if (!f) return std::nullopt;
    std::string const days = daysText(*f);
    return FloatCard {floatColor(f), days + " of float", "Can slip " + days + " before the project finish moves."};
}

// How far a date moved against the baseline, in words.
std::string shiftWords(std::int64_t d, bool named)
{
    // A positive shift is later than the baseline. A shift of 2 reads "2 days later" against a
    // named version and "2 days late" against the plan's own baseline.
    if (d == 0) return named ? "as before" : "on baseline";
    std::string const days = daysText(static_cast<double>(std::llabs(d)));
    if (named) return days + (d > 0 ? " later" : " earlier");
    return days + (d > 0 ? " late" : " early");
}

// Needs both differences, even for a milestone, whose sentence then uses the start alone. With a
// start drift of 2, a finish variance of 0 and no name it gives "Against its baseline: starts 2
// days late, finishes on baseline."; with the name "Draft" it gives "Against Draft: starts 2 days
// later, finishes as before."
std::optional<std::string> baselineSentence(GanttTaskRow const& row, bool milestone, std::string_view name)
{
    if (!row.drift || !row.finishVariance) return std::nullopt;
    std::int64_t const s = *row.drift;
    std::int64_t const r = *row.finishVariance;
    bool const named = !name.empty();
    std::string const n(name);
    if (milestone) {
        if (s == 0) return named ? "On its date in " + n + "." : std::string("On its baseline date.");
        std::string const days = daysText(static_cast<double>(std::llabs(s)));
        std::string const way = s > 0 ? " later than " : " earlier than ";
        return days + way + (named ? "in " + n + "." : std::string("its baseline date."));
    }
    if (s == 0 && r == 0)
        return named ? "Starts and finishes as in " + n + "." : std::string("Starts and finishes on its baseline.");
    std::string const head = named ? "Against " + n + ": starts " : std::string("Against its baseline: starts ");
    return head + shiftWords(s, named) + ", finishes " + shiftWords(r, named) + ".";
}

}  // namespace

// Exactly 1 is singular; 0 and 1.5 take "days". Callers here strip the sign first and say the
// direction in words.
std::string daysText(double n)
{
    return shortestNumberText(n) + (n == 1 ? " day" : " days");
}

// Rows appear in the order they are added. A milestone returns early with one date and no
// duration, progress or resources.
TooltipModel barTooltip(GanttTaskRow const& row, bool editable, std::string_view baselineName, std::string_view why)
{
    TooltipModel tip;
    tip.title = row.text.str();
    bool const named = !baselineName.empty();
    if (row.type == GanttRowType::milestone) {
        addRow(tip, "Date", dayValue(row.startDay));
        addRow(tip, "Constraint", row.constraintLabel);
        addRow(tip, named ? "Compared date" : "Baseline", baselineValue(row, BaselineSide::start));
        tip.floatCard = floatCardOf(row);
        tip.baseline = baselineSentence(row, true, baselineName);
        if (!why.empty()) tip.why = std::string(why);
        return tip;
    }
    addRow(tip, "Start", dayValue(row.startDay));
    addRow(tip, "Finish", dayValue(row.finishDay));
    addRow(tip, "Duration", CoreText(row.dur));
    addRow(tip, "Constraint", row.constraintLabel);
    addRow(tip, named ? "Compared start" : "Baseline start", baselineValue(row, BaselineSide::start));
    addRow(tip, named ? "Compared finish" : "Baseline finish", baselineValue(row, BaselineSide::finish));
    tip.baseline = baselineSentence(row, false, baselineName);
    // Either the type or the flag makes a summary. It returns before the progress, resources,
    // float card and `why`, so a `why` passed for a summary is not shown. The note advises on
    // dragging, hence only where the chart can be edited.
    if (row.type == GanttRowType::summary || row.isSummary) {
        if (editable) tip.note = kSummaryNote;
        return tip;
    }
    if (row.pct > 0) addRow(tip, "Complete", CoreText(std::to_string(row.pct) + "%"));
    addRow(tip, "Resources", CoreText(row.resourceNames));
    tip.floatCard = floatCardOf(row);
    if (!why.empty()) tip.why = std::string(why);
    return tip;
}

TooltipModel linkTooltip(std::string_view sourceName, std::string_view targetName, LinkType type)
{
    TooltipModel tip;
    std::string const from = sourceName.empty() ? "A task" : std::string(sourceName);
    std::string const to = targetName.empty() ? "a task" : std::string(targetName);
    tip.title = from + " to " + to;
    // The starting value keeps `kind` a valid string even if `type` held a value outside the four
    // cases.
    char const* kind = "Finish to start";
    switch (type) {
    case LinkType::FS: kind = "Finish to start"; break;
    case LinkType::SS: kind = "Start to start"; break;
    case LinkType::FF: kind = "Finish to finish"; break;
    case LinkType::SF: kind = "Start to finish"; break;
    }
    tip.rows.push_back({"Link", CoreText(kind)});
    return tip;
}

CoreText planStatusSentence(ChartModel const& model)
{
    std::int64_t milestones = 0;
    std::int64_t critical = 0;
    std::optional<Day> latestDue;
    for (ChartTask const& t : model.tasks) {
        if (t.isMilestone) ++milestones;
        // Critical summaries stay in the task total but are left out of this count.
        if (t.isCritical && !t.isSummary) ++critical;
        // The first due date found is compared with itself, so no made-up earliest day is needed
        // as a start.
        if (t.dueDate) latestDue = std::max(latestDue.value_or(*t.dueDate), *t.dueDate);
    }
    std::string text = countText(static_cast<std::int64_t>(model.tasks.size()), "task", "tasks");
    if (milestones > 0) text += ", " + countText(milestones, "milestone", "milestones");
    if (critical > 0) text += ", " + std::to_string(critical) + " on the critical path";
    text += ".";
    CoreText out(text);
    // The plan's own end date wins; the latest due date stands in only when there is none. With
    // neither, the part about the finish is dropped.
    std::optional<Day> const finish = model.endDate ? model.endDate : latestDue;
    if (finish) out.add(" Finishes ").add(*finish, DateStyle::weekdayLabel).add(".");
    return out;
}

// The label counts all moved tasks while the lines stop at `limit`. With 23 moved and a limit of
// 20, the lines are the heading, 20 tasks and "and 3 more".
std::optional<MovedNote> movedTasksNote(std::vector<MovedTask> const& moved, std::size_t limit)
{
    if (moved.empty()) return std::nullopt;
    MovedNote note;
    note.label = countText(static_cast<std::int64_t>(moved.size()), "task moved", "tasks moved");
    note.lines.emplace_back(
        moved.size() == 1 ? "The last edit also moved this task:" : "The last edit also moved these tasks:");
    // Writes one side of a move. Equal start and finish texts, or two missing ones, are written
    // once instead of as a range.
    auto side = [](std::optional<std::string> const& start, std::optional<std::string> const& finish) {
        CoreText out;
        auto day = [&](std::optional<std::string> const& text) {
            // A text that dateOnlyDay cannot read ends up as "no date", just like a missing one.
            std::optional<Day> const d = text ? dateOnlyDay(*text) : std::nullopt;
            if (d)
                out.add(*d, DateStyle::monthDay);
            else
                out.add("no date");
        };
        day(start);
        if (start != finish) {
            out.add(" to ");
            day(finish);
        }
        return out;
    };
    for (std::size_t i = 0; i < moved.size() && i < limit; ++i) {
        MovedTask const& m = moved[i];
        CoreText line(m.name.str() + ": ");
        line.add(side(m.fromStart, m.fromFinish)).add(", now ").add(side(m.toStart, m.toFinish));
        note.lines.push_back(std::move(line));
    }
    if (moved.size() > limit) note.lines.emplace_back("and " + std::to_string(moved.size() - limit) + " more");
    return note;
}

bool hasFloatData(ChartModel const& model)
{
    // The lambda returns the optional itself, which is tested for presence, so a slack of 0 still
    // counts as float data.
    return std::any_of(model.tasks.begin(), model.tasks.end(), [](ChartTask const& t) { return t.slackDays; });
}

bool hasBaselineSpans(ChartModel const& model)
{
    return std::any_of(model.tasks.begin(), model.tasks.end(), [](ChartTask const& t) { return t.baseline; });
}

bool hasOffPathZeroFloat(ChartModel const& model)
{
    // A task without a slack value does not count, and the check for a value guards the
    // dereference after it.
    return std::any_of(model.tasks.begin(), model.tasks.end(),
        [](ChartTask const& t) { return t.slackDays && *t.slackDays <= 0 && !t.isCritical; });
}

std::size_t countCompletedDatedTasks(ChartModel const& model)
{
    return static_cast<std::size_t>(std::count_if(model.tasks.begin(), model.tasks.end(),
        [](ChartTask const& t) { return t.status == TaskStatus::DONE && t.startDate && t.dueDate; }));
}

// Baseline ends are the finish days themselves, so the marker goes one day further: ends on days
// 100 and 104 give 105.
std::optional<Day> baselineFinishMarkerDate(ChartModel const& model)
{
    std::optional<Day> latest;
    for (ChartTask const& t : model.tasks)
        if (t.baseline) latest = std::max(latest.value_or(t.baseline->end), t.baseline->end);
    if (!latest) return std::nullopt;
    return addLocalDays(*latest, 1);
}

bool hasWorkCalendar(Project const& project)
{
    return project.calendar && !project.calendar->workDays.empty();
}

}  // namespace vx
