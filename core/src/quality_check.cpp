/*
 * Judges a plan's schedule by fourteen numbered checks and four structure checks, then condenses
 * the results into one verdict. checkScheduleQuality drives it: the engine input is built,
 * gatherTasks reduces the records to rows, links and row lists and adjusts that input,
 * schedulePlan runs the engine on it, and Checker reads the result. The order matters, since each
 * step reads what the one before left in a per-thread Scratch that QualityInput refers to. Checks
 * share one pattern: name a reason for not being assessed, else collect Flags and turn them into a
 * share of their population. Helpers at the end tell which fields the plan's source carried, which
 * decides the gaps a caller passes in.
 */
#include "quality_check.h"

#include "analysis_outline.h"
#include "date_drivers.h"
#include "engine.h"
#include "reschedule.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace vx {
namespace {

constexpr std::string_view kWorkspaceProjectPrefix = "vendrix-workspace://project/";

// An exclusive limit: 44 days of float is not flagged, 45 is. The same holds for the duration
// limit below.
constexpr double kHighFloatDays = 44;
constexpr double kHighDurationDays = 44;
// Working days; criticalPathTest uses it both as the added duration and as the exact shift it
// expects.
constexpr std::int64_t kTestDelayDays = 600;
// Limits only the items listed for a check; the flagged count and the metric still cover all
// flags.
constexpr std::size_t kItemsKept = 50;
// Also exclusive: five distinct predecessors are accepted, the sixth gets a task flagged.
constexpr std::size_t kPredecessorOverload = 5;
constexpr double kDanglingMilestoneLimit = 0;
constexpr double kOverloadLimit = 5;
constexpr double kMilestoneShareLimit = 15;
constexpr int kOutlineDepthLimit = 5;
// With fewer activities than this milestoneShare is not assessed, as a single milestone would
// weigh too much: one in five is already 20 percent.
constexpr std::size_t kMilestoneShareFrom = 20;

// Only 1 selects one decimal; any other value of `decimals` gives two. With 1, 33.333 becomes
// 333.33, then 333, then 33.3. Results are for display: the checks compare the unrounded value
// with their threshold.
double roundTo(double x, int decimals)
{
    double const scale = decimals == 1 ? 10 : 100;
    return roundHalf(x * scale) / scale;
}

// Lies below every real day, so a plain `<` or `<=` would take a missing day for a very early one.
// Test for it before such a comparison.
constexpr Day kNoDay = std::numeric_limits<Day>::min();

// Progress outside 0 to 100 is clamped first, and only a full 100 counts as done: 99.9 is still in
// progress.
TaskStatus statusOf(double percent)
{
    double const p = std::clamp(percent, 0.0, 100.0);
    if (p >= 100) return TaskStatus::DONE;
    if (p > 0) return TaskStatus::IN_PROGRESS;
    return TaskStatus::TODO;
}

// One plan task as the checks read it, taken from its record in the one pass
// over the records. Days are kNoDay when missing.
struct QualityRow {
    Day start = kNoDay;
    Day due = kNoDay;
    Day actualStart = kNoDay;  // its own, else its start once it has progress
    Day completedAt = kNoDay;  // the actual finish of a done task
    Day baselineStart = kNoDay;
    Day baselineFinish = kNoDay;
    std::int32_t engineTask = -1;  // position in the engine's input; leaves only
    TaskStatus status = TaskStatus::TODO;
    Constraint constraint = Constraint::ASAP;
    std::uint8_t flags = 0;
    enum : std::uint8_t {
        // The flags are single bits, combined in `flags`, so each new one needs the next free
        // power of two and must still fit in eight bits.
        Milestone = 1,
        Assignee = 2,
        Predecessor = 4,  // some relationship names it as successor
        Successor = 8,    // some relationship names it as predecessor
        // Set when either text is present, even if it does not yield a day; the two baseline days
        // above may then still be kNoDay.
        Baseline = 16,    // a baseline start or finish is written
        ConstraintDate = 32,
    };

    bool has(std::uint8_t flag) const { return (flags & flag) != 0; }
    bool done() const { return status == TaskStatus::DONE; }
    bool milestone() const { return has(Milestone); }
    // The completion day, else the planned finish.
    Day finishDay() const { return completedAt != kNoDay ? completedAt : due; }
};

// One predecessor link. The list is built row by row, so the links into one task sit next to each
// other; predecessorOverload depends on that.
struct QualityRelationship {
    // Stays -1 through the pass over the records and is filled by the uid lookup after it.
    std::int64_t predecessor = -1;  // row, -1 when the plan has no such task
    std::uint32_t successor = 0;
    LinkType type = LinkType::FS;
    double lagDays = 0;  // unrounded working days
};

// The working memory of the check, kept between calls: for a plan of 100k
// tasks it is megabytes, and fresh pages would cost more than the work done
// in them.
struct Scratch {
    // Points into the plan of the current call. Pointers left from an earlier call may refer to a
    // plan that is gone, so walkRecords has to run before they are read.
    std::vector<ProjectTask const*> records;
    AnalysisOutline outline;
    std::vector<QualityRow> rows;
    std::vector<QualityRelationship> relationships;
    // Views into the plan's own link texts, parallel to `hashes` and `relationships` during the
    // lookup.
    std::vector<std::string_view> linkUids;  // by relationship, while they are looked up
    // Used twice in one gatherTasks call: first for the links' predecessor uids, then, once those
    // are resolved, for the assignments' task uids.
    std::vector<std::size_t> hashes;
    // Rows of all leaves, in plan order. `open` keeps those not done, and `openWork` those of
    // `open` that are not milestones; the lists serve as populations and denominators of the
    // checks.
    std::vector<std::uint32_t> activities;
    std::vector<std::uint32_t> open;
    std::vector<std::uint32_t> openWork;
    std::vector<std::uint32_t> linksIntoOpen;  // into relationships
    // Backs the reference that dueActivities returns, so another call of it replaces the contents.
    std::vector<std::uint32_t> due;
    std::vector<std::int64_t> engineRow;  // plan row of each engine task
    std::vector<int> depth;
    std::vector<std::int64_t> distinct;
    ScheduleResult schedule;
    // Result of the second engine run in criticalPathTest, kept apart so that `schedule` stays
    // intact for the checks that follow.
    ScheduleResult delayed;
};

// Each thread has its own instance, so checks on different threads do not disturb each other. A
// second check started on the same thread while one is running would overwrite its rows.
Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

// Everything the checks look at, gathered once.
struct QualityInput {
    // The plan is held by reference, and so are the scratch members below: the input must not
    // outlive the call that made it.
    Project const& project;
    CalendarRef calendar;
    Scratch& s;
    AnalysisOutline const& outline;
    std::vector<QualityRow> const& rows;
    std::vector<QualityRelationship> const& relationships;
    // Owned and changeable, unlike the views around it: gatherTasks adjusts it, and
    // criticalPathTest alters one task for a while and puts it back.
    EngineInput engine;
    // Refers to the scratch result before it is filled, so the outcome of schedulePlan is seen
    // here without an assignment.
    ScheduleResult const& schedule;
    bool anyBaseline = false;
    std::optional<Day> projectEndDate;  // latest baseline finish: the target finish
    QualityGaps gaps;
    // Valid only after schedulePlan, which takes it from the engine's result.
    Day status = 0;
    bool scheduleAvailable = true;

    QualityInput(Project const& p, QualityGaps g, Scratch& scratch)
        : project(p), calendar(engineCalendar(p)), s(scratch), outline(scratch.outline), rows(scratch.rows),
          relationships(scratch.relationships), schedule(scratch.schedule), gaps(g)
    {
    }

    // Borrowed from `calendar`, which keeps the object alive as long as the input exists.
    EngineCalendar const* cal() const { return calendar.get(); }
    ProjectTask const& task(std::size_t row) const { return *s.records[row]; }
};

// One pass over the records gathers each row's facts, the outline, the links
// and the engine's adjustments (actual starts, remaining work) of the leaves,
// each record read once while it is in cache. The links' predecessors and the
// assignments' tasks are looked up by uid afterwards, each slot fetched ahead.
void gatherTasks(QualityInput& in, Day today)
{
    Project const& p = in.project;
    Scratch& s = in.s;
    TaskList const& tasks = p.tasks;
    std::size_t const n = tasks.size();
    EngineInput& engine = in.engine;
    // The engine input is already built at this point; its task count is the number of leaves to
    // be matched with rows.
    std::size_t const leaves = engine.tasks.size();
    std::optional<Day> const statusDate = p.statusDate.day();
    // A plan without a readable status date is judged as of `today`.
    engine.statusDate = statusDate ? *statusDate : today;

    // Two day lengths are at work: this one turns a lag given in days into minutes, the calendar's
    // turns minutes into working days. With 480 here and 600 in the calendar, a lag of 2 days is
    // 960 minutes and so 1.6 working days.
    double const minutesPerDay = minutesPerDayOf(p);
    double const minutesPerWorkDay = static_cast<double>(minutesPerWorkingDay(in.cal()));
    std::shared_ptr<TextIndex const> const uids = tasks.uidIndex();

    AnalysisOutline& outline = s.outline;
    outline.start(n);
    // Rows from an earlier call may survive the resize; the pass resets each one before filling
    // it.
    s.rows.resize(n);
    s.relationships.clear();
    s.linkUids.clear();
    s.hashes.clear();
    // An engine task keeps -1 until a row is matched to it, and for good when no row has its uid.
    s.engineRow.assign(leaves, -1);
    std::size_t next = 0;

    // The engine's tasks are the leaves in row order; a leaf is known once
    // the next row is read, while its record is still in cache. Each engine
    // task that carries an actual start takes the plan's own, and remaining
    // work from its progress.
    auto adjust = [&](std::size_t i, ProjectTask const& t) {
        // Only engine tasks that already have an actual start are changed; for the others progress
        // does not touch the remaining work.
        EngineTask& e = engine.tasks[i];
        if (!e.actualStart) return;
        // Without a readable actual start in the plan, the day the engine input already holds
        // stays.
        if (auto const own = t.actualStart.day()) e.actualStart = own;
        double const percent = std::clamp(t.percentComplete, 0.0, 100.0);
        // Remaining work is the open share of the original duration: 2400 minutes at 25 percent
        // leave 1800. At 0 percent, or without an original duration, the engine input's own value
        // stays.
        if (percent > 0 && e.originalDurationMinutes)
            e.remainingDurationMinutes = roundHalf(*e.originalDurationMinutes * (100 - percent) / 100);
    };
    // Matches a leaf with the next unmatched engine task, comparing uids. On a mismatch `next`
    // stays where it is, so later leaves are tried against the same engine task and what remains
    // goes to the lookup after the pass.
    auto takeLeaf = [&](std::size_t row) {
        ProjectTask const& t = *s.records[row];
        if (next >= leaves || !(t.uid == engine.ids[next])) return;
        s.engineRow[next] = static_cast<std::int64_t>(row);
        s.rows[row].engineTask = static_cast<std::int32_t>(next);
        adjust(next, t);
        ++next;
    };

    std::optional<Day> end;
    bool anyBaseline = false;
    walkRecords(tasks, s.records, 5, [&](std::size_t r, ProjectTask const& t) {
        outline.add(t.outlineLevel);
        QualityRow& q = s.rows[r];
        // Clears what an earlier call left. It also means nothing may set flags on rows still
        // ahead in the pass, which is why Successor is set only after it.
        q = QualityRow{};
        q.status = statusOf(t.percentComplete);
        auto const start = t.start.day();
        q.start = start ? *start : kNoDay;
        if (auto const due = t.finish.day()) q.due = *due;
        // A task with progress but no readable actual start counts as started on its planned
        // start; one without progress stays unstarted.
        if (auto const actual = t.actualStart.day()) q.actualStart = *actual;
        else if (std::clamp(t.percentComplete, 0.0, 100.0) > 0) q.actualStart = q.start;
        // An actual finish on a task below 100 percent is ignored.
        if (q.done())
            if (auto const finish = t.actualFinish.day()) q.completedAt = *finish;
        if (t.isMilestone) q.flags |= QualityRow::Milestone;
        if (!t.baselineStart.empty() || !t.baselineFinish.empty()) {
            q.flags |= QualityRow::Baseline;
            anyBaseline = true;
        }
        if (auto const b = t.baselineStart.day()) q.baselineStart = *b;
        // Every row takes part, summaries included, so the target finish may come from a summary's
        // baseline.
        if (auto const b = t.baselineFinish.day()) {
            q.baselineFinish = *b;
            if (!end || *b > *end) end = b;
        }
        q.constraint = t.constraintType;
        if (!t.constraintDate.empty()) q.flags |= QualityRow::ConstraintDate;
        for (auto const& link : t.predecessorLinks) {
            // A lag in minutes wins over one in days. The quotient stays unrounded, so even a lag
            // of a fraction of a day is seen by leads and lags.
            double const minutes =
                link.lagMinutes ? static_cast<double>(*link.lagMinutes) : roundHalf(link.lagDays * minutesPerDay);
            s.relationships.push_back({-1, static_cast<std::uint32_t>(r), link.type, minutes / minutesPerWorkDay});
            std::string_view const uid = link.predecessorUid.view();
            // Hashed once and kept, for the prefetch here and the lookup after the pass.
            std::size_t const hash = hashText(uid);
            uids->prefetch(hash);
            s.linkUids.push_back(uid);
            s.hashes.push_back(hash);
            // Set for any link, even if the plan has no task with that uid: such a task still
            // counts as having a predecessor in the logic check.
            q.flags |= QualityRow::Predecessor;
        }
        // Adding row r has just settled whether the row before it has children, so that row can
        // now be matched.
        if (r > 0 && outline.leaf[r - 1]) takeLeaf(r - 1);
    });
    outline.finish();
    // No row follows the last one, so it cannot have children and is taken without asking. An
    // empty plan has none to take.
    if (n > 0) takeLeaf(n - 1);
    // Looked up by uid should the engine's tasks and the leaves ever disagree.
    for (std::size_t i = next; i < leaves; ++i) {
        // Starts where the in-order matching stopped, so no engine task is adjusted twice.
        std::int64_t const row = uids->find(engine.ids[i]);
        s.engineRow[i] = row;
        if (row < 0) continue;
        adjust(i, *s.records[static_cast<std::size_t>(row)]);
        QualityRow& q = s.rows[static_cast<std::size_t>(row)];
        if (q.engineTask < 0) q.engineTask = static_cast<std::int32_t>(i);  // a repeated uid: the first one counts
    }
    in.anyBaseline = anyBaseline;
    in.projectEndDate = end;

    constexpr std::size_t kAhead = 8;
    std::size_t const links = s.relationships.size();
    for (std::size_t i = 0; i < links; ++i) {
        // Asks for the slot needed eight links later, so that it can be in cache by then; the
        // bound keeps the index inside the list.
        if (i + kAhead < links) uids->prefetch(s.hashes[i + kAhead]);
        QualityRelationship& rel = s.relationships[i];
        rel.predecessor = uids->find(s.linkUids[i], s.hashes[i]);
        // A predecessor the plan lacks has no row to mark. Otherwise the mark is set whatever the
        // successor is, so a link into a done task counts too.
        if (rel.predecessor >= 0) s.rows[static_cast<std::size_t>(rel.predecessor)].flags |= QualityRow::Successor;
    }

    std::vector<std::string_view> resourceUids;
    for (auto const& r : p.resources) resourceUids.push_back(r.uid.view());
    TextIndex const resources(std::move(resourceUids));
    List<Assignment> const& assignments = p.assignments;
    // The link hashes are no longer needed here, so the buffer is free for the assignments.
    s.hashes.clear();
    for (auto const& a : assignments) s.hashes.push_back(hashText(a.taskUid.view()));
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        if (i + kAhead < assignments.size()) uids->prefetch(s.hashes[i + kAhead]);
        Assignment const& a = assignments[i];
        // An assignment counts only if the plan has both its task and its resource; one that names
        // an unknown resource leaves the task without an assignee.
        std::int64_t const row = uids->find(a.taskUid.view(), s.hashes[i]);
        if (row >= 0 && resources.find(a.resourceUid) >= 0) s.rows[static_cast<std::size_t>(row)].flags |= QualityRow::Assignee;
    }

    s.activities.clear();
    s.open.clear();
    s.openWork.clear();
    for (std::size_t r = 0; r < n; ++r) {
        // Summaries are in none of the three lists, so checks built on them judge leaves alone.
        if (!outline.leaf[r]) continue;
        auto const row = static_cast<std::uint32_t>(r);
        s.activities.push_back(row);
        if (s.rows[r].done()) continue;
        s.open.push_back(row);
        if (!s.rows[r].milestone()) s.openWork.push_back(row);
    }
    s.linksIntoOpen.clear();
    // Walks the links in order, so the list stays grouped by successor. Only the successor has to
    // be an unfinished leaf; the predecessor may be done, a summary or not in the plan.
    for (std::size_t i = 0; i < links; ++i) {
        std::uint32_t const to = s.relationships[i].successor;
        if (outline.leaf[to] && !s.rows[to].done()) s.linksIntoOpen.push_back(static_cast<std::uint32_t>(i));
    }
}

// The engine's schedule of the adjusted input, counted from the status date.
void schedulePlan(QualityInput& in, Day today)
{
    // Needs the input as gatherTasks left it, with the status date, actual starts and remaining
    // work in place.
    computeEngineSchedule(in.engine, today, in.s.schedule);
    in.status = in.schedule.statusDate;
    // A plan with tasks for which the engine returns none is unavailable, and the checks that need
    // slack or finish dates then give that reason. A plan without tasks counts as available, so
    // that it is reported as having no activities instead.
    in.scheduleAvailable = in.project.tasks.empty() || !in.schedule.tasks.empty();
}

// A flagged task, kept small until it is one of the items a check reports.
struct Flag {
    Flag(std::size_t r, char const* d, std::optional<double> v = std::nullopt, std::int64_t related = -1)
        : row(r), detail(d), value(v), relatedRow(related)
    {
    }
    std::size_t row;
    // Only the pointer is kept, so the text has to last until report() has used it; the checks
    // pass literals or the names of link types and constraints.
    char const* detail;
    std::optional<double> value;
    std::int64_t relatedRow;  // the predecessor of a flagged link
};

// The flagged tasks of a check: all are counted, the first 50 are kept. A
// ranked check keeps the 50 highest ranks, ties in plan order: a heap whose
// top is the flag that would drop out first (the lowest rank, the latest).
struct Flags {
    explicit Flags(bool rankedFlags = false) : ranked(rankedFlags) {}
    struct Kept {
        double rank;
        // Position among all flags added, used to settle ties in rank.
        std::int64_t order;
        Flag flag;
    };
    std::vector<Kept> kept;
    std::int64_t count = 0;
    bool ranked;

    // Used as the "less" of both the heap and the sort: x comes before y when it has the higher
    // rank, or the same rank and was added earlier. A standard heap keeps its last element in this
    // order at the front, which is the weakest flag kept; the sort puts the strongest first.
    static bool dropsFirst(Kept const& x, Kept const& y)
    {
        return x.rank != y.rank ? x.rank > y.rank : x.order < y.order;
    }

    void add(Flag f, double rank = 0)
    {
        std::int64_t const order = count++;
        if (!ranked) {
            if (kept.size() < kItemsKept) kept.push_back({rank, order, f});
            return;
        }
        if (kept.size() == kItemsKept) {
            // A tie is turned away too, because the newcomer is later in plan order. If the
            // weakest of 50 has rank 45, a new 45 is only counted while a 46 takes its place.
            if (!(rank > kept.front().rank)) return;
            // Moves the weakest flag to the back, where it can be removed; what is left is a heap
            // again.
            std::pop_heap(kept.begin(), kept.end(), dropsFirst);
            kept.pop_back();
        }
        kept.push_back({rank, order, f});
        std::push_heap(kept.begin(), kept.end(), dropsFirst);
    }
    // Highest rank first; ties stay in plan order.
    void sortByRank()
    {
        // Sorting ends the heap order and puts the strongest flag at the front, so add() must not
        // be called on a ranked list afterwards.
        std::sort(kept.begin(), kept.end(), dropsFirst);
    }
};

// Serves both check types. `op` tells how the threshold is meant ("max", "min" or "equals"); it is
// reported with the check, while the comparison itself is written out where the status is set.
template <class Check>
Check makeCheck(char const* key, char const* unit, char const* op, double threshold)
{
    Check c;
    c.key = key;
    c.unit = unit;
    c.threshold = {op, threshold};
    return c;
}

// The first reason that applies, if any, makes the check not assessed.
bool notAssessed(StructureCheck& c, std::initializer_list<std::pair<bool, char const*>> reasons)
{
    // The order of the list decides which reason is shown: a plan without leaves also has no open
    // ones, but reports "no_activities" because that comes first. Callers work out all conditions
    // beforehand, so each must be computable even when an earlier one applies.
    for (auto const& [applies, reason] : reasons) {
        if (!applies) continue;
        c.status = CheckStatus::NotAssessed;
        c.reason = reason;
        return true;
    }
    return false;
}


using LinkDetail = std::pair<char const*, std::optional<double>>;

// Checks as methods over one QualityInput. They are const, yet can still use the scratch buffers,
// because `in.s` is a reference to them.
struct Checker {
    QualityInput const& in;

    std::vector<std::uint32_t> const& activities() const { return in.s.activities; }
    std::vector<std::uint32_t> const& open() const { return in.s.open; }
    std::vector<std::uint32_t> const& openWork() const { return in.s.openWork; }
    std::vector<std::uint32_t> const& linksIntoOpen() const { return in.s.linksIntoOpen; }
    QualityRow const& row(std::size_t r) const { return in.rows[r]; }

    bool noActivities() const { return activities().empty(); }
    bool noIncomplete() const { return open().empty(); }
    bool noOpenWork() const { return openWork().empty(); }
    bool noLinksIntoOpen() const { return linksIntoOpen().empty(); }
    bool constraintsNotRead() const { return in.gaps.constraints; }
    bool baselineNotRead() const { return in.gaps.baseline; }
    bool scheduleUnavailable() const { return !in.scheduleAvailable; }

    // The engine's slack of a row's task, 0 when it has none.
    std::int64_t floatDays(QualityRow const& t) const
    {
        // A result of 0 is neither high nor negative, so a row without an engine result is never
        // flagged for its float but still counts in the denominator.
        if (t.engineTask < 0 || static_cast<std::size_t>(t.engineTask) >= in.schedule.tasks.size()) return 0;
        return in.schedule.tasks[static_cast<std::size_t>(t.engineTask)].slackDays;
    }

    void report(StructureCheck& c, Flags flags) const
    {
        if (flags.ranked) flags.sortByRank();
        // Takes the full count, not the number of items: with 120 flags it says 120 while 50 are
        // listed.
        c.flagged = flags.count;
        c.items.reserve(flags.kept.size());
        for (auto const& kept : flags.kept) {
            Flag const& f = kept.flag;
            ProjectTask const& t = in.task(f.row);
            std::optional<std::string> related;
            if (f.relatedRow >= 0) related = in.task(static_cast<std::size_t>(f.relatedRow)).name.str();
            c.items.push_back({t.uid.str(), t.name.str(), f.detail, f.value, std::move(related)});
        }
    }

    // Share of the population flagged; with a threshold of 0 nothing may be.
    void percentResult(StructureCheck& c, Flags flags, std::size_t denominator) const
    {
        // An empty population gives a share of 0 rather than a division by zero.
        double const share = denominator ? static_cast<double>(flags.count) / static_cast<double>(denominator) * 100 : 0;
        c.metric = roundTo(share, 1);
        // Decided on the unrounded share: 63 of 1250 are 5.04 percent, which shows as 5.0 but
        // fails a limit of 5.
        bool const pass = c.threshold.value == 0 ? flags.count == 0 : share <= c.threshold.value;
        c.status = pass ? CheckStatus::Pass : CheckStatus::Fail;
        c.denominator = static_cast<std::int64_t>(denominator);
        report(c, std::move(flags));
    }

    QualityCheck logic() const
    {
        auto c = makeCheck<QualityCheck>("logic", "percent", "max", 5);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {noIncomplete(), "no_incomplete"}})) return c;
        Flags f;
        // Each open task is flagged at most once, with the detail telling which side is missing.
        // One flagged of twenty is 5 percent and still passes.
        for (std::size_t r : open()) {
            QualityRow const& t = row(r);
            bool const before = t.has(QualityRow::Predecessor);
            bool const after = t.has(QualityRow::Successor);
            if (!before && !after) f.add({r, "no_links"});
            else if (!before) f.add({r, "no_predecessor"});
            else if (!after) f.add({r, "no_successor"});
        }
        percentResult(c, std::move(f), open().size());
        return c;
    }

    // Leads, lags and relationship types look at the links into open tasks.
    template <class Pick>
    QualityCheck linkCheck(char const* key, char const* op, double threshold, Pick pick) const
    {
        auto c = makeCheck<QualityCheck>(key, "percent", op, threshold);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {noLinksIntoOpen(), "no_relationships"}}))
            return c;
        Flags f;
        for (std::size_t i : linksIntoOpen()) {
            // `pick` returns a detail and value for a link to be flagged, or nothing. The flag
            // names the successor and carries the predecessor as related task, so a task with two
            // flagged links appears twice.
            QualityRelationship const& rel = in.relationships[i];
            if (auto detail = pick(rel)) f.add({rel.successor, detail->first, detail->second, rel.predecessor});
        }
        percentResult(c, std::move(f), linksIntoOpen().size());
        return c;
    }

    QualityCheck leads() const
    {
        // The sign is tested before rounding: a lead of 0.02 days is flagged even though its value
        // shows as 0. With the threshold of 0, one lead fails the check.
        return linkCheck("leads", "max", 0, [](QualityRelationship const& r) {
            return r.lagDays < 0 ? std::optional(LinkDetail("lag", roundTo(r.lagDays, 1))) : std::nullopt;
        });
    }

    QualityCheck lags() const
    {
        return linkCheck("lags", "max", 5, [](QualityRelationship const& r) {
            return r.lagDays > 0 ? std::optional(LinkDetail("lag", roundTo(r.lagDays, 1))) : std::nullopt;
        });
    }

    // Passes on the share of finish-to-start links; the other links are flagged.
    QualityCheck relationshipTypes() const
    {
        // linkCheck counts the links that are not finish-to-start, the opposite of what "min 90"
        // asks for. Its items and counts are kept, while its metric and status are replaced below.
        QualityCheck c = linkCheck("relationshipTypes", "min", 90, [](QualityRelationship const& r) {
            return r.type != LinkType::FS ? std::optional(LinkDetail(engineLinkTypeName(r.type), std::nullopt))
                                          : std::nullopt;
        });
        // Must come before the division: a check that was not assessed got no denominator from
        // linkCheck.
        if (c.status == CheckStatus::NotAssessed) return c;
        // With 3 other links among 40, the flagged share of 7.5 percent turns into 92.5 percent
        // finish-to-start, which passes.
        double const share =
            static_cast<double>(c.denominator - c.flagged) / static_cast<double>(c.denominator) * 100;
        c.metric = roundTo(share, 1);
        c.status = share >= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        return c;
    }

    QualityCheck hardConstraints() const
    {
        auto c = makeCheck<QualityCheck>("hardConstraints", "percent", "max", 5);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {constraintsNotRead(), "constraints_not_read"}}))
            return c;
        Flags f;
        for (std::size_t r : open()) {
            QualityRow const& t = row(r);
            Constraint const k = t.constraint;
            bool const hard = k == Constraint::MSO || k == Constraint::MFO || k == Constraint::SNLT || k == Constraint::FNLT;
            // The type alone is not enough: without a constraint date the task is not flagged.
            if (hard && t.has(QualityRow::ConstraintDate)) f.add({r, constraintCode(k)});
        }
        percentResult(c, std::move(f), open().size());
        return c;
    }

    // High and negative float rank the open tasks by the engine's slack.
    QualityCheck floatCheck(char const* key, double threshold, bool high) const
    {
        auto c = makeCheck<QualityCheck>(key, "percent", "max", threshold);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {constraintsNotRead(), "constraints_not_read"},
                            {scheduleUnavailable(), "schedule_unavailable"}}))
            return c;
        Flags ranked(true);
        for (std::size_t r : open()) {
            auto const days = static_cast<double>(floatDays(row(r)));
            // Rank is the distance in the bad direction, so that the worst come first: a float of
            // -12 gets rank 12 and precedes one of -3, which gets 3.
            if (high ? days > kHighFloatDays : days < 0) ranked.add({r, "float", days}, high ? days : -days);
        }
        percentResult(c, std::move(ranked), open().size());
        return c;
    }

    QualityCheck highDuration() const
    {
        auto c = makeCheck<QualityCheck>("highDuration", "percent", "max", 5);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {noOpenWork(), "no_incomplete"}})) return c;
        Flags ranked(true);
        for (std::size_t r : openWork()) {
            QualityRow const& t = row(r);
            char const* detail = "current";
            std::optional<std::int64_t> days;
            // A complete baseline span wins over the current duration. With only one baseline day
            // known, the engine's duration is used instead.
            if (t.baselineStart != kNoDay && t.baselineFinish != kNoDay) {
                detail = "baseline";
                days = inclusiveWorkingDays(t.baselineStart, t.baselineFinish, in.cal());
            } else if (t.engineTask >= 0) {
                days = knownDurationDays(in.engine.tasks[static_cast<std::size_t>(t.engineTask)], in.cal());
            }
            // A task for which neither source gives a duration is not flagged but remains in the
            // denominator.
            if (days && static_cast<double>(*days) > kHighDurationDays)
                ranked.add({r, detail, static_cast<double>(*days)}, static_cast<double>(*days));
        }
        percentResult(c, std::move(ranked), openWork().size());
        return c;
    }

    QualityCheck invalidDates() const
    {
        auto c = makeCheck<QualityCheck>("invalidDates", "percent", "max", 0);
        if (notAssessed(c, {{noActivities(), "no_activities"}})) return c;
        Day const status = in.status;
        Flags f;
        for (std::size_t r : activities()) {
            QualityRow const& t = row(r);
            // True also for a task with progress and no actual start of its own, provided it has a
            // planned start.
            bool const started = t.actualStart != kNoDay;
            char const* detail = nullptr;
            // The first rule that applies gives the single detail of a task. Done tasks may not
            // finish or start after the status date; unfinished ones may not have started after
            // it, be due before it, or still wait with a planned start before it. A date equal to
            // the status date is accepted throughout.
            if (t.done()) {
                if (t.completedAt != kNoDay && t.completedAt > status) detail = "actual_finish_after_status";
                else if (started && t.actualStart > status) detail = "actual_start_after_status";
            } else if (started && t.actualStart > status) {
                detail = "actual_start_after_status";
            } else if (t.due != kNoDay && t.due < status) {
                detail = "finish_before_status";
            } else if (!started && t.start != kNoDay && t.start < status) {
                detail = "start_before_status";
            }
            if (detail) f.add({r, detail});
        }
        percentResult(c, std::move(f), activities().size());
        return c;
    }

    QualityCheck resources() const
    {
        auto c = makeCheck<QualityCheck>("resources", "percent", "max", 0);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {noOpenWork(), "no_incomplete"}})) return c;
        Flags f;
        for (std::size_t r : openWork())
            if (!row(r).has(QualityRow::Assignee)) f.add({r, "no_assignee"});
        percentResult(c, std::move(f), openWork().size());
        return c;
    }

    // Activities whose baseline finish is on or before the status date.
    std::vector<std::uint32_t> const& dueActivities() const
    {
        // The result lives in the scratch and is computed once per report, then shared by
        // missedTasks and bei.
        std::vector<std::uint32_t>& due = in.s.due;
        due.clear();
        for (std::uint32_t r : activities())
            if (row(r).baselineFinish != kNoDay && row(r).baselineFinish <= in.status) due.push_back(r);
        return due;
    }

    bool baselineNotAssessed(StructureCheck& c, std::vector<std::uint32_t> const& due) const
    {
        // The last reason covers the others' leftovers: past this point `due` has at least one
        // entry, which bei needs as it divides by its size.
        return notAssessed(c, {{noActivities(), "no_activities"},
                               {baselineNotRead(), "baseline_not_read"},
                               {!in.anyBaseline, "no_baseline"},
                               {due.empty(), "nothing_due"}});
    }

    QualityCheck missedTasks(std::vector<std::uint32_t> const& due) const
    {
        auto c = makeCheck<QualityCheck>("missedTasks", "percent", "max", 5);
        if (baselineNotAssessed(c, due)) return c;
        Flags f;
        for (std::size_t r : due) {
            QualityRow const& t = row(r);
            Day const baseline = t.baselineFinish;
            // A done task without an actual finish is measured by its planned finish; if that is
            // missing as well, it is not flagged.
            Day const finish = t.finishDay();
            if (!t.done()) {
                // An unfinished task is already missed on its baseline finish day itself, with a
                // value of 0 days.
                f.add({r, "not_done", static_cast<double>(calendarDaysBetween(in.status, baseline))});
            } else if (finish != kNoDay && finish > baseline) {
                f.add({r, "finished_late", static_cast<double>(calendarDaysBetween(finish, baseline))});
            }
        }
        percentResult(c, std::move(f), due.size());
        return c;
    }

    // Delays the first open critical task by 600 working days: on an intact
    // critical path the finish moves by exactly that much.
    QualityCheck criticalPathTest(EngineInput& input) const
    {
        auto c = makeCheck<QualityCheck>("criticalPathTest", "days", "equals", static_cast<double>(kTestDelayDays));
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {constraintsNotRead(), "constraints_not_read"},
                            {scheduleUnavailable(), "schedule_unavailable"}}))
            return c;
        ScheduleResult const& first = in.schedule;
        std::int64_t pick = -1;
        for (std::size_t i = 0; i < input.tasks.size() && i < first.tasks.size(); ++i) {
            EngineTask const& t = input.tasks[i];
            // Done tasks and milestones are passed over, as is whatever the first schedule does
            // not call critical.
            if (t.status == TaskStatus::DONE || t.isMilestone || !first.tasks[i].isCritical) continue;
            if (pick < 0) {
                pick = static_cast<std::int64_t>(i);
                continue;
            }
            auto const p = static_cast<std::size_t>(pick);
            // Tasks not yet started come first, as false sorts before true, then those with the
            // earliest start. The uid settles ties as text, so "10" comes before "9"; the choice
            // then does not depend on row order.
            auto const key = [&](std::size_t k) {
                return std::tuple(input.tasks[k].actualStart.has_value(), first.tasks[k].earliestStart,
                                  input.ids[k].view());
            };
            if (key(i) < key(p)) pick = static_cast<std::int64_t>(i);
        }
        if (notAssessed(c, {{pick < 0, "no_critical_path"}})) return c;

        auto const at = static_cast<std::size_t>(pick);
        EngineTask& task = input.tasks[at];
        // The shared engine input is changed in place rather than copied as a whole; this copy of
        // one task is what restores it.
        EngineTask const saved = task;
        EngineCalendar const* cal = in.cal();
        auto const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));
        if (!task.actualStart) {
            // An unknown duration counts as one day. A task of 5 days with 480 minutes a day gets
            // 605 days, or 290400 minutes.
            std::int64_t const days = knownDurationDays(task, cal).value_or(1);
            task.originalDurationMinutes = static_cast<double>(days + kTestDelayDays) * minutesPerDay;
        } else {
            // For a started task the delay goes into the work left: its remaining minutes, else
            // its original duration, else 0. With 2 days left it becomes 602.
            double const left = task.remainingDurationMinutes   ? *task.remainingDurationMinutes
                                : task.originalDurationMinutes ? *task.originalDurationMinutes
                                                               : 0;
            task.remainingDurationMinutes =
                static_cast<double>(minutesToWorkingDays(left, cal) + kTestDelayDays) * minutesPerDay;
        }
        std::optional<Day> const savedStart = input.projectStart;
        // Pins the start the first run arrived at, so that both durations are counted from the
        // same day.
        if (!input.projectStart) input.projectStart = first.projectStart;
        ScheduleResult& delayed = in.s.delayed;
        computeEngineSchedule(input, first.statusDate, delayed);
        // The pinned start and the changed task are both undone right after the run, so later
        // readers of the input see the plan as it was.
        input.projectStart = savedStart;
        task = saved;

        // Both runs share start and status date, so the difference comes from the added work. Any
        // other value fails: a finish that moves by 540 days fails as surely as one that does not
        // move.
        std::int64_t const moved = delayed.durationDays - first.durationDays;
        bool const pass = moved == kTestDelayDays;
        c.status = pass ? CheckStatus::Pass : CheckStatus::Fail;
        c.metric = static_cast<double>(moved);
        c.flagged = pass ? 0 : 1;
        c.denominator = 1;
        // May be -1 when the engine task matched no row; the item then has an empty name.
        std::int64_t const row = in.s.engineRow[at];
        std::string const id = input.ids[at].str();
        // The tested task is listed even when the check passes, so that the report tells which one
        // was delayed.
        QualityItem item{id, row >= 0 ? in.task(static_cast<std::size_t>(row)).name.str() : std::string(),
                         "test_task", static_cast<double>(moved), std::nullopt};
        c.items.push_back(std::move(item));
        c.facts = CriticalPathTestFacts{id, kTestDelayDays, moved};
        return c;
    }

    QualityCheck cpli() const
    {
        auto c = makeCheck<QualityCheck>("cpli", "ratio", "min", 0.95);
        Day const finish = in.schedule.projectFinish;
        // The last reason keeps a finish before the status date out of the length below. The
        // target is tested here too, as it is read without a further check.
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {constraintsNotRead(), "constraints_not_read"},
                            {scheduleUnavailable(), "schedule_unavailable"},
                            {!in.projectEndDate, "no_target_finish"},
                            {finish < in.status, "finish_before_status"}}))
            return c;
        std::int64_t const length = inclusiveWorkingDays(in.status, finish, in.cal());
        std::int64_t const toTarget = workingDayOffset(finish, *in.projectEndDate, in.cal());
        // Remaining length plus the distance to the target, over the length: for 100 days, an
        // offset of -4 gives 0.96 and passes, -6 gives 0.94 and fails.
        double const ratio = static_cast<double>(length + toTarget) / static_cast<double>(length);
        c.metric = roundTo(ratio, 2);
        // Compares the unrounded ratio, so 0.949 fails although the metric shows 0.95.
        c.status = ratio >= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        c.facts = CpliFacts{length, toTarget, finish, *in.projectEndDate};
        return c;
    }

    QualityCheck bei(std::vector<std::uint32_t> const& due) const
    {
        auto c = makeCheck<QualityCheck>("bei", "ratio", "min", 0.95);
        if (baselineNotAssessed(c, due)) return c;
        std::int64_t completed = 0;
        // Counts every activity completed by the status date, due or not, so the ratio can exceed
        // 1: 12 completed against 10 due give 1.2. A done task without any finish day counts as
        // completed in time.
        for (std::size_t r : activities()) {
            QualityRow const& t = row(r);
            Day const finish = t.finishDay();
            if (t.done() && (finish == kNoDay || finish <= in.status)) ++completed;
        }
        double const ratio = static_cast<double>(completed) / static_cast<double>(due.size());
        c.metric = roundTo(ratio, 2);
        c.status = ratio >= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        c.denominator = static_cast<std::int64_t>(due.size());
        c.facts = BeiFacts{completed, static_cast<std::int64_t>(due.size())};
        return c;
    }

    StructureCheck danglingMilestones() const
    {
        auto c = makeCheck<StructureCheck>("danglingMilestones", "percent", "max", kDanglingMilestoneLimit);
        std::size_t milestones = 0;
        // Counted before the reasons are tested, as one of them needs the number. Only open
        // milestones count, and the total is also the denominator.
        for (std::size_t r : open()) milestones += row(r).milestone();
        if (notAssessed(c, {{noActivities(), "no_activities"}, {milestones == 0, "no_milestones"}})) return c;
        auto dateOf = [&](std::size_t r) { return row(r).start != kNoDay ? row(r).start : row(r).due; };
        // Taken over all activities, done ones included, to find the day the plan begins.
        Day earliest = kNoDay;
        for (std::size_t r : activities())
            if (Day const d = dateOf(r); d != kNoDay && (earliest == kNoDay || d < earliest)) earliest = d;
        Flags f;
        for (std::size_t r : open()) {
            if (!row(r).milestone() || row(r).has(QualityRow::Predecessor)) continue;
            Day const d = dateOf(r);
            // A milestone on the plan's earliest day may stand without a predecessor, since
            // nothing comes before it. One without any date is flagged.
            if (d == kNoDay || earliest == kNoDay || d > earliest) f.add({r, "milestone_no_predecessor"});
        }
        percentResult(c, std::move(f), milestones);
        return c;
    }

    StructureCheck predecessorOverload() const
    {
        auto c = makeCheck<StructureCheck>("predecessorOverload", "percent", "max", kOverloadLimit);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {noIncomplete(), "no_incomplete"},
                            {noLinksIntoOpen(), "no_relationships"}}))
            return c;
        // Distinct predecessors per open task: the links into a task sit
        // together in the relationship list, in row order.
        Flags ranked(true);
        std::vector<std::int64_t>& distinct = in.s.distinct;
        auto const& into = linksIntoOpen();
        // Has no step of its own: the inner loop moves `at` past all links of one successor, so
        // each round handles one task.
        for (std::size_t at = 0; at < into.size();) {
            std::uint32_t const r = in.relationships[into[at]].successor;
            distinct.clear();
            for (; at < into.size() && in.relationships[into[at]].successor == r; ++at) {
                // Unknown predecessors get a negative number made from the link's index, for
                // instance -8 for index 7. It cannot equal a row or another link's number.
                QualityRelationship const& rel = in.relationships[into[at]];
                // A link to a task the plan lacks counts on its own.
                distinct.push_back(rel.predecessor >= 0 ? rel.predecessor : -1 - static_cast<std::int64_t>(into[at]));
            }
            // unique() only drops neighbours, hence the sort. Rows 4, 9 and 4 become 4 and 9, so
            // two links to the same task count as one predecessor.
            std::sort(distinct.begin(), distinct.end());
            auto const count = static_cast<std::size_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
            auto const n = static_cast<double>(count);
            if (count > kPredecessorOverload) ranked.add({r, "predecessors", n}, n);
        }
        percentResult(c, std::move(ranked), open().size());
        return c;
    }

    StructureCheck milestoneShare() const
    {
        auto c = makeCheck<StructureCheck>("milestoneShare", "percent", "max", kMilestoneShareLimit);
        if (notAssessed(c, {{noActivities(), "no_activities"},
                            {activities().size() < kMilestoneShareFrom, "too_few_activities"}}))
            return c;
        std::int64_t milestones = 0;
        for (std::size_t r : activities()) milestones += row(r).milestone();
        double const share = static_cast<double>(milestones) / static_cast<double>(activities().size()) * 100;
        c.metric = roundTo(share, 1);
        c.status = share <= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        // Holds all milestones, also when the check passes, and no items are listed. Of 20
        // activities, 3 milestones are 15 percent and pass, while 4 are 20 percent and fail.
        c.flagged = milestones;
        c.denominator = static_cast<std::int64_t>(activities().size());
        return c;
    }

    StructureCheck outlineDepth() const
    {
        auto c = makeCheck<StructureCheck>("outlineDepth", "levels", "max", kOutlineDepthLimit);
        if (notAssessed(c, {{noActivities(), "no_activities"}})) return c;
        std::vector<int>& depth = in.s.depth;
        // Top-level rows have depth 1. A parent stands above its children in the outline, so its
        // depth is final when a child adds one to it.
        depth.assign(in.rows.size(), 1);
        for (std::size_t r = 0; r < depth.size(); ++r)
            if (in.outline.parent[r] >= 0) depth[r] = depth[static_cast<std::size_t>(in.outline.parent[r])] + 1;
        Flags ranked(true);
        int deepest = 0;
        for (std::size_t r : activities()) {
            // Only leaves are measured; a summary's depth matters through the leaves below it. The
            // metric is this deepest level, not a share.
            deepest = std::max(deepest, depth[r]);
            if (depth[r] > kOutlineDepthLimit) ranked.add({r, "outline_level", static_cast<double>(depth[r])}, depth[r]);
        }
        report(c, std::move(ranked));
        c.denominator = static_cast<std::int64_t>(activities().size());
        c.metric = deepest;
        c.status = deepest <= kOutlineDepthLimit ? CheckStatus::Pass : CheckStatus::Fail;
        return c;
    }
};

QualityVerdict verdictOf(QualityReport const& report, QualityInput const& in)
{
    QualityVerdict v;
    if (in.s.activities.empty()) {
        v.code = "no_activities";
        return v;
    }
    // Keys of failed checks in report order, the numbered ones first. Checks not assessed are not
    // failures and do not affect the verdict.
    std::vector<std::string> failed;
    for (auto const& c : report.checks)
        if (c.status == CheckStatus::Fail) failed.push_back(c.key);
    for (auto const& c : report.structure)
        if (c.status == CheckStatus::Fail) failed.push_back(c.key);
    v.failed = static_cast<int>(failed.size());
    // Returns the failed ones among `keys`, in the order given there, so that order is also the
    // order of the drivers.
    auto pick = [&](std::initializer_list<char const*> keys) {
        std::vector<std::string> hit;
        for (char const* k : keys)
            if (std::find(failed.begin(), failed.end(), k) != failed.end()) hit.push_back(k);
        return hit;
    };
    // The branches go from the gravest to the mildest and the first that fits wins. A plan failing
    // both "logic" and "cpli" gets "will_not_warn" with only "logic" as driver. With no link into
    // two or more open tasks no drivers are named, though the failed count is still filled in.
    if (in.s.open.size() >= 2 && in.s.linksIntoOpen.empty()) {
        v.code = "not_linked";
    } else if (auto d = pick({"logic", "criticalPathTest", "danglingMilestones"}); !d.empty()) {
        v.code = "will_not_warn";
        v.drivers = std::move(d);
    } else if (auto b = pick({"negativeFloat", "cpli", "missedTasks", "bei"}); !b.empty()) {
        v.code = "behind";
        v.drivers = std::move(b);
    } else if (!failed.empty()) {
        v.code = "needs_attention";
        v.drivers = std::move(failed);
    } else {
        v.code = "sound";
    }
    return v;
}

}  // namespace

char const* checkStatusName(CheckStatus s)
{
    // Not assessed leaves the switch and shares the final return, which also answers for a value
    // outside the enum.
    switch (s) {
    case CheckStatus::Pass: return "pass";
    case CheckStatus::Fail: return "fail";
    case CheckStatus::NotAssessed: break;
    }
    return "not_assessed";
}

QualityReport checkScheduleQuality(Project const& project, QualityGaps gaps, Day today)
{
    Scratch& s = scratch();
    QualityInput in(project, gaps, s);
    // Uses the calendar the input already holds, so the engine and the checks count working days
    // alike.
    in.engine = buildEngineInput(project, in.calendar);
    gatherTasks(in, today);
    schedulePlan(in, today);

    Checker const check{in};
    // Stays valid through the checks below, as none of them calls dueActivities again.
    std::vector<std::uint32_t> const& due = check.dueActivities();
    QualityReport report;
    report.checks.reserve(14);
    report.checks.push_back(check.logic());
    report.checks.push_back(check.leads());
    report.checks.push_back(check.lags());
    report.checks.push_back(check.relationshipTypes());
    report.checks.push_back(check.hardConstraints());
    report.checks.push_back(check.floatCheck("highFloat", 5, true));
    report.checks.push_back(check.floatCheck("negativeFloat", 0, false));
    report.checks.push_back(check.highDuration());
    report.checks.push_back(check.invalidDates());
    report.checks.push_back(check.resources());
    report.checks.push_back(check.missedTasks(due));
    // The engine input is passed separately because `check` sees it as const, while this check has
    // to change it for its second run.
    report.checks.push_back(check.criticalPathTest(in.engine));
    report.checks.push_back(check.cpli());
    report.checks.push_back(check.bei(due));
    // Numbers follow the order of the calls above, so moving one renumbers the checks after it.
    for (std::size_t i = 0; i < report.checks.size(); ++i) report.checks[i].number = static_cast<int>(i + 1);

    report.structure = {check.danglingMilestones(), check.predecessorOverload(), check.milestoneShare(),
                        check.outlineDepth()};

    report.statusDate = in.status;
    // False tells the reader that the status date came from `today` and not from the plan.
    report.statusDateSet = project.statusDate.day().has_value();
    if (in.scheduleAvailable && !in.schedule.tasks.empty()) report.projectFinish = in.schedule.projectFinish;
    report.calendarUsed = in.schedule.calendarUsed;
    report.activityCount = static_cast<std::int64_t>(s.activities.size());
    report.incompleteCount = static_cast<std::int64_t>(s.open.size());
    report.relationshipCount = static_cast<std::int64_t>(in.relationships.size());
    // Tallies the numbered checks only, while the verdict's failed count includes the structure
    // checks: two failures here and one there give 2 in the summary and 3 in the verdict.
    for (auto const& c : report.checks) {
        if (c.status == CheckStatus::Pass) ++report.summary.passed;
        else if (c.status == CheckStatus::Fail) ++report.summary.failed;
        else ++report.summary.notAssessed;
    }
    // Comes last because it reads the finished lists of both kinds of checks.
    report.verdict = verdictOf(report, in);
    return report;
}

bool isWorkspacePlan(PlanSource const& source)
{
    return source.filePath.starts_with(kWorkspaceProjectPrefix);
}

SourceFields fieldsSourceCarried(PlanSource const& source, Project const& project)
{
    // Tested before `local`, so a workspace plan carries none of these fields even if it is also
    // marked local.
    if (isWorkspacePlan(source)) return {};
    if (source.local)
        return {SourceField::Constraints, SourceField::Deadlines,  SourceField::Baselines,
                SourceField::ActualStarts, SourceField::StatusDate, SourceField::ActivityIds};
    // Any other source goes by what the plan recorded while it was read; without such a record
    // nothing counts as carried.
    return project.readFields.value_or(SourceFields{});
}

QualityGaps qualityGaps(PlanSource const& source, Project const& project)
{
    SourceFields const carried = fieldsSourceCarried(source, project);
    // Constraints and deadlines share one gap: missing either sets it, and hardConstraints, both
    // float checks, criticalPathTest and cpli are then not assessed. The baseline gap does the
    // same for missedTasks and bei.
    return {!carried.has(SourceField::Constraints) || !carried.has(SourceField::Deadlines),
            !carried.has(SourceField::Baselines)};
}

std::vector<SourceField> sourceFieldsRead(PlanSource const& source, Project const& project)
{
    return fieldsSourceCarried(source, project).list();
}

}  // namespace vx
