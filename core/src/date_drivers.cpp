/*
 * Works out why each leaf task starts when it does, and which tasks lie before and after it.
 * analyzeDateDrivers builds the engine's input from the project, indexes the tasks by uid,
 * resolves the links in both directions into flat arrays, and then has explainDrive compare each
 * dated task's start with what its links and constraint allow. The resulting DateDrivers is what
 * explainTaskDates and the path role functions read, so they walk stored positions and driving
 * flags instead of scheduling again. Arithmetic on dates is done in working day offsets from the
 * project start, where 0 is the first working day.
 */
#include "date_drivers.h"

#include "engine.h"
#include "analysis_outline.h"
#include "reschedule.h"

#include <algorithm>
#include <functional>

namespace vx {
namespace {

// Finds the summaries a link passes through on its way from a predecessor to a
// task: the summary it was drawn from, the summary it was drawn to, or none for
// a link drawn straight between the two leaves.
class LinkPathFinder {
public:
    // `leafRowOf` gives the row of a leaf by uid; summaries are looked up in
    // an index of their own, built on first need (most links are drawn
    // straight between leaves).
    template <class LeafRowOf>
    LinkPathFinder(TaskList const& tasks, AnalysisOutline const& outline, LeafRowOf leafRowOf)
        : tasks_(tasks), outline_(outline), leafRowOf_(std::move(leafRowOf))
    {
    }

    // Walks from the task up through its parents and takes the first link whose source has the
    // predecessor's row under it. For a link from summary A to summary B, a leaf of B with a
    // predecessor in A gets the path A, B. The result is empty for a link the task itself has to
    // that predecessor, and also when no link is found.
    std::vector<Text> through(std::size_t taskRow, Text const& predecessor, std::size_t predRow)
    {
        ProjectTask const& task = tasks_[taskRow];
        for (auto const& link : task.predecessorLinks)
            if (link.predecessorUid == predecessor) return {};
        std::vector<std::size_t> seen;
        for (std::int64_t at = static_cast<std::int64_t>(taskRow); at >= 0; at = outline_.parent[static_cast<std::size_t>(at)]) {
            auto const row = static_cast<std::size_t>(at);
            // Ends the walk should the parent chain ever lead back to a row already visited.
            if (std::find(seen.begin(), seen.end(), row) != seen.end()) break;
            seen.push_back(row);
            ProjectTask const& walk = row == taskRow ? task : tasks_[row];
            for (auto const& link : walk.predecessorLinks) {
                std::int64_t const from = rowOf(link.predecessorUid);
                if (from < 0 || !outline_.leafUnder(static_cast<std::size_t>(from), predRow)) continue;
                std::vector<Text> path;
                // Only ends that differ from the two leaves are listed, source first, so the path
                // has at most two entries.
                if (!(link.predecessorUid == predecessor)) path.push_back(link.predecessorUid);
                if (row != taskRow) path.push_back(walk.uid);
                return path;
            }
        }
        return {};
    }

private:
    std::int64_t rowOf(Text const& uid)
    {
        if (std::int64_t const leaf = leafRowOf_(uid); leaf >= 0) return leaf;
        if (!summaries_) {
            // summaryRows_ and the keys grow together, so a position found in the index is also
            // the position of its row in summaryRows_. The index copies the keys, so the views may
            // go once it is built.
            summaryRows_.clear();
            std::vector<std::string_view> keys;
            for (std::size_t r = 0; r < outline_.size(); ++r) {
                if (outline_.leaf[r]) continue;
                summaryRows_.push_back(r);
                keys.push_back(tasks_[r].uid.view());
            }
            summaries_.emplace(std::move(keys));
        }
        std::int64_t const at = summaries_->find(uid);
        return at < 0 ? -1 : static_cast<std::int64_t>(summaryRows_[static_cast<std::size_t>(at)]);
    }

    // Both are held by reference and must outlive the finder.
    TaskList const& tasks_;
    AnalysisOutline const& outline_;
    std::function<std::int64_t(Text const&)> leafRowOf_;
    std::vector<std::size_t> summaryRows_;
    std::optional<TextIndex> summaries_;
};

std::int64_t engineDurationDays(ScheduleInputTask const& task, EngineCalendar const* calendar)
{
    // A task of unknown length counts as one day here, while knownDurationDays keeps "unknown"
    // apart.
    return knownDurationDays(task, calendar).value_or(1);
}

// Offsets are working days from the first working day of the project. Plans
// hold few distinct dates, so both directions keep a small cache.
class Offsets {
public:
    // `start` has to be a working day already; the caller passes it through nextWorkingDay.
    Offsets(EngineCalendar const* cal, Day start) : calendar(cal), origin(start) {}

    EngineCalendar const* calendar;
    Day origin;

    std::int64_t of(Day day)
    {
        // Each day maps to one slot, and a different day landing there replaces the entry, so the
        // stored key has to be checked. `used` is needed because a fresh entry's key, 0, is also a
        // valid day. The unsigned cast keeps the index in range for days below zero: -1 lands in
        // slot 4095.
        Entry& e = byDay_[static_cast<std::uint32_t>(day) % kSlots];
        if (!e.used || e.key != day) e = {day, workingDayOffset(origin, nextWorkingDay(day, calendar), calendar), true};
        return e.value;
    }
    Day dayAt(std::int64_t offset)
    {
        // Offsets before the project start are negative, hence the unsigned cast here too.
        Entry& e = byOffset_[static_cast<std::uint64_t>(offset) % kSlots];
        if (!e.used || e.key != offset) e = {offset, addWorkingDays(origin, offset, calendar), true};
        return static_cast<Day>(e.value);
    }

private:
    static constexpr std::size_t kSlots = 4096;
    struct Entry {
        std::int64_t key = 0;
        std::int64_t value = 0;
        bool used = false;
    };
    std::vector<Entry> byDay_ = std::vector<Entry>(kSlots);
    std::vector<Entry> byOffset_ = std::vector<Entry>(kSlots);
};

// The start bound a link gives, when its predecessor is dated.
std::optional<std::int64_t> linkAllows(ScheduleInputTask const& pred, LinkType type, std::int64_t lag,
                                       std::int64_t duration, Offsets& offsets)
{
    if (!pred.startDate) return std::nullopt;
    std::int64_t const g = offsets.of(*pred.startDate);
    // `j` is the offset just after the predecessor's last day. A milestone takes up no day, so for
    // it `j` stays equal to its start.
    std::int64_t j = g;
    if (!pred.isMilestone)
        j = pred.dueDate ? offsets.of(*pred.dueDate) + 1 : g + engineDurationDays(pred, offsets.calendar);
    // For a predecessor on offsets 2 to 4, g is 2 and j is 5. With no lag and a task of 2 days, SS
    // gives 2, FF gives 3, SF gives 0 and FS gives 5.
    switch (type) {
    case LinkType::SS: return g + lag;
    case LinkType::FF: return j + lag - duration;
    case LinkType::SF: return g + lag - duration;
    case LinkType::FS: break;
    }
    return j + lag;
}

// Needs a task with a start date and a `drive` whose predecessors already hold one entry per link,
// in the task's link order, with the lag filled in; `predecessors` follows the same order. It
// compares the actual start `e` with the allowed start `b`, which comes from the link bound `f`
// and the constraint bound `u`.
void explainDrive(DateDrive& drive, ScheduleInputTask const& task, ProjectTask const& planTask,
                  std::vector<ScheduleInputTask> const& inputTasks, std::span<std::int32_t const> predecessors,
                  Offsets& offsets)
{
    std::int64_t const duration = engineDurationDays(task, offsets.calendar);
    std::int64_t const e = offsets.of(*task.startDate);

    bool const hasLinks = !task.predecessors.empty();
    std::optional<std::int64_t> f;
    std::vector<std::optional<std::int64_t>> allows(task.predecessors.size());
    for (std::size_t i = 0; i < task.predecessors.size(); ++i) {
        // A negative position means the predecessor is not among the engine's tasks; such a link
        // sets no bound.
        if (predecessors[i] >= 0)
            allows[i] = linkAllows(inputTasks[static_cast<std::size_t>(predecessors[i])], task.predecessors[i].type,
                                   drive.predecessors[i].lagDays, duration, offsets);
        if (allows[i]) drive.predecessors[i].allowsStart = offsets.dayAt(*allows[i]);
    }
    if (hasLinks) {
        // Starting from 0 keeps the bound at or after the project start, even when a lead gives a
        // negative offset or no predecessor is dated.
        f = 0;
        for (auto const& a : allows)
            if (a) f = std::max(*f, *a);
    }

    std::optional<std::int64_t> u;
    Constraint const c = task.constraintType;
    if (isDatedConstraint(c) && task.constraintDate) {
        std::int64_t const d = offsets.of(*task.constraintDate);
        // These two constraints speak of the finish, so the bound is moved back to the start: a
        // finish on offset 9 with 3 days gives 7, for days 7, 8 and 9.
        if (c == Constraint::MFO || c == Constraint::FNET) u = d + 1 - duration;
        else if (c == Constraint::MSO || c == Constraint::SNET) u = d;
    }
    bool const hard = c == Constraint::MSO || c == Constraint::MFO;

    // A hard constraint overrules the links; any other bound only pushes the start later. Without
    // links the task's own start counts as allowed, so it can differ from `b` only by lying before
    // the project start or before its constraint.
    std::int64_t b = 0;
    if (hard && u) b = *u;
    else if (hasLinks) b = u ? std::max(*f, *u) : *f;
    else b = u ? std::max(std::max<std::int64_t>(0, e), *u) : std::max<std::int64_t>(0, e);
    drive.allowedStart = offsets.dayAt(b);

    // The order decides which reason wins. These first three are settled before the dates are
    // compared, so such a task gets neither a gap nor driving links, even when its start matches a
    // link's bound.
    if (planTask.isManual) drive.reason = DriveReason::manual;
    else if (planTask.percentComplete > 0) drive.reason = DriveReason::started;
    else if (c == Constraint::ALAP) drive.reason = DriveReason::alap;
    else if (e != b) {
        drive.reason = e > b ? DriveReason::later : DriveReason::earlier;
        // A start at offset 8 where 5 is allowed is "later" with a gap of 3.
        drive.gapDays = e > b ? e - b : b - e;
    } else if (u && *u == e && (hard || (hasLinks && *u > *f) || (!hasLinks && e > 0))) {
        // The constraint is named only when it decides the date. On a tie with the links the links
        // are named, and without links a constraint at offset 0 counts as the project start.
        drive.reason = DriveReason::constraint;
    } else if (hasLinks) {
        // Every link whose bound equals the start is marked, so several can drive at once. If none
        // matches, the start rests on the floor of 0 set above. This is the one place where
        // `driving` is set, and the path roles depend on it.
        bool any = false;
        for (std::size_t i = 0; i < allows.size(); ++i) {
            if (allows[i] && *allows[i] == e) {
                drive.predecessors[i].driving = true;
                any = true;
            }
        }
        drive.reason = any ? DriveReason::predecessors : DriveReason::projectStart;
    } else {
        drive.reason = e > 0 ? DriveReason::ownDate : DriveReason::projectStart;
    }
}

// Every drive reachable from `start` over `neighbours` (a function of a
// position calling its argument with each neighbour), the start left out.
template <class Neighbours>
std::vector<char> reachableTasks(std::size_t start, std::size_t count, Neighbours&& neighbours)
{
    // Tasks are marked when pushed, so each enters the stack at most once and a cycle of links
    // comes to an end. The explicit stack keeps long chains from deepening the call stack.
    std::vector<char> seen(count, 0);
    std::vector<std::size_t> stack{start};
    while (!stack.empty()) {
        std::size_t const at = stack.back();
        stack.pop_back();
        neighbours(at, [&](std::size_t next) {
            if (next == start || seen[next]) return;
            seen[next] = 1;
            stack.push_back(next);
        });
    }
    return seen;
}

// The successor drives from the task at `predecessor`: its link from it is driving.
bool drivenFrom(DateDrivers const& drivers, std::size_t successor, std::size_t predecessor)
{
    // Positions and links run in parallel, so index i means the same link in both. With several
    // links from one predecessor, a single driving one is enough.
    auto const positions = drivers.predecessorPositions(successor);
    auto const& links = drivers.drives[successor].predecessors;
    for (std::size_t i = 0; i < links.size(); ++i)
        if (links[i].driving && positions[i] == static_cast<std::int32_t>(predecessor)) return true;
    return false;
}

}  // namespace

char const* driveReasonName(DriveReason r)
{
    // Without a default case a compiler can warn when a reason is added but not named here.
    switch (r) {
    case DriveReason::manual: return "manual";
    case DriveReason::started: return "started";
    case DriveReason::alap: return "alap";
    case DriveReason::later: return "later";
    case DriveReason::earlier: return "earlier";
    case DriveReason::constraint: return "constraint";
    case DriveReason::predecessors: return "predecessors";
    case DriveReason::projectStart: return "projectStart";
    case DriveReason::ownDate: return "ownDate";
    case DriveReason::undated: return "undated";
    case DriveReason::summary: break;
    }
    return "summary";
}

char const* pathRoleName(PathRole r)
{
    switch (r) {
    case PathRole::drivingPredecessor: return "drivingPredecessor";
    case PathRole::predecessor: return "predecessor";
    case PathRole::drivenSuccessor: return "drivenSuccessor";
    case PathRole::successor: break;
    }
    return "successor";
}

// Has to run again whenever drives are added, reordered or given another uid, because the slots
// hold only positions and the uids are compared in `drives` itself. The table has at least twice
// as many slots as drives, so a probe always meets a free one.
void DateDrivers::indexDrives()
{
    std::size_t cap = 16;
    while (cap < drives.size() * 2) cap <<= 1;
    slots_.assign(cap, 0);
    std::size_t const mask = cap - 1;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        std::size_t slot = hashText(drives[i].uid) & mask;
        while (slots_[slot] != 0) {
            if (drives[static_cast<std::size_t>(slots_[slot] - 1)].uid == drives[i].uid) break;  // the first one stays
            slot = (slot + 1) & mask;
        }
        // After a break on a repeated uid the slot is taken, and this test keeps the first
        // position in it.
        if (slots_[slot] == 0) slots_[slot] = static_cast<std::int32_t>(i + 1);
    }
}

std::int64_t DateDrivers::positionOf(std::string_view uid) const
{
    if (slots_.empty()) return -1;
    std::size_t const mask = slots_.size() - 1;
    for (std::size_t slot = hashText(uid) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        auto const at = static_cast<std::size_t>(slots_[slot] - 1);
        if (drives[at].uid.view() == uid) return static_cast<std::int64_t>(at);
    }
    return -1;
}

DateDrive const* DateDrivers::driveOf(std::string_view uid) const
{
    // The pointer leads into `drives` and is good only until that vector changes.
    std::int64_t const at = positionOf(uid);
    return at < 0 ? nullptr : &drives[static_cast<std::size_t>(at)];
}

std::span<SuccessorLink const> DateDrivers::successorsAt(std::size_t position) const
{
    // The entries of a position lie between its start and the next one. With starts 0, 2, 2, 5,
    // position 0 has entries 0 and 1, position 1 has none and position 2 has entries 2 to 4. A
    // position out of range, or arrays not yet built, gives an empty span.
    if (position + 1 >= successorStart_.size()) return {};
    return std::span<SuccessorLink const>(successors_).subspan(
        successorStart_[position], successorStart_[position + 1] - successorStart_[position]);
}

std::span<SuccessorLink const> DateDrivers::successorsOfTask(std::string_view uid) const
{
    std::int64_t const at = positionOf(uid);
    return at < 0 ? std::span<SuccessorLink const>() : successorsAt(static_cast<std::size_t>(at));
}

std::span<std::int32_t const> DateDrivers::predecessorPositions(std::size_t position) const
{
    // The span has one entry per link of the task, -1 where the predecessor was not found, so it
    // can be indexed together with the links.
    if (position + 1 >= predecessorStart_.size()) return {};
    return std::span<std::int32_t const>(predecessorPositions_)
        .subspan(predecessorStart_[position], predecessorStart_[position + 1] - predecessorStart_[position]);
}

std::span<std::int32_t const> DateDrivers::successorPositions(std::size_t position) const
{
    // Shares successorStart_ with successorsAt, so entry k of both spans belongs to the same link.
    if (position + 1 >= successorStart_.size()) return {};
    return std::span<std::int32_t const>(successorPositions_)
        .subspan(successorStart_[position], successorStart_[position + 1] - successorStart_[position]);
}

std::optional<std::int64_t> knownDurationDays(ScheduleInputTask const& task, EngineCalendar const* calendar)
{
    // The first source that is present wins: milestone, stored minutes above zero, the span of
    // both dates, then the estimate. An estimate of 7.5 hours is passed on as 450 minutes.
    if (task.isMilestone) return 0;
    if (task.originalDurationMinutes && *task.originalDurationMinutes > 0)
        return minutesToWorkingDays(*task.originalDurationMinutes, calendar);
    if (task.startDate && task.dueDate) return inclusiveWorkingDays(*task.startDate, *task.dueDate, calendar);
    if (task.estimatedHours && *task.estimatedHours != 0)
        return minutesToWorkingDays(roundHalf(*task.estimatedHours * 60), calendar);
    return std::nullopt;
}

std::int64_t workingDaysApart(Day a, Day b, EngineCalendar const* calendar)
{
    return workingDayOffset(nextWorkingDay(a, calendar), nextWorkingDay(b, calendar), calendar);
}

DateDrivers analyzeDateDrivers(Project const& project)
{
    DateDrivers out;
    out.calendar = engineCalendar(project);
    EngineCalendar const* calendar = out.calendar.get();
    ScheduleInput const input = buildScheduleInput(project, out.calendar);
    out.calendarName = input.calendarName;
    std::vector<ScheduleInputTask> const& tasks = input.tasks;
    std::size_t const n = tasks.size();

    out.drives.resize(n);
    for (std::size_t i = 0; i < n; ++i) out.drives[i].uid = tasks[i].id;
    // Must come before the links are resolved and the path finder is used, since both look tasks
    // up through positionOf.
    out.indexDrives();

    // The plan row of each engine task: the leaves in row order, as the engine
    // input is built; looked up by uid should the two ever disagree.
    TaskList const& rows = project.tasks;
    AnalysisOutline const outline(rows);
    std::vector<std::int64_t> rowOf(n, -1);
    {
        // One pass pairs leaves and engine tasks; a leaf that the input leaves out is stepped
        // over. At a task that finds no match `next` stops advancing, and that task and those
        // after it are looked up by uid below.
        std::size_t next = 0;
        for (std::size_t r = 0; r < outline.size() && next < n; ++r)
            if (outline.leaf[r] && rows[r].uid == tasks[next].id) rowOf[next++] = static_cast<std::int64_t>(r);
        if (next < n) {
            TaskUidIndex const byUid(rows);
            for (std::size_t i = next; i < n; ++i) rowOf[i] = byUid.find(tasks[i].id);
        }
    }

    // Predecessor positions, taking the builder's where it holds the right id.
    out.predecessorStart_.assign(n + 1, 0);
    std::vector<std::uint32_t> successorCount(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        out.predecessorStart_[i] = static_cast<std::uint32_t>(out.predecessorPositions_.size());
        for (auto const& link : tasks[i].predecessors) {
            // The builder's index is used only if it is in range and names the right task.
            std::int64_t at = link.predecessorIndex;
            if (at < 0 || static_cast<std::size_t>(at) >= n || !(tasks[static_cast<std::size_t>(at)].id == link.predecessorId))
                at = out.positionOf(link.predecessorId);
            // An unresolved link is stored as -1 rather than skipped, which keeps the positions in
            // step with the task's links.
            out.predecessorPositions_.push_back(static_cast<std::int32_t>(at));
            if (at >= 0) ++successorCount[static_cast<std::size_t>(at)];
        }
    }
    out.predecessorStart_[n] = static_cast<std::uint32_t>(out.predecessorPositions_.size());

    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(calendar));
    auto lagDaysOf = [&](ScheduleInputLink const& link) {
        // With 480 minutes a day, a lag of 720 minutes is 1.5 days and gives 2, and -720 gives -1.
        return link.lagMinutes ? clampToInt64(roundHalf(*link.lagMinutes / minutesPerDay)) : link.lag;
    };

    // Successors grouped by predecessor, each group in the order the leaves
    // and their links are visited.
    out.successorStart_.assign(n + 1, 0);
    // Running totals turn the counts into starts: counts 2, 0, 3 give 0, 2, 2, 5.
    for (std::size_t i = 0; i < n; ++i) out.successorStart_[i + 1] = out.successorStart_[i] + successorCount[i];
    out.successors_.resize(out.successorStart_[n]);
    out.successorPositions_.resize(out.successorStart_[n]);
    {
        // Holds the next free slot of each group. It is a copy, so the starts themselves stay as
        // they are while the groups fill.
        std::vector<std::uint32_t> fill(out.successorStart_.begin(), out.successorStart_.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            auto const positions = out.predecessorPositions(i);
            for (std::size_t k = 0; k < positions.size(); ++k) {
                if (positions[k] < 0) continue;
                auto const& link = tasks[i].predecessors[k];
                std::uint32_t const slot = fill[static_cast<std::size_t>(positions[k])]++;
                out.successors_[slot] = {tasks[i].id, link.type, lagDaysOf(link)};
                out.successorPositions_[slot] = static_cast<std::int32_t>(i);
            }
        }
    }

    std::optional<Offsets> offsets;
    // Without a project start there is no origin to count from, and no drive gets explained.
    if (input.projectStart) offsets.emplace(calendar, nextWorkingDay(*input.projectStart, calendar));
    LinkPathFinder paths(rows, outline, [&](Text const& uid) {
        std::int64_t const at = out.positionOf(uid);
        return at < 0 ? std::int64_t{-1} : rowOf[static_cast<std::size_t>(at)];
    });

    // Each leaf's record and link list are read below; in a large plan they
    // lie far apart, so both are fetched a few leaves ahead (the list once the
    // record that points to it has come in).
    constexpr std::size_t kAhead = 8;
    auto recordAt = [&](std::size_t i) -> ProjectTask const* {
        // Answers null past the last task and for tasks without a row, so the look-ahead needs no
        // checks of its own.
        return i < n && rowOf[i] >= 0 ? rows.ref(static_cast<std::size_t>(rowOf[i])).get() : nullptr;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (auto const* ahead = recordAt(i + 2 * kAhead)) {
            __builtin_prefetch(ahead);
            __builtin_prefetch(reinterpret_cast<char const*>(ahead) + 64);
        }
        if (auto const* ahead = recordAt(i + kAhead)) __builtin_prefetch(ahead->predecessorLinks.begin());
        ScheduleInputTask const& task = tasks[i];
        DateDrive& drive = out.drives[i];
        auto const positions = out.predecessorPositions(i);
        drive.predecessors.reserve(task.predecessors.size());
        for (std::size_t k = 0; k < task.predecessors.size(); ++k) {
            auto const& link = task.predecessors[k];
            std::vector<Text> through;
            if (rowOf[i] >= 0 && positions[k] >= 0 && rowOf[static_cast<std::size_t>(positions[k])] >= 0)
                through = paths.through(static_cast<std::size_t>(rowOf[i]), link.predecessorId,
                                        static_cast<std::size_t>(rowOf[static_cast<std::size_t>(positions[k])]));
            // All links are recorded, even for a task without dates. The empty allowed start and
            // the false driving flag are filled in by explainDrive, which is why the list has to
            // be complete before that call.
            drive.predecessors.push_back({link.predecessorId, link.type, lagDaysOf(link), std::nullopt, false, std::move(through)});
        }
        if (offsets && task.startDate && rowOf[i] >= 0)
            explainDrive(drive, task, rows[static_cast<std::size_t>(rowOf[i])], tasks, positions, *offsets);
    }
    return out;
}

// `drivers` has to come from the same project, since rows are read from one and drives from the
// other. An unknown uid gives no explanation at all; a summary gets its span, and a leaf its drive
// with its successors.
std::optional<TaskDateExplanation> explainTaskDates(Project const& project, DateDrivers const& drivers,
                                                    std::string_view uid)
{
    TaskList const& tasks = project.tasks;
    std::int64_t const found = taskIndex(tasks, uid);
    if (found < 0) return std::nullopt;
    auto const row = static_cast<std::size_t>(found);
    ProjectTask const& task = tasks[row];
    EngineCalendar const* calendar = drivers.calendar.get();

    TaskDateExplanation out;
    out.calendarName = drivers.calendarName;
    if (task.constraintType != Constraint::ASAP) out.constraint = {{task.constraintType, task.constraintDate.day()}};
    if (auto const deadline = task.deadline.day()) {
        std::int64_t late = 0;
        // A finish before the deadline, or none at all, counts as 0 days late.
        if (auto const finish = task.finish.day())
            late = std::max<std::int64_t>(0, workingDaysApart(*deadline, *finish, calendar));
        out.deadline = {{*deadline, late}};
    }

    if (hasSubtasks(tasks, row)) {
        out.uid = task.uid;
        out.reason = DriveReason::summary;
        out.isSummary = true;
        std::optional<std::pair<Day, std::size_t>> first, last;
        for (std::size_t leaf : leafTasksUnder(tasks, row)) {
            // Strict comparisons keep the first leaf in order when several share the earliest
            // start or the latest finish.
            if (auto const s = tasks[leaf].start.day(); s && (!first || *s < first->first)) first = {{*s, leaf}};
            if (auto const f = tasks[leaf].finish.day(); f && (!last || *f > last->first)) last = {{*f, leaf}};
        }
        if (first && last) out.span = {{tasks[first->second].uid, tasks[last->second].uid}};
        return out;
    }

    std::int64_t const at = drivers.positionOf(uid);
    // A leaf the engine has no drive for still reports its uid, constraint and deadline.
    if (at < 0) {
        out.uid = task.uid;
        return out;
    }
    auto const self = static_cast<std::size_t>(at);
    // Assigns only the base part, so the constraint and deadline set above stay in place.
    static_cast<DateDrive&>(out) = drivers.drives[self];
    auto const links = drivers.successorsAt(self);
    auto const positions = drivers.successorPositions(self);
    for (std::size_t k = 0; k < links.size(); ++k) {
        ExplainedSuccessor e;
        static_cast<SuccessorLink&>(e) = links[k];
        e.driven = drivenFrom(drivers, static_cast<std::size_t>(positions[k]), self);
        out.successors.push_back(std::move(e));
    }
    return out;
}

// Gives one entry per drive, empty for the task itself and for tasks not connected to it. An
// unknown uid gives an empty vector.
std::vector<std::optional<PathRole>> pathRolesByPosition(DateDrivers const& drivers, std::string_view uid)
{
    std::int64_t const found = drivers.positionOf(uid);
    if (found < 0) return {};
    auto const start = static_cast<std::size_t>(found);
    std::size_t const n = drivers.drives.size();

    auto predecessors = [&](bool drivingOnly) {
        return [&drivers, drivingOnly](std::size_t at, auto&& visit) {
            auto const positions = drivers.predecessorPositions(at);
            auto const& links = drivers.drives[at].predecessors;
            for (std::size_t k = 0; k < positions.size(); ++k)
                if (positions[k] >= 0 && (!drivingOnly || links[k].driving)) visit(static_cast<std::size_t>(positions[k]));
        };
    };
    auto successors = [&](bool drivenOnly) {
        return [&drivers, drivenOnly](std::size_t at, auto&& visit) {
            for (std::int32_t next : drivers.successorPositions(at))
                if (!drivenOnly || drivenFrom(drivers, static_cast<std::size_t>(next), at))
                    visit(static_cast<std::size_t>(next));
        };
    };

    std::vector<std::optional<PathRole>> roles(n);
    std::vector<char> const before = reachableTasks(start, n, predecessors(false));
    // A driving predecessor needs driving links along the whole way. If A drives B but B does not
    // drive C, then seen from C both A and B are plain predecessors.
    std::vector<char> const driving = reachableTasks(start, n, predecessors(true));
    for (std::size_t i = 0; i < n; ++i)
        if (before[i]) roles[i] = driving[i] ? PathRole::drivingPredecessor : PathRole::predecessor;
    std::vector<char> const after = reachableTasks(start, n, successors(false));
    std::vector<char> const driven = reachableTasks(start, n, successors(true));
    // In a cycle a task can lie on both sides; the role it got as a predecessor stays.
    for (std::size_t i = 0; i < n; ++i)
        if (after[i] && !roles[i]) roles[i] = driven[i] ? PathRole::drivenSuccessor : PathRole::successor;
    return roles;
}

std::unordered_map<Text, PathRole, TextHash> taskPathRoles(DateDrivers const& drivers, std::string_view uid)
{
    std::unordered_map<Text, PathRole, TextHash> out;
    std::vector<std::optional<PathRole>> const roles = pathRolesByPosition(drivers, uid);
    // The task itself has no role and so no entry. For a repeated uid emplace keeps the role of
    // the first position.
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (roles[i]) out.emplace(drivers.drives[i].uid, *roles[i]);
    return out;
}

}  // namespace vx
