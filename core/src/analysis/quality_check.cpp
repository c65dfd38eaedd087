/*
 * Measures how well a plan's schedule is built and how it stands against its baseline, and sums
 * that up in one report with a verdict. The engine's input is built first; one pass over the
 * records then gathers facts and links by row and writes actual starts and remaining work into
 * that input, so the schedule has to be computed after it. A single scan of rows and links
 * collects flags with the help of the schedule's slack, and the check methods turn these flags
 * into metrics, statuses and listed items. They move their flags out of the scan, so each is meant
 * to run once. The tables live in per-thread memory that the next call overwrites. What the plan's
 * source did not carry makes the checks that depend on it come out as not assessed instead of
 * passed.
 */
#include "analysis/quality_check.h"

#include "analysis/analysis_outline.h"
#include "analysis/date_drivers.h"
#include "schedule/engine.h"
#include "schedule/reschedule.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace vx {
namespace {

constexpr std::string_view kWorkspaceProjectPrefix = "vendrix-workspace://project/";

// Slack and durations have to exceed their limits to be flagged: 44 days pass, 45 do not.
constexpr double kHighFloatDays = 44;
constexpr double kHighDurationDays = 44;
constexpr std::int64_t kTestDelayDays = 600;
// Caps the items a check lists, not its count: 70 flagged tasks give a count of 70 and 50 items.
constexpr std::size_t kItemsKept = 50;
// Counts distinct predecessors, and five are still accepted; the sixth gets a task flagged.
constexpr std::size_t kPredecessorOverload = 5;
// A limit of 0 makes percentResult go by the count, so a single flagged milestone fails the check.
constexpr double kDanglingMilestoneLimit = 0;
constexpr double kOverloadLimit = 5;
constexpr double kMilestoneShareLimit = 15;
constexpr int kOutlineDepthLimit = 5;
// With fewer activities the share is not assessed: among 19, three milestones would already make
// 15.8 percent and break the limit of 15.
constexpr std::size_t kMilestoneShareFrom = 20;

// Tells 1 from everything else: any other `decimals` rounds to two places, so 0 would not give
// whole numbers. 33.333 becomes 33.3 with 1 and 33.33 with 2.
double roundTo(double x, int decimals)
{
    double const scale = decimals == 1 ? 10 : 100;
    return roundHalf(x * scale) / scale;
}

// Sorts before every real day, so a comparison has to test for it first; otherwise a missing due
// date would count as one before the status date.
constexpr Day kNoDay = std::numeric_limits<Day>::min();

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
    // Worked out from the percentage complete in gatherTasks.
    TaskStatus status = TaskStatus::TODO;
    Constraint constraint = Constraint::ASAP;
    std::uint8_t flags = 0;
    enum : std::uint8_t {
        Milestone = 1,
        Assignee = 2,
        Predecessor = 4,  // some relationship names it as successor
        ConstraintDate = 8,
    };

    bool has(std::uint8_t flag) const { return (flags & flag) != 0; }
    // Says nothing about dates: a done task may lack an actual finish, and completedAt is then
    // kNoDay.
    bool done() const { return status == TaskStatus::DONE; }
    bool milestone() const { return has(Milestone); }
    // The completion day, else the planned finish.
    Day finishDay() const { return completedAt != kNoDay ? completedAt : due; }
};

// One entry per predecessor link, links of summaries included, appended in row order. The entries
// of one successor therefore lie side by side, and the scan's grouping by successor depends on
// that.
struct QualityRelationship {
    std::int64_t predecessor = -1;  // row, -1 when the plan has no such task
    std::uint32_t successor = 0;
    LinkType type = LinkType::FS;
    double lagDays = 0;  // unrounded working days
};

// The working memory of the check, kept between calls: for a plan of 100k
// tasks it is megabytes, and fresh pages would cost more than the work done
// in them.
struct Scratch {
    // Borrowed from the project of the current call. They may dangle once it has returned, so a
    // new call has to gather them again before reading any.
    std::vector<ProjectTask const*> records;
    AnalysisOutline outline;
    // The large tables on the blocks results use (huge pages where the
    // system has them).
    ReusableVector<QualityRow> rows;
    std::vector<int> depth;  // by row: 1 plus its ancestors
    ReusableVector<QualityRelationship> relationships;
    std::vector<std::uint32_t> unresolved;  // relationships still to look up
    // Runs parallel to `unresolved`: entry i of both belongs to the same relationship.
    std::vector<std::string_view> unresolvedUids;  // the uid each of them names
    // By row: some relationship names it as predecessor. Apart from the rows'
    // facts because it is set at random (a link's predecessor lies anywhere):
    // a byte a row stays in cache where the rows' table would not.
    std::vector<char> successor;
    std::vector<std::size_t> hashes;
    // The opposite direction of QualityRow::engineTask; -1 when no row was found for the task.
    std::vector<std::int64_t> engineRow;  // plan row of each engine task
    // Rows of open milestones without a predecessor, held back until the plan's earliest date is
    // known.
    std::vector<std::uint32_t> danglingCandidates;
    // The predecessors of one successor at a time, refilled for each group of links.
    std::vector<std::int64_t> distinct;
    EngineInput engine;
    ScheduleResult schedule;
    // Kept apart from `schedule`, because the critical path test compares the two results and
    // later checks still read the first.
    ScheduleResult delayed;
};

Scratch& scratch()
{
    // Threads can check plans side by side without a lock. On one thread all calls share these
    // tables, so a check must not start another one before it has finished.
    thread_local Scratch s;
    return s;
}

// Everything the checks look at, gathered once.
struct QualityInput {
    Project const& project;
    CalendarRef calendar;
    Scratch& s;
    AnalysisOutline const& outline;
    ReusableVector<QualityRow> const& rows;
    ReusableVector<QualityRelationship> const& relationships;
    // Writable because gatherTasks adjusts its tasks and criticalPathTest changes one of them for
    // the length of a second run.
    EngineInput& engine;
    // A read-only view of the scratch's result; schedulePlan fills it through `s`.
    ScheduleResult const& schedule;
    bool anyBaseline = false;
    std::optional<Day> projectEndDate;  // latest baseline finish: the target finish
    QualityGaps gaps;
    Day status = 0;
    bool scheduleAvailable = true;

    // Merely binds to the scratch. Its tables hold whatever the previous call left until
    // buildEngineInput, gatherTasks and schedulePlan have run, in that order.
    QualityInput(Project const& p, QualityGaps g, Scratch& scratch)
        : project(p)
        , calendar(engineCalendar(p))
        , s(scratch)
        , outline(scratch.outline)
        , rows(scratch.rows)
        , relationships(scratch.relationships)
        , engine(scratch.engine)
        , schedule(scratch.schedule)
        , gaps(g)
    {
    }

    EngineCalendar const* cal() const { return calendar.get(); }
    ProjectTask const& task(std::size_t row) const { return *s.records[row]; }
};

// One pass over the records gathers each row's facts, the outline, the links
// and the engine's adjustments (actual starts, remaining work) of the leaves,
// each record read once while it is in cache. A leaf's links to other leaves
// take their predecessor from the engine's links, which hold it already; the
// others, and the assignments' tasks, are looked up by uid afterwards, each
// slot fetched ahead.
void gatherTasks(QualityInput& in, Day today)
{
    Project const& p = in.project;
    Scratch& s = in.s;
    TaskList const& tasks = p.tasks;
    std::size_t const n = tasks.size();
    EngineInput& engine = in.engine;
    std::size_t const leaves = engine.tasks.size();
    std::optional<Day> const statusDate = p.statusDate.day();
    // A plan without a status date is judged as of today.
    engine.statusDate = statusDate ? *statusDate : today;

    // Two lengths of a day are at work: the plan's turns a lag given in days into minutes, the
    // calendar's turns minutes into working days. With 480 and 420 minutes, a lag of one day comes
    // out as 480 / 420 = 1.14 working days.
    double const minutesPerDay = minutesPerDayOf(p);
    double const minutesPerWorkDay = static_cast<double>(minutesPerWorkingDay(in.cal()));
    std::shared_ptr<TextIndex const> const uids = tasks.uidIndex();
    // With a uid on one row at most, the leaf the engine linked is the row the uid names.
    bool const fromEngine = !uids->hasRepeats();

    AnalysisOutline& outline = s.outline;
    outline.start(n);
    s.rows.resize(n);
    s.depth.resize(n);
    s.relationships.clear();
    s.unresolved.clear();
    s.unresolvedUids.clear();
    s.successor.assign(n, 0);
    s.engineRow.assign(leaves, -1);
    // The engine task the next leaf should match, which is also the number of leaves matched so
    // far.
    std::size_t next = 0;
    std::uint32_t cursor = 0;  // the engine's links of the leaves so far

    // The engine's tasks are the leaves in row order. Each engine task that
    // carries an actual start takes the plan's own, and remaining work from
    // its progress.
    auto adjust = [&](std::size_t i, ProjectTask const& t) {
        EngineTask& e = engine.tasks[i];
        if (!e.actualStart) return;
        // Without a date of its own the task keeps the actual start the engine's input gave it.
        if (auto const own = t.actualStart.day()) e.actualStart = own;
        // Clamped so that the remaining work can neither turn negative nor exceed the original. A
        // duration of 4800 minutes at 25 percent leaves 3600. At 0 percent the remaining work
        // stays as the input had it.
        double const percent = std::clamp(t.percentComplete, 0.0, 100.0);
        if (percent > 0 && e.originalDurationMinutes)
            e.remainingDurationMinutes = roundHalf(*e.originalDurationMinutes * (100 - percent) / 100);
    };
    // A row's links are the relationships from `first` on; a leaf's are
    // matched to the engine's links, the rest wait for the look-up. The
    // row's record, read just before, gives their uids again.
    auto takeRow = [&](std::size_t row, std::size_t first) {
        std::size_t const last = s.relationships.size();
        List<PredecessorLink> const& own = s.records[row]->predecessorLinks;
        bool leaf = false;
        // The engine's tasks are read in order, one at each leaf: the one a
        // few leaves on is fetched meanwhile.
        if (next + 8 < leaves) {
            auto const* ahead = reinterpret_cast<char const*>(&engine.tasks[next + 8]);
            __builtin_prefetch(ahead);
            // A task may reach into another cache line, so the line of its last byte is fetched as
            // well.
            __builtin_prefetch(ahead + sizeof(EngineTask) - 1);
        }
        // The uid guards the pairing. On a mismatch `next` stays where it is, so an engine task is
        // never tied to the wrong row; those left over at the end are looked up by uid.
        if (outline.leaf[row] && next < leaves && s.records[row]->uid == engine.ids[next]) {
            leaf = true;
            s.engineRow[next] = static_cast<std::int64_t>(row);
            s.rows[row].engineTask = static_cast<std::int32_t>(next);
            adjust(next, *s.records[row]);
        }
        // Relies on the engine's links being ordered by their `to`. Moving the cursor past those
        // of this leaf leaves its links in [linkFirst, cursor), and the whole pass walks the link
        // table once.
        std::uint32_t linkFirst = cursor;
        if (leaf)
            while (cursor < engine.links.size() && engine.links[cursor].to == next) ++cursor;
        for (std::size_t j = first; j < last; ++j) {
            // The relationships were appended in the order of the record's links, so `j - first`
            // is the index of the link in its record.
            std::string_view const uid = own[j - first].predecessorUid.view();
            std::int64_t found = -1;
            if (leaf && fromEngine) {
                for (std::uint32_t k = linkFirst; k < cursor; ++k) {
                    std::uint32_t const from = engine.links[k].from;
                    // engineRow is filled in up to the current leaf only. A predecessor further
                    // down the plan has no row yet and goes to the look-up by uid.
                    if (from < next && engine.ids[from].view() == uid) {
                        found = s.engineRow[from];
                        break;
                    }
                }
            }
            // Catches all links of summaries and of unmatched leaves too, as well as every link of
            // a plan in which uids repeat.
            if (found < 0) {
                s.unresolved.push_back(static_cast<std::uint32_t>(j));
                s.unresolvedUids.push_back(uid);
                continue;
            }
            s.relationships[j].predecessor = found;
            s.successor[static_cast<std::size_t>(found)] = 1;
        }
        if (leaf) ++next;
    };

    std::optional<Day> end;
    bool anyBaseline = false;
    std::size_t previousLinks = 0;  // where the links of the previous row begin
    // The first five lines of each record, and its links.
    walkRecords(tasks, s.records, {0, 64, 128, 192, 256}, true, [&](std::size_t r, ProjectTask const& t) {
        outline.add(t.outlineLevel);
        // A row is taken one step late: its relationships are then complete, and the level of the
        // row after it has been added to the outline, which decides whether it is a leaf.
        if (r > 0) takeRow(r - 1, previousLinks);
        previousLinks = s.relationships.size();
        std::int32_t const parent = outline.parent[r];
        // A parent comes before its children, so its depth is already set. A top-level row gets 1,
        // its child 2.
        s.depth[r] = parent < 0 ? 1 : s.depth[static_cast<std::size_t>(parent)] + 1;
        QualityRow& q = s.rows[r];
        // The table is reused between calls and flags are only ever added below, so the last
        // call's values have to go first.
        q = QualityRow {};
        q.status = statusFromPercent(t.percentComplete);
        auto const start = t.start.day();
        q.start = start ? *start : kNoDay;
        if (auto const due = t.finish.day()) q.due = *due;
        if (auto const actual = t.actualStart.day())
            q.actualStart = *actual;
        else if (std::clamp(t.percentComplete, 0.0, 100.0) > 0)
            q.actualStart = q.start;
        if (q.done())
            if (auto const finish = t.actualFinish.day()) q.completedAt = *finish;
        if (t.isMilestone) q.flags |= QualityRow::Milestone;
        // Asks whether a baseline date is present, not whether it yields a day, and looks at
        // summaries as well as leaves.
        anyBaseline = anyBaseline || !t.baselineStart.empty() || !t.baselineFinish.empty();
        if (auto const b = t.baselineStart.day()) q.baselineStart = *b;
        if (auto const b = t.baselineFinish.day()) {
            q.baselineFinish = *b;
            // Taken over all rows, so a summary's baseline finish can set the target finish too.
            if (!end || *b > *end) end = b;
        }
        q.constraint = t.constraintType;
        if (!t.constraintDate.empty()) q.flags |= QualityRow::ConstraintDate;
        for (auto const& link : t.predecessorLinks) {
            // A lag in minutes wins over one in days. With a calendar day of 480 minutes, a lag of
            // 720 minutes gives 1.5 working days; the fraction is kept, and rounding waits until
            // the value is reported.
            double const minutes =
                link.lagMinutes ? static_cast<double>(*link.lagMinutes) : roundHalf(link.lagDays * minutesPerDay);
            // Starts without a predecessor; takeRow or the look-up by uid fills it in.
            s.relationships.push_back({-1, static_cast<std::uint32_t>(r), link.type, minutes / minutesPerWorkDay});
            // Set before the named task has been found, so a link to a task the plan lacks still
            // counts as having a predecessor in the logic check.
            q.flags |= QualityRow::Predecessor;
        }
    });
    outline.finish();
    // No further row follows to trigger this one, so the last row is taken here, after finish()
    // has completed the outline.
    if (n > 0) takeRow(n - 1, previousLinks);
    // Looked up by uid should the engine's tasks and the leaves ever disagree.
    for (std::size_t i = next; i < leaves; ++i) {
        // The same adjustment as in the pass, for engine tasks that found no leaf there. A uid the
        // plan does not know leaves engineRow at -1, and the task stays as the engine's input had
        // it.
        std::int64_t const row = uids->find(engine.ids[i]);
        s.engineRow[i] = row;
        if (row < 0) continue;
        adjust(i, *s.records[static_cast<std::size_t>(row)]);
        QualityRow& q = s.rows[static_cast<std::size_t>(row)];
        if (q.engineTask < 0) q.engineTask = static_cast<std::int32_t>(i);  // a repeated uid: the first one counts
    }
    in.anyBaseline = anyBaseline;
    in.projectEndDate = end;

    findEach(
        *uids, s.unresolved.size(), s.hashes, [&](std::size_t i) { return s.unresolvedUids[i]; },
        [&](std::size_t i, std::int64_t row) {
            // `unresolved` leads from the look-up's index back to the relationship. An unknown uid
            // gives a negative row: the link stays in the table without a predecessor and is still
            // counted.
            s.relationships[s.unresolved[i]].predecessor = row;
            if (row >= 0) s.successor[static_cast<std::size_t>(row)] = 1;
        });
    forEachAssignment(
        p, *uids, s.hashes, [&](std::size_t row, std::size_t) { s.rows[row].flags |= QualityRow::Assignee; });
}

// The engine's schedule of the adjusted input, counted from the status date.
void schedulePlan(QualityInput& in, Day today)
{
    computeEngineSchedule(in.engine, today, in.s.schedule);
    // Taken from the result, not from `today`, so the checks compare dates with the same day the
    // engine counted from.
    in.status = in.schedule.statusDate;
    // A plan without tasks rightly has an empty schedule. Only a plan with tasks for which the
    // engine returned none counts as having no schedule.
    in.scheduleAvailable = in.project.tasks.empty() || !in.schedule.tasks.empty();
}

// A flagged task, kept small until it is one of the items a check reports.
struct Flag {
    Flag(std::size_t r, char const* d, std::optional<double> v = std::nullopt, std::int64_t related = -1)
        : row(r)
        , detail(d)
        , value(v)
        , relatedRow(related)
    {
    }
    std::size_t row;
    // Just a pointer until report() uses it, so it has to name a string that lives at least that
    // long, such as a literal.
    char const* detail;
    std::optional<double> value;
    std::int64_t relatedRow;  // the predecessor of a flagged link
};

// The flagged tasks of a check: all are counted, the first 50 are kept. A
// ranked check keeps the 50 highest ranks, ties in plan order: a heap whose
// top is the flag that would drop out first (the lowest rank, the latest).
struct Flags {
    explicit Flags(bool rankedFlags = false)
        : ranked(rankedFlags)
    {
    }
    struct Kept {
        double rank;
        // The flag's number in its check. The scan adds flags in plan order, so a lower number
        // lies earlier in the plan.
        std::int64_t order;
        Flag flag;
    };
    std::vector<Kept> kept;
    std::int64_t count = 0;
    bool ranked;

    // Serves as the heap's less-than and as the sort order. The heap keeps its greatest element on
    // top, which here is the lowest rank and, among equals, the latest. Sorted with it, ranks 50,
    // 60, 60 come out as 60, 60, 50 with the earlier 60 first.
    static bool dropsFirst(Kept const& x, Kept const& y)
    {
        return x.rank != y.rank ? x.rank > y.rank : x.order < y.order;
    }

    void add(Flag f, double rank = 0)
    {
        // Counted before anything can be turned away, so `count` covers the flags that are not
        // kept as well.
        std::int64_t const order = count++;
        if (!ranked) {
            if (kept.size() < kItemsKept) kept.push_back({rank, order, f});
            return;
        }
        if (kept.size() == kItemsKept) {
            // A tie with the lowest kept rank loses, because the newcomer lies later in the plan
            // and would be the first to drop out anyway. With 50 kept and a lowest rank of 46,
            // another 46 is turned away and a 47 takes its place.
            if (!(rank > kept.front().rank)) return;
            std::pop_heap(kept.begin(), kept.end(), dropsFirst);
            kept.pop_back();
        }
        kept.push_back({rank, order, f});
        std::push_heap(kept.begin(), kept.end(), dropsFirst);
    }
    // Highest rank first; ties stay in plan order.
    void sortByRank() { std::sort(kept.begin(), kept.end(), dropsFirst); }
};

// Serves both kinds of check. `op` is only carried into the report; the comparison itself lies
// with the method that sets the status, and the two have to agree.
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
    // The order of the list decides which reason is reported, so the most basic comes first: an
    // empty plan says it has no activities, not that nothing is incomplete. The caller evaluates
    // all conditions before the call, so none of them may depend on an earlier one being false.
    for (auto const& [applies, reason] : reasons) {
        if (!applies) continue;
        c.status = CheckStatus::NotAssessed;
        c.reason = reason;
        return true;
    }
    return false;
}

using LinkDetail = std::pair<char const*, std::optional<double>>;

// What every check flags, found in one pass over the leaves and one over the
// links: each row is read once for all of them, not once per check.
struct Scan {
    // Leaves only, done or not; summaries are not activities.
    std::size_t activities = 0;
    // Activities not done. They split into openWork and openMilestones, which serve as
    // denominators of their own.
    std::size_t open = 0;
    std::size_t openWork = 0;
    std::size_t openMilestones = 0;
    std::size_t milestones = 0;  // among all activities
    // Links whose successor is an open activity, whether or not the plan has their predecessor.
    std::size_t linksIntoOpen = 0;
    std::size_t due = 0;  // due by the baseline at the status date
    std::int64_t completed = 0;  // done by the status date, for BEI
    int deepest = 0;
    Flags logic;
    Flags leads;
    Flags lags;
    Flags types;
    Flags hard;
    // The ranked lists keep the worst cases rather than the first in the plan. Negative float is
    // ranked by the slack with its sign turned, so the most negative comes first.
    Flags highFloat {true};
    Flags negativeFloat {true};
    Flags duration {true};
    Flags invalid;
    Flags resources;
    Flags missed;
    Flags dangling;
    Flags overload {true};
    Flags depth {true};
};

// The constructor runs the whole scan, so the input has to be gathered and scheduled before a
// Checker is made, and it has to outlive the Checker.
struct Checker {
    QualityInput const& in;
    Scan scan;

    explicit Checker(QualityInput const& input)
        : in(input)
    {
        run();
    }

    QualityRow const& row(std::size_t r) const { return in.rows[r]; }

    bool noActivities() const { return scan.activities == 0; }
    bool noIncomplete() const { return scan.open == 0; }
    bool noOpenWork() const { return scan.openWork == 0; }
    bool noLinksIntoOpen() const { return scan.linksIntoOpen == 0; }
    bool constraintsNotRead() const { return in.gaps.constraints; }
    bool baselineNotRead() const { return in.gaps.baseline; }
    bool scheduleUnavailable() const { return !in.scheduleAvailable; }

    // The engine's slack of a row's task, 0 when it has none.
    std::int64_t floatDays(QualityRow const& t) const
    {
        // Covers rows without an engine task as well as an empty schedule. A slack of 0 falls into
        // neither float check, and floatCheck reports the missing schedule itself.
        if (t.engineTask < 0 || static_cast<std::size_t>(t.engineTask) >= in.schedule.tasks.size()) return 0;
        return in.schedule.tasks[static_cast<std::size_t>(t.engineTask)].slackDays;
    }

    // Three loops: the first judges each leaf by its own row, the second settles the milestones
    // that need the earliest date of all leaves, the third walks the links grouped by successor.
    void run()
    {
        Scan& sc = scan;
        Day const status = in.status;
        EngineCalendar const* cal = in.cal();
        std::vector<std::uint32_t>& candidates = in.s.danglingCandidates;
        candidates.clear();
        Day earliest = kNoDay;  // the earliest date (start, else due) of any activity
        std::size_t const n = in.rows.size();
        for (std::size_t r = 0; r < n; ++r) {
            // A summary's dates and links are left out of every count here.
            if (!in.outline.leaf[r]) continue;
            QualityRow const& t = row(r);
            ++sc.activities;
            sc.milestones += t.milestone();
            sc.deepest = std::max(sc.deepest, in.s.depth[r]);
            // Done activities are included, since this comes before the loop leaves them behind.
            if (in.s.depth[r] > kOutlineDepthLimit)
                sc.depth.add({r, "outline_level", static_cast<double>(in.s.depth[r])}, in.s.depth[r]);
            Day const date = t.start != kNoDay ? t.start : t.due;
            if (date != kNoDay && (earliest == kNoDay || date < earliest)) earliest = date;

            // Invalid dates, one detail per activity.
            bool const started = t.actualStart != kNoDay;
            // The first match wins. With a status date of 100, a task not started with start 90
            // and due 95 is flagged for its finish, and with due 105 for its start. Once it has
            // started, due 105 raises no flag. A done task is tested on its actual dates alone,
            // the finish before the start.
            char const* detail = nullptr;
            if (t.done()) {
                if (t.completedAt != kNoDay && t.completedAt > status)
                    detail = "actual_finish_after_status";
                else if (started && t.actualStart > status)
                    detail = "actual_start_after_status";
            } else if (started && t.actualStart > status) {
                detail = "actual_start_after_status";
            } else if (t.due != kNoDay && t.due < status) {
                detail = "finish_before_status";
            } else if (!started && t.start != kNoDay && t.start < status) {
                detail = "start_before_status";
            }
            if (detail) sc.invalid.add({r, detail});

            // Due by the baseline, and done by the status date.
            Day const finish = t.finishDay();
            // A baseline finish on the status date is already due. A done task is missed only when
            // its finish lies after the baseline; without any finish date it is not flagged.
            if (t.baselineFinish != kNoDay && t.baselineFinish <= status) {
                ++sc.due;
                if (!t.done()) {
                    sc.missed.add({r, "not_done", static_cast<double>(calendarDaysBetween(status, t.baselineFinish))});
                } else if (finish != kNoDay && finish > t.baselineFinish) {
                    sc.missed.add(
                        {r, "finished_late", static_cast<double>(calendarDaysBetween(finish, t.baselineFinish))});
                }
            }
            // Does not ask for a baseline, so tasks finished ahead of time or never baselined
            // count too and can lift the ratio in bei() above 1.
            if (t.done() && (finish == kNoDay || finish <= status)) ++sc.completed;
            if (t.done()) continue;

            // Open activities.
            ++sc.open;
            bool const before = t.has(QualityRow::Predecessor);
            bool const after = in.s.successor[r] != 0;
            // One detail per task: missing both sides is reported as a case of its own, not as two
            // flags.
            if (!before && !after)
                sc.logic.add({r, "no_links"});
            else if (!before)
                sc.logic.add({r, "no_predecessor"});
            else if (!after)
                sc.logic.add({r, "no_successor"});
            Constraint const k = t.constraint;
            bool const hard =
                k == Constraint::MSO || k == Constraint::MFO || k == Constraint::SNLT || k == Constraint::FNLT;
            // A hard type without a date is not flagged.
            if (hard && t.has(QualityRow::ConstraintDate)) sc.hard.add({r, constraintCode(k)});
            auto const slack = static_cast<double>(floatDays(t));
            if (slack > kHighFloatDays) sc.highFloat.add({r, "float", slack}, slack);
            // The rank is the size of the shortfall: a slack of -5 ranks 5 and comes before -2
            // with 2.
            if (slack < 0) sc.negativeFloat.add({r, "float", slack}, -slack);
            if (t.milestone()) {
                ++sc.openMilestones;
                // Whether the milestone dangles depends on the earliest date of the whole plan,
                // which is not known before the loop ends.
                if (!before) candidates.push_back(static_cast<std::uint32_t>(r));
                // Leaves milestones out of the duration and assignee tests, which is why those two
                // checks divide by openWork.
                continue;
            }

            // Open work.
            ++sc.openWork;
            // The baseline's duration is used when both its ends are known, otherwise the
            // engine's. When neither gives a duration, the task is not flagged but still counts in
            // the denominator.
            char const* kind = "current";
            std::optional<std::int64_t> days;
            if (t.baselineStart != kNoDay && t.baselineFinish != kNoDay) {
                kind = "baseline";
                days = inclusiveWorkingDays(t.baselineStart, t.baselineFinish, cal);
            } else if (t.engineTask >= 0) {
                days = knownDurationDays(in.engine.tasks[static_cast<std::size_t>(t.engineTask)], cal);
            }
            if (days && static_cast<double>(*days) > kHighDurationDays)
                sc.duration.add({r, kind, static_cast<double>(*days)}, static_cast<double>(*days));
            if (!t.has(QualityRow::Assignee)) sc.resources.add({r, "no_assignee"});
        }
        // Open milestones without a predecessor that start later than the
        // earliest activity, or have no date.
        for (std::size_t r : candidates) {
            Day const date = row(r).start != kNoDay ? row(r).start : row(r).due;
            if (date == kNoDay || earliest == kNoDay || date > earliest)
                sc.dangling.add({r, "milestone_no_predecessor"});
        }

        // The links into open activities, which sit together by successor in
        // row order: leads, lags, types and distinct predecessors.
        std::vector<std::int64_t>& distinct = in.s.distinct;
        auto const& relationships = in.relationships;
        // The body advances `i`: by one past a link into a summary or a done task, otherwise over
        // all links of one successor.
        for (std::size_t i = 0; i < relationships.size();) {
            std::uint32_t const to = relationships[i].successor;
            if (!in.outline.leaf[to] || row(to).done()) {
                ++i;
                continue;
            }
            distinct.clear();
            for (; i < relationships.size() && relationships[i].successor == to; ++i) {
                QualityRelationship const& rel = relationships[i];
                ++sc.linksIntoOpen;
                // The sign is tested before rounding, so a lag of 0.04 days is flagged although
                // its value is shown as 0.
                if (rel.lagDays < 0) sc.leads.add({to, "lag", roundTo(rel.lagDays, 1), rel.predecessor});
                if (rel.lagDays > 0) sc.lags.add({to, "lag", roundTo(rel.lagDays, 1), rel.predecessor});
                if (rel.type != LinkType::FS)
                    sc.types.add({to, engineLinkTypeName(rel.type), std::nullopt, rel.predecessor});
                // A link to a task the plan lacks counts on its own.
                distinct.push_back(rel.predecessor >= 0 ? rel.predecessor : -1 - static_cast<std::int64_t>(i));
            }
            // unique drops neighbours only, hence the sort. Links to rows 3, 7 and 7 and one to a
            // missing task at i = 12 become -13, 3, 7, 7, which makes three distinct predecessors.
            std::sort(distinct.begin(), distinct.end());
            auto const count =
                static_cast<std::size_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
            if (count > kPredecessorOverload)
                sc.overload.add({to, "predecessors", static_cast<double>(count)}, static_cast<double>(count));
        }
    }

    // Takes the flags by value because sorting ends their heap order, after which no flag may be
    // added. Names and uids are copied here, for the kept flags only, while `flagged` gives the
    // full count.
    void report(StructureCheck& c, Flags flags) const
    {
        if (flags.ranked) flags.sortByRank();
        c.flagged = flags.count;
        c.items.reserve(flags.kept.size());
        for (auto const& kept : flags.kept) {
            Flag const& f = kept.flag;
            ProjectTask const& t = in.task(f.row);
            std::optional<std::string> related;
            // Stays empty for flags that are not about a link, and for links whose predecessor the
            // plan does not have.
            if (f.relatedRow >= 0) related = in.task(static_cast<std::size_t>(f.relatedRow)).name.str();
            c.items.push_back({t.uid.str(), t.name.str(), f.detail, f.value, std::move(related)});
        }
    }

    // Share of the population flagged; with a threshold of 0 nothing may be.
    void percentResult(StructureCheck& c, Flags flags, std::size_t denominator) const
    {
        double const share =
            denominator ? static_cast<double>(flags.count) / static_cast<double>(denominator) * 100 : 0;
        c.metric = roundTo(share, 1);
        // Judged on the unrounded share: 5.04 percent fails a limit of 5 although the metric shows
        // 5.
        bool const pass = c.threshold.value == 0 ? flags.count == 0 : share <= c.threshold.value;
        c.status = pass ? CheckStatus::Pass : CheckStatus::Fail;
        c.denominator = static_cast<std::int64_t>(denominator);
        report(c, std::move(flags));
    }

    QualityCheck logic()
    {
        auto c = makeCheck<QualityCheck>("logic", "percent", "max", 5);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {noIncomplete(), "no_incomplete"}})) return c;
        percentResult(c, std::move(scan.logic), scan.open);
        return c;
    }

    // Leads, lags and relationship types look at the links into open tasks.
    QualityCheck linkCheck(char const* key, char const* op, double threshold, Flags& flags)
    {
        auto c = makeCheck<QualityCheck>(key, "percent", op, threshold);
        if (notAssessed(c,
                {{noActivities(), "no_activities"}, {noIncomplete(), "no_incomplete"},
                    {noLinksIntoOpen(), "no_relationships"}}))
            return c;
        percentResult(c, std::move(flags), scan.linksIntoOpen);
        return c;
    }

    QualityCheck leads() { return linkCheck("leads", "max", 0, scan.leads); }
    QualityCheck lags() { return linkCheck("lags", "max", 5, scan.lags); }

    // Passes on the share of finish-to-start links; the other links are flagged.
    QualityCheck relationshipTypes()
    {
        // linkCheck has measured the flagged share against 90 as a maximum, while here 90 is the
        // least share of links that are not flagged. Metric and status are therefore set again
        // below; the items and the count stay.
        QualityCheck c = linkCheck("relationshipTypes", "min", 90, scan.types);
        if (c.status == CheckStatus::NotAssessed) return c;
        // linkCheck gives up when there are no links, so the denominator is not 0 here. With 20
        // links, 2 flagged leave 90 percent and pass, 3 leave 85 and fail.
        double const share = static_cast<double>(c.denominator - c.flagged) / static_cast<double>(c.denominator) * 100;
        c.metric = roundTo(share, 1);
        c.status = share >= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        return c;
    }

    QualityCheck hardConstraints()
    {
        auto c = makeCheck<QualityCheck>("hardConstraints", "percent", "max", 5);
        if (notAssessed(c,
                {{noActivities(), "no_activities"}, {noIncomplete(), "no_incomplete"},
                    {constraintsNotRead(), "constraints_not_read"}}))
            return c;
        percentResult(c, std::move(scan.hard), scan.open);
        return c;
    }

    // High and negative float rank the open tasks by the engine's slack.
    QualityCheck floatCheck(char const* key, double threshold, Flags& flags)
    {
        auto c = makeCheck<QualityCheck>(key, "percent", "max", threshold);
        // Slack depends on the constraints the engine was given, so a source that carried none
        // leaves these checks open, just as a missing schedule does.
        if (notAssessed(c,
                {{noActivities(), "no_activities"}, {noIncomplete(), "no_incomplete"},
                    {constraintsNotRead(), "constraints_not_read"}, {scheduleUnavailable(), "schedule_unavailable"}}))
            return c;
        percentResult(c, std::move(flags), scan.open);
        return c;
    }

    QualityCheck highDuration()
    {
        auto c = makeCheck<QualityCheck>("highDuration", "percent", "max", 5);
        // Tests for open work rather than open tasks: a plan whose open tasks are all milestones
        // is reported as having nothing incomplete here.
        if (notAssessed(c, {{noActivities(), "no_activities"}, {noOpenWork(), "no_incomplete"}})) return c;
        percentResult(c, std::move(scan.duration), scan.openWork);
        return c;
    }

    QualityCheck invalidDates()
    {
        auto c = makeCheck<QualityCheck>("invalidDates", "percent", "max", 0);
        if (notAssessed(c, {{noActivities(), "no_activities"}})) return c;
        // Divides by all activities, since done tasks can carry invalid dates too.
        percentResult(c, std::move(scan.invalid), scan.activities);
        return c;
    }

    QualityCheck resources()
    {
        auto c = makeCheck<QualityCheck>("resources", "percent", "max", 0);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {noOpenWork(), "no_incomplete"}})) return c;
        percentResult(c, std::move(scan.resources), scan.openWork);
        return c;
    }

    bool baselineNotAssessed(StructureCheck& c) const
    {
        // Shared by missedTasks and bei. The last reason also keeps bei from dividing by zero.
        return notAssessed(c,
            {{noActivities(), "no_activities"}, {baselineNotRead(), "baseline_not_read"},
                {!in.anyBaseline, "no_baseline"}, {scan.due == 0, "nothing_due"}});
    }

    QualityCheck missedTasks()
    {
        auto c = makeCheck<QualityCheck>("missedTasks", "percent", "max", 5);
        if (baselineNotAssessed(c)) return c;
        percentResult(c, std::move(scan.missed), scan.due);
        return c;
    }

    // Delays the first open critical task by 600 working days: on an intact
    // critical path the finish moves by exactly that much.
    QualityCheck criticalPathTest(EngineInput& input) const
    {
        auto c = makeCheck<QualityCheck>("criticalPathTest", "days", "equals", static_cast<double>(kTestDelayDays));
        if (notAssessed(c,
                {{noActivities(), "no_activities"}, {noIncomplete(), "no_incomplete"},
                    {constraintsNotRead(), "constraints_not_read"}, {scheduleUnavailable(), "schedule_unavailable"}}))
            return c;
        ScheduleResult const& first = in.schedule;
        std::int64_t pick = -1;
        for (std::size_t i = 0; i < input.tasks.size() && i < first.tasks.size(); ++i) {
            EngineTask const& t = input.tasks[i];
            // Milestones are passed over, so the delay always lengthens a task that stands for
            // work.
            if (t.status == TaskStatus::DONE || t.isMilestone || !first.tasks[i].isCritical) continue;
            if (pick < 0) {
                pick = static_cast<std::int64_t>(i);
                continue;
            }
            auto const p = static_cast<std::size_t>(pick);
            // The smallest key wins: tasks not yet started first, as false sorts before true, then
            // the earliest start, then the uid. An unstarted task at day 120 is preferred to a
            // started one at day 100, and tasks with different uids are chosen alike whatever
            // their order in the plan.
            auto const key = [&](std::size_t k) {
                return std::tuple(
                    input.tasks[k].actualStart.has_value(), first.tasks[k].earliestStart, input.ids[k].view());
            };
            if (key(i) < key(p)) pick = static_cast<std::int64_t>(i);
        }
        if (notAssessed(c, {{pick < 0, "no_critical_path"}})) return c;

        auto const at = static_cast<std::size_t>(pick);
        EngineTask& task = input.tasks[at];
        // The input is changed in place, and this copy puts the task back after the second run.
        EngineTask const saved = task;
        EngineCalendar const* cal = in.cal();
        auto const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));
        if (!task.actualStart) {
            // An unknown duration counts as one day. With a day of 480 minutes the task then gets
            // 601 days, or 288480 minutes.
            std::int64_t const days = knownDurationDays(task, cal).value_or(1);
            task.originalDurationMinutes = static_cast<double>(days + kTestDelayDays) * minutesPerDay;
        } else {
            // A started task is stretched through its remaining work; where that is unknown, its
            // original duration takes its place, and failing that 0.
            double const left = task.remainingDurationMinutes ? *task.remainingDurationMinutes
                : task.originalDurationMinutes                ? *task.originalDurationMinutes
                                                              : 0;
            task.remainingDurationMinutes =
                static_cast<double>(minutesToWorkingDays(left, cal) + kTestDelayDays) * minutesPerDay;
        }
        std::optional<Day> const savedStart = input.projectStart;
        // Holds the second run to the start the first one arrived at, so both durations are
        // counted from the same day.
        if (!input.projectStart) input.projectStart = first.projectStart;
        ScheduleResult& delayed = in.s.delayed;
        computeEngineSchedule(input, first.statusDate, delayed);
        input.projectStart = savedStart;
        task = saved;

        // Only a move of exactly 600 days passes; 580 fails just as 0 does.
        std::int64_t const moved = delayed.durationDays - first.durationDays;
        bool const pass = moved == kTestDelayDays;
        c.status = pass ? CheckStatus::Pass : CheckStatus::Fail;
        c.metric = static_cast<double>(moved);
        c.flagged = pass ? 0 : 1;
        c.denominator = 1;
        // May be -1 when the task found no row; the item then has an empty name.
        std::int64_t const row = in.s.engineRow[at];
        std::string const id = input.ids[at].str();
        QualityItem item {id, row >= 0 ? in.task(static_cast<std::size_t>(row)).name.str() : std::string(), "test_task",
            static_cast<double>(moved), std::nullopt};
        // Listed on a pass as well, so the report names the task that was delayed.
        c.items.push_back(std::move(item));
        c.facts = CriticalPathTestFacts {id, kTestDelayDays, moved};
        return c;
    }

    QualityCheck cpli() const
    {
        auto c = makeCheck<QualityCheck>("cpli", "ratio", "min", 0.95);
        Day const finish = in.schedule.projectFinish;
        if (notAssessed(c,
                {{noActivities(), "no_activities"}, {noIncomplete(), "no_incomplete"},
                    {constraintsNotRead(), "constraints_not_read"}, {scheduleUnavailable(), "schedule_unavailable"},
                    {!in.projectEndDate, "no_target_finish"}, {finish < in.status, "finish_before_status"}}))
            return c;
        std::int64_t const length = inclusiveWorkingDays(in.status, finish, in.cal());
        std::int64_t const toTarget = workingDayOffset(finish, *in.projectEndDate, in.cal());
        // The share of the remaining length that would still meet the target. With a length of 20,
        // a `toTarget` of -2 gives 0.9 and fails, while 2 gives 1.1 and passes.
        double const ratio = static_cast<double>(length + toTarget) / static_cast<double>(length);
        // The status goes by the unrounded ratio: 0.949 is shown as 0.95 and still fails.
        c.metric = roundTo(ratio, 2);
        c.status = ratio >= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        c.facts = CpliFacts {length, toTarget, finish, *in.projectEndDate};
        return c;
    }

    QualityCheck bei() const
    {
        auto c = makeCheck<QualityCheck>("bei", "ratio", "min", 0.95);
        if (baselineNotAssessed(c)) return c;
        auto const due = static_cast<std::int64_t>(scan.due);
        // 19 completed against 20 due gives 0.95, which just passes.
        double const ratio = static_cast<double>(scan.completed) / static_cast<double>(due);
        c.metric = roundTo(ratio, 2);
        c.status = ratio >= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        c.denominator = due;
        c.facts = BeiFacts {scan.completed, due};
        return c;
    }

    StructureCheck danglingMilestones()
    {
        auto c = makeCheck<StructureCheck>("danglingMilestones", "percent", "max", kDanglingMilestoneLimit);
        if (notAssessed(c, {{noActivities(), "no_activities"}, {scan.openMilestones == 0, "no_milestones"}})) return c;
        // The share is taken of the open milestones, so the size of the rest of the plan does not
        // soften it.
        percentResult(c, std::move(scan.dangling), scan.openMilestones);
        return c;
    }

    StructureCheck predecessorOverload()
    {
        auto c = makeCheck<StructureCheck>("predecessorOverload", "percent", "max", kOverloadLimit);
        if (notAssessed(c,
                {{noActivities(), "no_activities"}, {noIncomplete(), "no_incomplete"},
                    {noLinksIntoOpen(), "no_relationships"}}))
            return c;
        // The flags are tasks, not links, so the share is taken of all open activities.
        percentResult(c, std::move(scan.overload), scan.open);
        return c;
    }

    StructureCheck milestoneShare() const
    {
        auto c = makeCheck<StructureCheck>("milestoneShare", "percent", "max", kMilestoneShareLimit);
        if (notAssessed(
                c, {{noActivities(), "no_activities"}, {scan.activities < kMilestoneShareFrom, "too_few_activities"}}))
            return c;
        // Done milestones are included. They were merely counted in the scan, so this check lists
        // no items.
        auto const milestones = static_cast<std::int64_t>(scan.milestones);
        double const share = static_cast<double>(milestones) / static_cast<double>(scan.activities) * 100;
        c.metric = roundTo(share, 1);
        c.status = share <= c.threshold.value ? CheckStatus::Pass : CheckStatus::Fail;
        c.flagged = milestones;
        c.denominator = static_cast<std::int64_t>(scan.activities);
        return c;
    }

    StructureCheck outlineDepth()
    {
        auto c = makeCheck<StructureCheck>("outlineDepth", "levels", "max", kOutlineDepthLimit);
        if (notAssessed(c, {{noActivities(), "no_activities"}})) return c;
        report(c, std::move(scan.depth));
        c.denominator = static_cast<std::int64_t>(scan.activities);
        c.metric = scan.deepest;
        // The deepest level decides, not a share: a single activity at level 6 fails the check.
        c.status = scan.deepest <= kOutlineDepthLimit ? CheckStatus::Pass : CheckStatus::Fail;
        return c;
    }
};

// The first code that matches wins, from the most basic trouble down. With logic and bei both
// failed, the code is will_not_warn, the drivers name logic alone, and `failed` is still 2.
QualityVerdict verdictOf(QualityReport const& report, Scan const& scan)
{
    QualityVerdict v;
    if (scan.activities == 0) {
        v.code = "no_activities";
        return v;
    }
    std::vector<std::string> failed;
    for (auto const& c : report.checks)
        if (c.status == CheckStatus::Fail) failed.push_back(c.key);
    for (auto const& c : report.structure)
        if (c.status == CheckStatus::Fail) failed.push_back(c.key);
    v.failed = static_cast<int>(failed.size());
    // Returns the failed keys among those given, in the order given and not in the report's.
    auto pick = [&](std::initializer_list<char const*> keys) {
        std::vector<std::string> hit;
        for (char const* k : keys)
            if (std::find(failed.begin(), failed.end(), k) != failed.end()) hit.push_back(k);
        return hit;
    };
    // A single open task has nothing to be linked to, so this starts at two. The verdict then
    // carries no drivers.
    if (scan.open >= 2 && scan.linksIntoOpen == 0) {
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
    // Has to come before gatherTasks, which pairs the leaves with the engine's tasks and adjusts
    // them in place.
    buildEngineInput(project, in.calendar, in.engine);
    gatherTasks(in, today);
    schedulePlan(in, today);

    Checker check(in);
    QualityReport report;
    report.checks.reserve(14);
    // The order of these calls fixes the number each check gets below, so a new check put in
    // between renumbers those after it.
    report.checks.push_back(check.logic());
    report.checks.push_back(check.leads());
    report.checks.push_back(check.lags());
    report.checks.push_back(check.relationshipTypes());
    report.checks.push_back(check.hardConstraints());
    report.checks.push_back(check.floatCheck("highFloat", 5, check.scan.highFloat));
    report.checks.push_back(check.floatCheck("negativeFloat", 0, check.scan.negativeFloat));
    report.checks.push_back(check.highDuration());
    report.checks.push_back(check.invalidDates());
    report.checks.push_back(check.resources());
    report.checks.push_back(check.missedTasks());
    // Runs the engine a second time into a result of its own, so the schedule that cpli and the
    // report read afterwards stays the undelayed one.
    report.checks.push_back(check.criticalPathTest(in.engine));
    report.checks.push_back(check.cpli());
    report.checks.push_back(check.bei());
    for (std::size_t i = 0; i < report.checks.size(); ++i) report.checks[i].number = static_cast<int>(i + 1);

    report.structure = {
        check.danglingMilestones(), check.predecessorOverload(), check.milestoneShare(), check.outlineDepth()};

    report.statusDate = in.status;
    report.statusDateSet = project.statusDate.day().has_value();
    // Left unset when nothing was scheduled, instead of passing on a date that no task stands
    // behind.
    if (in.scheduleAvailable && !in.schedule.tasks.empty()) report.projectFinish = in.schedule.projectFinish;
    report.calendarUsed = in.schedule.calendarUsed;
    report.activityCount = static_cast<std::int64_t>(check.scan.activities);
    report.incompleteCount = static_cast<std::int64_t>(check.scan.open);
    // Counts all links of the plan, including those into summaries and done tasks and those whose
    // predecessor is missing, so it can exceed the denominators of the link checks.
    report.relationshipCount = static_cast<std::int64_t>(in.relationships.size());
    // Covers the numbered checks alone. A failed structure check shows in the verdict's count but
    // not in this summary.
    for (auto const& c : report.checks) {
        if (c.status == CheckStatus::Pass)
            ++report.summary.passed;
        else if (c.status == CheckStatus::Fail)
            ++report.summary.failed;
        else
            ++report.summary.notAssessed;
    }
    report.verdict = verdictOf(report, check.scan);
    return report;
}

bool isWorkspacePlan(std::string_view filePath)
{
    return filePath.starts_with(kWorkspaceProjectPrefix);
}

SourceFields fieldsSourceCarried(FileKind kind, std::string_view filePath, Project const& project)
{
    // Tested before the kind, so a workspace plan counts as carrying no fields even when its kind
    // is local.
    if (isWorkspacePlan(filePath)) return {};
    if (kind.local)
        return {SourceField::Constraints, SourceField::Deadlines, SourceField::Baselines, SourceField::ActualStarts,
            SourceField::StatusDate, SourceField::ActivityIds};
    // Other sources go by the fields recorded with the project; without a record, none count as
    // carried.
    return project.readFields.value_or(SourceFields {});
}

QualityGaps qualityGaps(FileKind kind, std::string_view filePath, Project const& project)
{
    SourceFields const carried = fieldsSourceCarried(kind, filePath, project);
    // The first flag covers constraints and deadlines together: if either was not carried, hard
    // constraints, both float checks, the critical path test and cpli are not assessed. The second
    // does the same for missedTasks and bei.
    return {!carried.has(SourceField::Constraints) || !carried.has(SourceField::Deadlines),
        !carried.has(SourceField::Baselines)};
}

std::vector<SourceField> sourceFieldsRead(FileKind kind, std::string_view filePath, Project const& project)
{
    return fieldsSourceCarried(kind, filePath, project).list();
}

}  // namespace vx
