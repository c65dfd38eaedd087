/*
 * Converts an outlined plan into schedule input, runs the schedule and writes the answer back as a
 * plan where only changed rows get new records. Leaf rows alone reach the engine, so links on
 * summaries are first spread over their leaves, and summaries are recomputed from leaves
 * afterwards. Both paths that return a plan go through Outline, buildInput, computeSchedule, a
 * leaf loop and rollUp in that order, because rollUp reads the leaf records the loop left in
 * current. Rescheduling may move dates, while the critical recheck writes only critical flags and
 * slack. When nothing changed, the caller gets the same reference back.
 */
#include "reschedule.h"

#include <algorithm>
#include <unordered_set>

namespace vx {

namespace {

// Doubles as "not a leaf" in leafAt and "no lookup set yet" in seenAt, so a real index must stay
// below it.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The outline of a plan, read once: each row's record, where its subtree
// ends, whether it is a leaf, and its place among the leaves.
struct Outline {
    // Pointers into the task list, not copies: an Outline must not outlive the list it was built
    // from.
    std::vector<TaskRef const*> refs;
    std::vector<std::uint32_t> end;
    std::vector<std::uint32_t> leafAt;  // kNone for rows with subtasks
    std::vector<std::uint32_t> leafRows;
    TextIndex uids;

    explicit Outline(TaskList const& tasks)
    {
        std::size_t n = tasks.size();
        refs.reserve(n);
        for (auto it = tasks.begin(); it != tasks.end(); ++it) refs.push_back(&it.ref());
        end.resize(n);
        leafAt.assign(n, kNone);
        // The subtree of a row ends at the next row that is not deeper.
        std::vector<std::uint32_t> stack;
        // Going backwards, the stack holds the later rows that can still end a subtree. Levels 1,
        // 2, 2, 1 give ends 3, 2, 3, 4: row 0 pops both level 2 rows and stops at row 3, which is
        // not deeper.
        for (std::size_t r = n; r-- > 0;) {
            int level = (*refs[r])->outlineLevel;
            while (!stack.empty() && (*refs[stack.back()])->outlineLevel > level) stack.pop_back();
            end[r] = stack.empty() ? static_cast<std::uint32_t>(n) : stack.back();
            stack.push_back(static_cast<std::uint32_t>(r));
        }
        for (std::size_t r = 0; r < n; ++r) {
            // Only the next row decides, since subtasks directly follow their parent; the last row
            // is therefore a leaf. Leaf numbers rise with row numbers, and leafRows maps them
            // back.
            bool deeperNext = r + 1 < n && (*refs[r + 1])->outlineLevel > (*refs[r])->outlineLevel;
            if (deeperNext) continue;
            leafAt[r] = static_cast<std::uint32_t>(leafRows.size());
            leafRows.push_back(static_cast<std::uint32_t>(r));
        }
        std::vector<std::string_view> keys;
        keys.reserve(n);
        for (auto const* ref : refs) keys.push_back((*ref)->uid.view());
        uids = TextIndex(std::move(keys));
    }
    ProjectTask const& task(std::size_t r) const { return **refs[r]; }
    std::size_t size() const { return refs.size(); }
    // Calls f(leaf row) for each leaf of a row's subtree (the row itself when it is a leaf).
    template <class F>
    void forLeaves(std::size_t row, F&& f) const
    {
        if (leafAt[row] != kNone) {
            f(row);
            return;
        }
        // Nested summaries in the run are passed over, but their leaves are visited because the
        // run covers every depth.
        for (std::size_t r = row + 1; r < end[row]; ++r)
            if (leafAt[r] != kNone) f(r);
    }
};

std::string calendarNameOf(Project const& project, double minutesPerDay)
{
    if (project.calendar) return project.calendar->name.str();
    return "Mon-Fri, " + shortestNumberText(minutesPerDay / 60) + "h";
}

ScheduleInput buildInput(Project const& project, CalendarRef const& calendar, Outline const& outline)
{
    // Two day lengths are in use: m is the plan's own figure and serves the name and the lags,
    // while minutesPerDay is the calendar's whole number of minutes. Durations made from dates use
    // the latter, so they divide back to the same days: 3 days at 480 are 1440 minutes, and 1440 /
    // 480 is 3 again.
    double const m = minutesPerDayOf(project);
    EngineCalendar const* cal = calendar.get();
    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));
    ScheduleInput input;
    input.calendar = calendar;
    input.calendarName = calendarNameOf(project, m);
    input.tasks.resize(outline.leafRows.size());

    // Ends up as the earliest of the plan's start and the leaf starts, so a leaf dated before the
    // plan pulls the start back. It stays empty when none of them has a date.
    std::optional<Day> start = project.startDate.day();
    for (std::size_t k = 0; k < outline.leafRows.size(); ++k) {
        ProjectTask const& t = outline.task(outline.leafRows[k]);
        ScheduleInputTask& e = input.tasks[k];
        e.id = t.uid;
        e.startDate = t.start.day();
        e.dueDate = t.finish.day();
        if (e.startDate && (!start || *e.startDate < *start)) start = e.startDate;
        e.estimatedHours = t.estimatedHours;
        // A milestone is zero long even if it has hours. Otherwise 12 hours become 720 minutes,
        // and a task without hours is left with no duration here.
        if (t.isMilestone) e.originalDurationMinutes = 0;
        else if (t.estimatedHours) e.originalDurationMinutes = roundHalf(*t.estimatedHours * 60);
        bool started = t.percentComplete > 0;
        bool done = t.percentComplete >= 100;
        // An actual start pins the task: the engine's forward pass skips started tasks, so links
        // and constraints do not move it. This is how a manual task at 0 percent keeps its start.
        if (started || t.isManual) e.actualStart = e.startDate;
        // A started or manual task of unknown hours keeps the length its own
        // dates give; otherwise the engine would see no remaining work and
        // shrink it to one day, losing its finish.
        if (((started && !done) || t.isManual) && !t.isMilestone && !t.estimatedHours && e.startDate && e.dueDate)
            e.originalDurationMinutes =
                static_cast<double>(inclusiveWorkingDays(*e.startDate, *e.dueDate, cal)) * minutesPerDay;
        // Progress does not shorten the remaining work: a 16 hour task at 50 percent still carries
        // 960 minutes, so its finish does not creep earlier as percent grows.
        e.remainingDurationMinutes = e.originalDurationMinutes;
        e.status = done ? TaskStatus::DONE : started ? TaskStatus::IN_PROGRESS : TaskStatus::TODO;
        e.isMilestone = t.isMilestone;
        e.constraintType = t.constraintType;
        e.constraintDate = t.constraintDate.day();
        e.deadline = t.deadline.day();
    }
    input.projectStart = start;
    // The engine lays remaining work from the later of the status date and the task's start. With
    // the status date at the earliest start, that is the task's own start, so started work is not
    // pushed towards today.
    input.statusDate = start;

    // Links of every row, summaries included, bind every leaf of the
    // predecessor to every leaf of the task; the first link of a leaf pair and
    // type wins.
    std::vector<std::unordered_set<std::uint64_t>> seen;  // only for leaves with many links
    // For each leaf, the index of its set in seen, or kNone while its few links are still scanned
    // directly.
    std::vector<std::uint32_t> seenAt(outline.leafRows.size(), kNone);
    for (std::size_t row = 0; row < outline.size(); ++row) {
        ProjectTask const& t = outline.task(row);
        for (PredecessorLink const& link : t.predecessorLinks) {
            std::int64_t from = outline.uids.find(link.predecessorUid.view());
            // A link to a uid that is not in this plan binds nothing and is dropped.
            if (from < 0) continue;
            // Explicit minutes win over days. Otherwise 1.25 days at 480 minutes a day become 600
            // minutes, while the whole-day lag stored beside them is 1.
            double lagMinutes = link.lagMinutes ? static_cast<double>(*link.lagMinutes) : roundHalf(link.lagDays * m);
            std::int64_t lagDays = clampToInt64(roundHalf(link.lagDays));
            outline.forLeaves(static_cast<std::size_t>(from), [&](std::size_t p) {
                std::uint32_t pLeaf = outline.leafAt[p];
                outline.forLeaves(row, [&](std::size_t s) {
                    // A link between a summary and a row of its own subtree can pair a leaf with
                    // itself, which would be a cycle of one task.
                    if (p == s) return;
                    std::uint32_t sLeaf = outline.leafAt[s];
                    auto& preds = input.tasks[sLeaf].predecessors;
                    // The type takes the low two bits and the leaf index the rest, so leaf 5 with
                    // type value 1 gives 21. This relies on link type values staying within 0 to
                    // 3.
                    std::uint64_t key = (static_cast<std::uint64_t>(pLeaf) << 2) | static_cast<std::uint64_t>(link.type);
                    if (seenAt[sLeaf] != kNone) {
                        if (!seen[seenAt[sLeaf]].insert(key).second) return;
                    } else {
                        for (auto const& l : preds)
                            if (l.predecessorIndex == pLeaf && l.type == link.type) return;
                        if (preds.size() >= 32) {  // many links: look them up instead of scanning
                            seenAt[sLeaf] = static_cast<std::uint32_t>(seen.size());
                            seen.emplace_back();
                            // On the 33rd distinct link, the 32 already stored are entered first;
                            // without them a repeat of an early link would pass as new.
                            for (auto const& l : preds)
                                seen.back().insert((static_cast<std::uint64_t>(l.predecessorIndex) << 2) |
                                                   static_cast<std::uint64_t>(l.type));
                            seen.back().insert(key);
                        }
                    }
                    // The link names the predecessor leaf, not the summary the plan's link may
                    // have pointed at, and pLeaf is that leaf's index in input.tasks.
                    preds.push_back({outline.task(p).uid, link.type, lagDays, lagMinutes, pLeaf});
                });
            });
        }
    }
    return input;
}

// Consumes the result's lists, so a caller must be done with them before the call. A cyclic run
// has no critical path to count and reports 0.
RescheduleSummary summaryOf(ScheduleResult&& r, bool cyclic)
{
    RescheduleSummary s;
    s.projectStart = dayKey(r.projectStart);
    s.projectFinish = dayKey(r.projectFinish);
    s.warnings = std::move(r.warnings);
    s.constraintViolations = std::move(r.constraintViolations);
    s.deadlineMisses = std::move(r.deadlineMisses);
    s.cyclic = cyclic;
    s.criticalCount = cyclic ? 0 : static_cast<std::int64_t>(r.criticalPath.size());
    return s;
}

// Negative slack stays negative: 2 days late at 480 minutes a day is -960.
std::optional<std::int64_t> slackMinutes(std::int64_t slackDays, double m)
{
    return clampToInt64(roundHalf(static_cast<double>(slackDays) * m));
}

// What a summary takes from its leaves.
struct Rollup {
    std::optional<Day> start, finish;
    bool critical = false;
    std::optional<std::int64_t> slack;
    // Sums rather than averages, so a nested summary can be merged without losing how much work
    // stands behind it. percentSum serves only when no leaf has hours.
    double weight = 0, weighted = 0, percentSum = 0;
    std::size_t leaves = 0;

    void addLeaf(ProjectTask const& t)
    {
        auto s = t.start.day();
        auto f = t.finish.day();
        if (s && (!start || *s < *start)) start = s;
        if (f && (!finish || *f > *finish)) finish = f;
        critical = critical || t.isCritical;
        // The tightest leaf decides the summary's slack; leaves without slack are ignored rather
        // than read as zero.
        if (t.totalSlackMinutes && (!slack || *t.totalSlackMinutes < *slack)) slack = t.totalSlackMinutes;
        // Missing, zero or negative hours weigh nothing, so such a leaf does not affect the
        // percent once another leaf has hours.
        double w = t.estimatedHours && *t.estimatedHours > 0 ? *t.estimatedHours : 0;
        weight += w;
        weighted += w * t.percentComplete;
        percentSum += t.percentComplete;
        ++leaves;
    }
    void merge(Rollup const& o)
    {
        if (o.start && (!start || *o.start < *start)) start = o.start;
        if (o.finish && (!finish || *o.finish > *finish)) finish = o.finish;
        critical = critical || o.critical;
        if (o.slack && (!slack || *o.slack < *slack)) slack = o.slack;
        weight += o.weight;
        weighted += o.weighted;
        percentSum += o.percentSum;
        leaves += o.leaves;
    }
    // Leaves of 10 hours at 50 percent and 30 hours at 90 give (500 + 2700) / 40 = 80. Without
    // hours the same two give the plain mean, 70, and no leaves at all give 0.
    double percent() const
    {
        if (weight > 0) return roundHalf(weighted / weight);
        return leaves ? roundHalf(percentSum / static_cast<double>(leaves)) : 0;
    }
};

// Walks the rows from last to first, giving each summary the rollup of its
// leaves: a row's subtree is the run of deeper rows after it, so the rollups
// on the stack that are deeper than the row belong to it. Linear in rows.
template <class Summarize>
void rollUp(Outline const& outline, TaskList::Editor& editor, std::vector<TaskRef> const& current, Summarize&& summarize)
{
    struct Open {
        int level;
        Rollup rollup;
    };
    std::vector<Open> stack;
    for (std::size_t r = outline.size(); r-- > 0;) {
        // Taken from current, not from the outline, whose records still hold the values from
        // before the run.
        ProjectTask const& t = *current[r];
        Rollup mine;
        if (outline.leafAt[r] != kNone) {
            mine.addLeaf(t);
        } else {
            // A popped summary already carries its whole subtree, so each leaf reaches an ancestor
            // once.
            while (!stack.empty() && stack.back().level > t.outlineLevel) {
                mine.merge(stack.back().rollup);
                stack.pop_back();
            }
            // A null answer means the summary's record stands and the row is not edited.
            if (auto changed = summarize(t, mine)) editor.set(r, std::move(changed));
        }
        // Pushed even when the summary kept its record, because its parent still needs the leaves
        // below it.
        stack.push_back({t.outlineLevel, mine});
    }
}

}  // namespace

// Gives the same input rescheduleProject works from, except that the caller supplies the calendar.
ScheduleInput buildScheduleInput(Project const& project, CalendarRef const& calendar)
{
    return buildInput(project, calendar, Outline(project.tasks));
}

// Uses the same rollup as the summaries, so both agree on a percent. The pointers must not be
// null; an empty list gives 0.
double weightedPercentComplete(std::vector<ProjectTask const*> const& leaves)
{
    Rollup r;
    for (auto const* t : leaves) r.addLeaf(*t);
    return r.percent();
}

// Places the leaves by the computed dates, rolls the summaries up from them, then sets the plan's
// own start and end. The given project is not modified.
RescheduleResult rescheduleProject(ProjectRef const& project, Day today)
{
    Project const& p = *project;
    CalendarRef calendar = engineCalendar(p);
    EngineCalendar const* cal = calendar.get();
    Outline outline(p.tasks);
    ScheduleInput input = buildInput(p, calendar, outline);
    ScheduleResult result = computeSchedule(input, today);
    // Tasks went in and none came out: the engine stops with an empty list when links form a
    // cycle. The plan is returned as it was, marked cyclic.
    if (!input.tasks.empty() && result.tasks.empty()) return {project, summaryOf(std::move(result), true)};

    double const m = minutesPerDayOf(p);
    double const h = m / 60;
    TaskList::Editor editor(p.tasks);
    std::vector<TaskRef> current(outline.size());
    for (std::size_t r = 0; r < outline.size(); ++r) {
        // Filled for every row before any skip, since rollUp dereferences all of them.
        current[r] = *outline.refs[r];
        std::uint32_t k = outline.leafAt[r];
        // Result k belongs to leaf k because buildInput enters the leaves in leafRows order.
        if (k == kNone || k >= result.tasks.size()) continue;
        ProjectTask const& t = outline.task(r);
        ScheduledTask const& s = result.tasks[k];
        DateText start = withDate(t.start, s.earliestStart, kDefaultStartTime);
        DateText finish = withDate(t.finish, s.earliestFinish, kDefaultFinishTime);
        std::optional<std::int64_t> slack = slackMinutes(s.slackDays, m);
        // Known hours are kept even if the dates moved. Only a task without hours gets them from
        // its new span: 3 working days at 8 hours give 24.
        std::optional<double> hours =
            t.isMilestone ? 0.0
            : t.estimatedHours ? *t.estimatedHours
                               : static_cast<double>(inclusiveWorkingDays(s.earliestStart, s.earliestFinish, cal)) * h;
        // An unchanged leaf keeps its record, which lets the comparison of whole lists further
        // down find that nothing moved.
        if (start == t.start && finish == t.finish && t.isCritical == s.isCritical && t.totalSlackMinutes == slack &&
            t.estimatedHours == hours)
            continue;
        ProjectTask copy = t;
        copy.start = std::move(start);
        copy.finish = std::move(finish);
        copy.isCritical = s.isCritical;
        copy.totalSlackMinutes = slack;
        copy.estimatedHours = hours;
        current[r] = makeTask(std::move(copy));
        editor.set(r, current[r]);
    }

    rollUp(outline, editor, current, [&](ProjectTask const& t, Rollup const& leaves) -> TaskRef {
        // Without both a start and a finish among its leaves, a summary has no span and is left
        // alone.
        if (!leaves.start || !leaves.finish) return nullptr;
        DateText start = withDate(t.start, *leaves.start, kDefaultStartTime);
        DateText finish = withDate(t.finish, *leaves.finish, kDefaultFinishTime);
        // A summary's hours measure its span, not the sum of its leaves: leaves covering Monday to
        // Friday give 5 days, or 40 hours at 8 a day, however much they overlap.
        std::optional<double> hours = static_cast<double>(inclusiveWorkingDays(*leaves.start, *leaves.finish, cal)) * h;
        double percent = leaves.percent();
        // A summary whose rolled-up values all hold keeps its record, so an
        // undo step holds only what really changed.
        if (start == t.start && finish == t.finish && t.isCritical == leaves.critical &&
            t.totalSlackMinutes == leaves.slack && t.estimatedHours == hours && t.percentComplete == percent)
            return nullptr;
        ProjectTask copy = t;
        copy.start = std::move(start);
        copy.finish = std::move(finish);
        copy.isCritical = leaves.critical;
        copy.totalSlackMinutes = leaves.slack;
        copy.estimatedHours = hours;
        copy.percentComplete = percent;
        return makeTask(std::move(copy));
    });

    TaskList tasks = editor.finish();
    DateText startDate = withDate(p.startDate, result.projectStart, kDefaultStartTime);
    DateText endDate = withDate(p.endDate, result.projectFinish, kDefaultFinishTime);
    RescheduleSummary summary = summaryOf(std::move(result), false);
    if (tasks.sameAs(p.tasks) && startDate == p.startDate && endDate == p.endDate) return {project, std::move(summary)};
    Project next = p;
    next.tasks = std::move(tasks);
    next.startDate = std::move(startDate);
    next.endDate = std::move(endDate);
    return {makeProject(std::move(next)), std::move(summary)};
}

// Asks what is critical with the plan's dates as they stand. Dated tasks are held at their own
// start and length, the schedule is run, and only critical flags and slack are written back.
CriticalRecheck recheckCriticalPath(ProjectRef const& project, Day today)
{
    Project const& p = *project;
    CalendarRef calendar = engineCalendar(p);
    EngineCalendar const* cal = calendar.get();
    Outline outline(p.tasks);
    CriticalRecheck out;
    // Counted from the stored flags of leaves alone, before anything is recomputed, so it compares
    // with the new count, which also covers only leaves.
    for (std::uint32_t r : outline.leafRows) out.fileCriticalCount += outline.task(r).isCritical ? 1 : 0;

    ScheduleInput input = buildInput(p, calendar, outline);
    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));
    for (ScheduleInputTask& e : input.tasks) {
        // Milestones and tasks lacking a date are not held, so links may still place them.
        if (e.isMilestone || !e.startDate || !e.dueDate) continue;
        e.actualStart = e.startDate;
        // Both durations are set because the engine reads the remaining one for a started task.
        // Monday to Wednesday at 480 minutes gives 1440, which ends on Wednesday again.
        e.originalDurationMinutes = e.remainingDurationMinutes =
            static_cast<double>(inclusiveWorkingDays(*e.startDate, *e.dueDate, cal)) * minutesPerDay;
    }
    ScheduleResult result = computeSchedule(input, today);
    // On a cycle the stored flags stay in force and their count stands in for the computed one.
    if (!input.tasks.empty() && result.tasks.empty()) {
        out.project = project;
        out.criticalCount = out.fileCriticalCount;
        out.fellBack = true;
        return out;
    }

    double const m = minutesPerDayOf(p);
    TaskList::Editor editor(p.tasks);
    std::vector<TaskRef> current(outline.size());
    for (std::size_t r = 0; r < outline.size(); ++r) {
        current[r] = *outline.refs[r];
        std::uint32_t k = outline.leafAt[r];
        if (k == kNone || k >= result.tasks.size()) continue;
        ProjectTask const& t = outline.task(r);
        std::optional<std::int64_t> slack = slackMinutes(result.tasks[k].slackDays, m);
        bool critical = result.tasks[k].isCritical;
        if (t.isCritical == critical && t.totalSlackMinutes == slack) continue;
        ProjectTask copy = t;
        copy.isCritical = critical;
        copy.totalSlackMinutes = slack;
        current[r] = makeTask(std::move(copy));
        editor.set(r, current[r]);
    }
    // Dates, hours and percent of a summary are left as they are, even where they differ from its
    // leaves.
    rollUp(outline, editor, current, [&](ProjectTask const& t, Rollup const& leaves) -> TaskRef {
        if (t.isCritical == leaves.critical && t.totalSlackMinutes == leaves.slack) return nullptr;
        ProjectTask copy = t;
        copy.isCritical = leaves.critical;
        copy.totalSlackMinutes = leaves.slack;
        return makeTask(std::move(copy));
    });
    TaskList tasks = editor.finish();
    if (tasks.sameAs(p.tasks)) {
        out.project = project;
    } else {
        Project next = p;
        next.tasks = std::move(tasks);
        out.project = makeProject(std::move(next));
    }
    out.criticalCount = static_cast<std::int64_t>(result.criticalPath.size());
    return out;
}

}  // namespace vx
