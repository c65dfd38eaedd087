#include "schedule/engine.h"

#include <algorithm>
#include <limits>

namespace vx {

char const* const kNoTasksWarning = "Project has no tasks";
char const* const kCircularWarning = "Circular dependency detected - schedule may be incomplete";
char const* const UNLINKED_PLAN_WARNING =
    "No task in this project depends on another, so the critical path is only the tasks that finish last, not a "
    "chain of work. Link tasks to see the real critical path.";
char const* const UNDATED_PLAN_WARNING =
    "No task in this project has dates, a duration or a dependency, so every task is placed on the first day and "
    "all of them read as critical. The critical path means nothing until tasks have dates or are linked.";

namespace {

// Offsets are counted in int64 and every duration and lag is held to
// kMaxWorkingDays, so sums over a plan stay far from overflow; the saturating
// add is a last guard for inputs built by hand.
std::int64_t add(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() / 2 : std::numeric_limits<std::int64_t>::min() / 2;
    return r;
}

std::int64_t clampSpan(std::int64_t v)
{
    return std::clamp(v, -kMaxWorkingDays, kMaxWorkingDays);
}

EngineCalendar const& everyDay()
{
    static EngineCalendar const calendar({0, 1, 2, 3, 4, 5, 6}, 8, {});
    return calendar;
}

// A task's four days, as working-day offsets from the project start: the
// first day worked and the day after the last (early and late). A link reads
// two of them from the task at its other end, which in a large plan may lie
// anywhere, so they share one cache line.
struct TaskDays {
    std::int64_t earlyStart = 0, earlyFinish = 0, lateStart = 0, lateFinish = 0;
};

// Per-task working state of one run. The passes walk the tasks in order and
// jump along links; what a jump reads is in `days`, the rest in small dense
// arrays read in order.
struct TaskStates {
    std::vector<TaskDays> days;
    std::vector<std::int64_t> duration;  // working days
    std::vector<std::int64_t> constraintOffset;  // read only under HasConstraint
    std::vector<std::int64_t> deadlineOffset;  // read only under HasDeadline
    std::vector<std::uint8_t> flags;
    std::vector<Constraint> constraint;
    enum : std::uint8_t { Started = 1, Done = 2, HasConstraint = 4, HasDeadline = 8, HasPredecessor = 16 };
    // Sized, not cleared: the setup writes every task's duration, flags,
    // constraint and early days, the backward pass's start every late day,
    // and the offsets are read only under their flags. Clearing a large
    // plan's arrays first would be megabytes of writes for nothing.
    void reset(std::size_t n)
    {
        days.resize(n);
        for (auto* v : {&duration, &constraintOffset, &deadlineOffset}) v->resize(n);
        flags.resize(n);
        constraint.resize(n);
    }
    bool is(std::size_t i, std::uint8_t f) const { return flags[i] & f; }
    // The last day worked: a zero-duration task finishes on its start day.
    std::int64_t finishDay(std::size_t i) const
    {
        return duration[i] == 0 ? days[i].earlyStart : days[i].earlyFinish - 1;
    }
};

constexpr std::size_t kAhead = 16;  // links fetched ahead of the passes

// A link as the forward passes read it, grouped by successor.
struct IncomingLink {
    std::int64_t lag;
    std::uint32_t from;
    std::uint32_t to;
    LinkType type;
};

// The same link as the backward pass reads it, grouped by predecessor.
struct OutgoingLink {
    std::int64_t lag;
    std::uint32_t to;
    LinkType type;
};

// The arrays of one run, kept between runs: a plan of 100k tasks needs tens
// of megabytes of them, and fresh pages cost more than the passes themselves.
// Links are grouped in the compressed form: task t's incoming links are
// incoming[incomingStart[t] .. incomingStart[t + 1]), its outgoing likewise.
struct Scratch {
    TaskStates tasks;
    std::vector<IncomingLink> incoming;
    std::vector<OutgoingLink> outgoing;
    std::vector<std::uint32_t> incomingStart, outgoingStart, outgoingFill;
    std::vector<std::uint32_t> order, inDegree;  // topological order and Kahn's counts
    std::vector<Day> datesOfSpan;  // the date of each offset the results name
    std::vector<std::int64_t> workingCounts;  // the calendar's running count near the start
};

// Dates to working-day offsets from the project start and back. A date on a
// day off counts as the next working day, which the calendar's running count
// of working days gives for free.
class DayOffsets {
public:
    DayOffsets(
        EngineCalendar const* calendar, Day projectStart, std::size_t taskCount, std::vector<std::int64_t>& counts)
        : calendar_(calendar)
        , projectStart_(projectStart)
        , base_(calendar->workingBefore(projectStart))
        , counts_(counts)
    {
        // Large plans keep their dates within a few years of their start:
        // the running count of those days is taken once, into a table.
        span_ = taskCount >= 4096 ? 4096 : 0;
        counts_.resize(static_cast<std::size_t>(span_));
        for (std::int64_t k = 0; k < span_; ++k)
            counts_[static_cast<std::size_t>(k)] = calendar->workingBefore(projectStart - kBefore + k);
    }
    std::int64_t offsetOf(Day d) const
    {
        std::int64_t k = static_cast<std::int64_t>(d) - projectStart_ + kBefore;
        return (k >= 0 && k < span_ ? counts_[static_cast<std::size_t>(k)] : calendar_->workingBefore(d)) - base_;
    }
    Day dateAt(std::int64_t offset) const { return addWorkingDays(projectStart_, offset, calendar_); }

private:
    static constexpr std::int64_t kBefore = 1024;
    EngineCalendar const* calendar_;
    Day projectStart_;
    std::int64_t base_;
    std::int64_t span_ = 0;
    std::vector<std::int64_t>& counts_;
};

// The result's frame, answered as it stands when there is nothing to place
// or the links form a cycle.
void startResult(EngineInput const& input, Day projectStart, Day status, ScheduleResult& result)
{
    result.tasks.clear();
    result.criticalPath.clear();
    result.warnings.clear();
    result.constraintViolations.clear();
    result.deadlineMisses.clear();
    result.durationDays = 0;
    result.calendarUsed = input.calendarName;
    result.projectStart = projectStart;
    result.projectFinish = projectStart;
    result.statusDate = status;
}

// Incoming links grouped by successor, in link order, lags in whole days;
// links out of range or not grouped (inputs built by hand) are put right first.
void groupIncomingLinks(EngineInput const& input, double minutesPerDay, Scratch& s)
{
    std::size_t const n = input.tasks.size();
    auto& incoming = s.incoming;
    incoming.clear();
    incoming.reserve(input.links.size());
    for (EngineLink const& link : input.links) {
        if (link.from >= n || link.to >= n) continue;
        std::int64_t lag = link.lagMinutes ? clampSpan(clampToInt64(roundHalf(*link.lagMinutes / minutesPerDay)))
                                           : clampSpan(link.lag);
        incoming.push_back({lag, link.from, link.to, link.type});
    }
    auto bySuccessor = [](IncomingLink const& a, IncomingLink const& b) { return a.to < b.to; };
    if (!std::is_sorted(incoming.begin(), incoming.end(), bySuccessor))
        std::stable_sort(incoming.begin(), incoming.end(), bySuccessor);
    auto& start = s.incomingStart;
    start.assign(n + 1, 0);
    for (IncomingLink const& e : incoming) ++start[e.to + 1];
    for (std::size_t i = 0; i < n; ++i) start[i + 1] += start[i];
}

// Outgoing links grouped by predecessor, keeping link order, copied out so
// the backward pass reads them in sequence.
void groupOutgoingLinks(std::size_t n, Scratch& s)
{
    auto const& incoming = s.incoming;
    auto& start = s.outgoingStart;
    auto& outgoing = s.outgoing;
    auto& fill = s.outgoingFill;
    start.assign(n + 1, 0);
    outgoing.resize(incoming.size());
    for (IncomingLink const& e : incoming) ++start[e.from + 1];
    for (std::size_t i = 0; i < n; ++i) start[i + 1] += start[i];
    fill.assign(start.begin(), start.end() - 1);
    // Links run between tasks anywhere in a large plan: the slots a few links
    // ahead are fetched while this one is written.
    std::size_t const count = incoming.size();
    for (std::size_t x = 0; x < count; ++x) {
        if (x + kAhead < count) __builtin_prefetch(&outgoing[fill[incoming[x + kAhead].from]], 1);
        IncomingLink const& e = incoming[x];
        outgoing[fill[e.from]++] = {e.lag, e.to, e.type};
    }
}

// Each task's duration, constraint and deadline as offsets, and its first
// early days: a started task where its progress puts it (remaining work laid
// after the status date), one not started at its own start when no link
// places it, else at the project start for the forward pass to move.
void setUpTasks(EngineInput const& input, DayOffsets const& offsets, std::int64_t statusOffset,
    EngineCalendar const* cal, Scratch& s)
{
    TaskStates& w = s.tasks;
    auto const& incomingStart = s.incomingStart;
    std::size_t const n = input.tasks.size();
    for (std::size_t i = 0; i < n; ++i) {
        EngineTask const& t = input.tasks[i];
        std::uint8_t flags = incomingStart[i + 1] > incomingStart[i] ? TaskStates::HasPredecessor : 0;
        if (t.status == TaskStatus::DONE) flags |= TaskStates::Done | TaskStates::Started;
        if (t.actualStart) flags |= TaskStates::Started;
        std::int64_t const duration = knownDurationDays(t, cal).value_or(1);
        w.duration[i] = duration;
        if (isDatedConstraint(t.constraintType) && t.constraintDate) {
            flags |= TaskStates::HasConstraint;
            w.constraintOffset[i] = offsets.offsetOf(*t.constraintDate);
        }
        if (t.deadline) {
            flags |= TaskStates::HasDeadline;
            w.deadlineOffset[i] = offsets.offsetOf(*t.deadline);
        }
        w.flags[i] = flags;
        w.constraint[i] = t.constraintType;
        TaskDays& days = w.days[i];
        if (flags & TaskStates::Started) {
            std::optional<Day> s0 = t.actualStart ? t.actualStart : t.startDate;
            std::int64_t es = s0 ? offsets.offsetOf(*s0) : 0;
            days.earlyStart = es;
            if (flags & TaskStates::Done) {
                std::optional<Day> f0 = t.dueDate ? t.dueDate : s0;
                days.earlyFinish = std::max(es, f0 ? offsets.offsetOf(*f0) : es) + 1;
            } else {
                // A remaining duration of 0 is work done, not an unknown one.
                double remaining =
                    t.remainingDurationMinutes ? *t.remainingDurationMinutes : t.originalDurationMinutes.value_or(0);
                std::int64_t rem = minutesToWorkingDays(remaining, cal);
                std::int64_t from = std::max(statusOffset, es);
                days.earlyFinish = rem > 0 ? from + rem : std::max(from, es + 1);
            }
        } else {
            days.earlyStart = !(flags & TaskStates::HasPredecessor) && t.startDate
                ? std::max<std::int64_t>(0, offsets.offsetOf(*t.startDate))
                : 0;
            days.earlyFinish = add(days.earlyStart, duration);
        }
    }
}

// A plan without links gets a word on what its critical path means: nothing
// links, or nothing is even placed.
void warnOfUnlinkedPlan(EngineInput const& input, TaskStates const& w, ScheduleResult& result)
{
    std::size_t open = 0;
    bool placed = false;
    for (std::size_t i = 0; i < input.tasks.size(); ++i) {
        EngineTask const& t = input.tasks[i];
        if (w.is(i, TaskStates::Done)) continue;
        ++open;
        bool sized = !t.isMilestone &&
            ((t.originalDurationMinutes && *t.originalDurationMinutes > 0) ||
                (t.estimatedHours && *t.estimatedHours > 0));
        if (t.startDate || t.dueDate || t.actualStart || t.constraintDate || sized) placed = true;
    }
    if (open > 1) result.warnings.push_back(placed ? UNLINKED_PLAN_WARNING : UNDATED_PLAN_WARNING);
}

// The passes need a topological order; every one gives the same dates, as
// each task only reads its finished neighbours. When every link runs forward
// in the input (the usual case), the input order is one and the passes walk
// memory in sequence; otherwise Kahn's order (first in, first out, successors
// in link order). False when the links form a cycle.
bool orderTasks(std::size_t n, Scratch& s)
{
    auto& order = s.order;
    order.resize(n);
    bool forward =
        std::all_of(s.incoming.begin(), s.incoming.end(), [](IncomingLink const& e) { return e.from < e.to; });
    if (forward) {
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
        return true;
    }
    auto& inDegree = s.inDegree;
    auto const& incomingStart = s.incomingStart;
    auto const& outgoingStart = s.outgoingStart;
    inDegree.assign(n, 0);
    order.clear();
    for (std::size_t i = 0; i < n; ++i) inDegree[i] = incomingStart[i + 1] - incomingStart[i];
    for (std::size_t i = 0; i < n; ++i)
        if (inDegree[i] == 0) order.push_back(static_cast<std::uint32_t>(i));
    for (std::size_t head = 0; head < order.size(); ++head) {
        std::uint32_t t = order[head];
        for (std::uint32_t x = outgoingStart[t]; x < outgoingStart[t + 1]; ++x) {
            std::uint32_t successor = s.outgoing[x].to;
            if (--inDegree[successor] == 0) order.push_back(successor);
        }
    }
    return order.size() == n;
}

std::int64_t candidateStart(IncomingLink const& e, TaskStates const& w, std::size_t self)
{
    TaskDays const& p = w.days[e.from];
    switch (e.type) {
    case LinkType::FS: return add(p.earlyFinish, e.lag);
    case LinkType::SS: return add(p.earlyStart, e.lag);
    case LinkType::FF: return add(add(p.earlyFinish, e.lag), -w.duration[self]);
    case LinkType::SF: return add(add(p.earlyStart, e.lag), -w.duration[self]);
    }
    return p.earlyFinish;
}

std::int64_t candidateLateFinish(OutgoingLink const& e, TaskStates const& w, std::size_t self)
{
    TaskDays const& s = w.days[e.to];
    switch (e.type) {
    case LinkType::FS: return add(s.lateStart, -e.lag);
    case LinkType::SS: return add(add(s.lateStart, -e.lag), w.duration[self]);
    case LinkType::FF: return add(s.lateFinish, -e.lag);
    case LinkType::SF: return add(add(s.lateFinish, -e.lag), w.duration[self]);
    }
    return s.lateStart;
}

// The dated constraints that move a task not started: SNET and FNET push it
// later, MSO and MFO put it on their day (earlier too). SNLT and FNLT only
// bound the late days.
void applyConstraint(TaskStates& w, std::size_t i, Constraint type)
{
    if (w.is(i, TaskStates::Started) || !w.is(i, TaskStates::HasConstraint)) return;
    std::int64_t& es = w.days[i].earlyStart;
    std::int64_t& ef = w.days[i].earlyFinish;
    std::int64_t const d = w.duration[i], c = w.constraintOffset[i];
    switch (type) {
    case Constraint::SNET:
        if (es < c) {
            es = c;
            ef = add(es, d);
        }
        break;
    case Constraint::MSO:
        es = c;
        ef = add(es, d);
        break;
    case Constraint::FNET:
        if (d >= 1) {
            if (ef < c + 1) {
                ef = c + 1;
                es = ef - d;
            }
        } else if (es < c) {
            es = ef = c;
        }
        break;
    case Constraint::MFO:
        if (d >= 1) {
            ef = c + 1;
            es = ef - d;
        } else {
            es = ef = c;
        }
        break;
    default: break;
    }
}

// The first forward pass moves every task not started; the one after the
// as-late-as-possible step leaves the ALAP tasks where that step put them.
enum class ForwardPass : std::uint8_t { everyTask, keepAlapTasks };

void forwardPass(Scratch& s, ForwardPass pass)
{
    TaskStates& w = s.tasks;
    auto const& incoming = s.incoming;
    auto const& incomingStart = s.incomingStart;
    std::size_t const linkCount = incoming.size();
    for (std::uint32_t t : s.order) {
        // Every link a few places ahead has its far end fetched, not only the
        // first of each task's: a task with three predecessors would
        // otherwise wait on two of them.
        for (std::size_t x = incomingStart[t] + kAhead,
                         to = std::min<std::size_t>(incomingStart[t + 1] + kAhead, linkCount);
             x < to; ++x)
            __builtin_prefetch(&w.days[incoming[x].from]);
        if (w.is(t, TaskStates::Started)) continue;
        Constraint type = w.constraint[t];
        if (pass == ForwardPass::keepAlapTasks && type == Constraint::ALAP) continue;
        TaskDays& days = w.days[t];
        for (std::uint32_t e = incomingStart[t]; e < incomingStart[t + 1]; ++e) {
            std::int64_t candidate = candidateStart(incoming[e], w, t);
            if (candidate > days.earlyStart) {
                days.earlyStart = candidate;
                days.earlyFinish = add(candidate, w.duration[t]);
            }
        }
        applyConstraint(w, t, type);
    }
}

std::int64_t projectEndOffset(TaskStates const& w)
{
    std::int64_t end = std::numeric_limits<std::int64_t>::min();
    for (TaskDays const& days : w.days) end = std::max(end, days.earlyFinish);
    return end;
}

// Late days: every task starts at the project end, lowered by its deadline
// and its finish-bounding constraints, then each link lowers its predecessor,
// successors first. Started tasks take part.
void backwardPass(Scratch& s, std::int64_t projectEnd)
{
    TaskStates& w = s.tasks;
    std::size_t const n = w.days.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t lf = projectEnd, d = w.duration[i];
        if (w.is(i, TaskStates::HasDeadline)) lf = std::min(lf, d == 0 ? w.deadlineOffset[i] : w.deadlineOffset[i] + 1);
        if (w.is(i, TaskStates::HasConstraint)) {
            Constraint type = w.constraint[i];
            std::int64_t const c = w.constraintOffset[i];
            if (type == Constraint::FNLT || type == Constraint::MFO) lf = std::min(lf, d == 0 ? c : c + 1);
            if (type == Constraint::SNLT || type == Constraint::MSO) lf = std::min(lf, add(c, d));
        }
        w.days[i].lateFinish = lf;
        w.days[i].lateStart = add(lf, -d);
    }
    auto const& outgoing = s.outgoing;
    auto const& outgoingStart = s.outgoingStart;
    for (std::size_t at = n; at-- > 0;) {
        std::uint32_t t = s.order[at];
        TaskDays& days = w.days[t];
        for (std::size_t x = outgoingStart[t] > kAhead ? outgoingStart[t] - kAhead : 0,
                         to = outgoingStart[t + 1] > kAhead ? outgoingStart[t + 1] - kAhead : 0;
             x < to; ++x)
            __builtin_prefetch(&w.days[outgoing[x].to]);
        for (std::uint32_t x = outgoingStart[t]; x < outgoingStart[t + 1]; ++x) {
            std::int64_t candidate = candidateLateFinish(outgoing[x], w, t);
            if (candidate < days.lateFinish) {
                days.lateFinish = candidate;
                days.lateStart = add(candidate, -w.duration[t]);
            }
        }
    }
}

// Moves each ALAP task not started to its late start when that is later;
// true when the plan has any such task, so the others must follow.
bool moveAlapTasks(TaskStates& w)
{
    bool anyAlap = false;
    for (std::size_t i = 0; i < w.days.size(); ++i) {
        if (w.constraint[i] != Constraint::ALAP || w.is(i, TaskStates::Started)) continue;
        anyAlap = true;
        TaskDays& days = w.days[i];
        if (days.lateStart > days.earlyStart) {
            days.earlyStart = days.lateStart;
            days.earlyFinish = add(days.earlyStart, w.duration[i]);
        }
    }
    return anyAlap;
}

// Offsets back to dates. A plan spans far fewer working days than it has
// tasks, so each day of its span is converted once, into a table.
class ResultDates {
public:
    ResultDates(TaskStates const& w, DayOffsets const& offsets, std::vector<Day>& table)
        : offsets_(offsets)
        , table_(table)
    {
        std::size_t const n = w.days.size();
        for (std::size_t i = 0; i < n; ++i) {
            low_ = std::min(low_, w.days[i].earlyStart);
            high_ = std::max(high_, w.finishDay(i));
        }
        tabled_ = high_ - low_ < static_cast<std::int64_t>(n);
        if (!tabled_) return;
        table_.resize(static_cast<std::size_t>(high_ - low_ + 1));
        for (std::int64_t k = low_; k <= high_; ++k) table_[static_cast<std::size_t>(k - low_)] = offsets.dateAt(k);
    }
    Day dateOf(std::int64_t offset) const
    {
        return tabled_ ? table_[static_cast<std::size_t>(offset - low_)] : offsets_.dateAt(offset);
    }

private:
    DayOffsets const& offsets_;
    std::vector<Day>& table_;
    std::int64_t low_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t high_ = std::numeric_limits<std::int64_t>::min();
    bool tabled_ = false;
};

// Each task's dates, slack and critical flag, the critical path, the
// deadline misses and the project finish.
void writeTaskResults(EngineInput const& input, TaskStates const& w, ResultDates const& dates, ScheduleResult& result)
{
    std::size_t const n = input.tasks.size();
    result.tasks.reserve(n);
    Day latest = result.projectStart;
    // The input's records are read again only for the few tasks that miss a
    // deadline: in a large plan they are out of cache.
    for (std::size_t i = 0; i < n; ++i) {
        Text const& id = input.ids[i];
        TaskDays const& days = w.days[i];
        std::int64_t slack = days.lateStart - days.earlyStart;
        bool critical = !w.is(i, TaskStates::Done) && slack <= 0;
        std::int64_t finishDay = w.finishDay(i);
        Day start = dates.dateOf(days.earlyStart);
        Day finish = w.duration[i] == 0 ? start : dates.dateOf(finishDay);
        result.tasks.push_back({id, start, finish, slack, critical});
        if (critical) result.criticalPath.push_back(id);
        latest = std::max(latest, finish);
        if (w.is(i, TaskStates::HasDeadline) && finishDay > w.deadlineOffset[i])
            result.deadlineMisses.push_back({id, *input.tasks[i].deadline, finish, finishDay - w.deadlineOffset[i]});
    }
    result.projectFinish = latest;
}

std::string violationMessage(Constraint type, std::string const& es, std::string const& ef, std::string const& c)
{
    switch (type) {
    case Constraint::SNET: return "Started " + es + ", before the \"start no earlier than " + c + "\" constraint";
    case Constraint::SNLT: return "Scheduled to start " + es + " but must start no later than " + c;
    case Constraint::MSO: return "Scheduled to start " + es + " but must start on " + c;
    case Constraint::FNET:
        return "Scheduled to finish " + ef + ", before the \"finish no earlier than " + c + "\" constraint";
    case Constraint::FNLT: return "Scheduled to finish " + ef + " but must finish no later than " + c;
    case Constraint::MFO: return "Scheduled to finish " + ef + " but must finish on " + c;
    default: return {};
    }
}

// Dated constraints the placed tasks break. The engine reports, never
// refuses: every violation has enforced false.
void reportViolations(EngineInput const& input, TaskStates const& w, ScheduleResult& result)
{
    for (std::size_t i = 0; i < input.tasks.size(); ++i) {
        if (!w.is(i, TaskStates::HasConstraint)) continue;
        std::int64_t const es = w.days[i].earlyStart, c = w.constraintOffset[i];
        std::int64_t const finishDay = w.finishDay(i);
        bool broken = false, startSide = true;
        switch (w.constraint[i]) {
        case Constraint::SNET: broken = es < c; break;
        case Constraint::SNLT: broken = es > c; break;
        case Constraint::MSO: broken = es != c; break;
        case Constraint::FNET: broken = finishDay < c, startSide = false; break;
        case Constraint::FNLT: broken = finishDay > c, startSide = false; break;
        case Constraint::MFO: broken = finishDay != c, startSide = false; break;
        default: break;
        }
        if (!broken) continue;
        EngineTask const& t = input.tasks[i];
        ScheduledTask const& r = result.tasks[i];
        std::string message = violationMessage(t.constraintType, shortDateLabel(r.earliestStart),
            shortDateLabel(r.earliestFinish), shortDateLabel(*t.constraintDate));
        result.constraintViolations.push_back({input.ids[i], t.constraintType, *t.constraintDate,
            startSide ? r.earliestStart : r.earliestFinish, false, std::move(message)});
    }
}

}  // namespace

std::optional<std::int64_t> knownDurationDays(EngineTask const& t, EngineCalendar const* calendar)
{
    if (t.isMilestone) return 0;
    if (t.originalDurationMinutes && *t.originalDurationMinutes > 0)
        return minutesToWorkingDays(*t.originalDurationMinutes, calendar);
    if (t.startDate && t.dueDate) return inclusiveWorkingDays(*t.startDate, *t.dueDate, calendar);
    if (t.estimatedHours && *t.estimatedHours != 0)
        return minutesToWorkingDays(roundHalf(*t.estimatedHours * 60), calendar);
    return std::nullopt;
}

void computeEngineSchedule(EngineInput const& input, Day today, ScheduleResult& result)
{
    EngineCalendar const* cal = input.calendar ? input.calendar.get() : &everyDay();
    Day const projectStart = nextWorkingDay(input.projectStart.value_or(today), cal);
    Day const status = input.statusDate.value_or(today);
    startResult(input, projectStart, status, result);
    std::size_t const n = input.tasks.size();
    if (n == 0) {
        result.warnings.push_back(kNoTasksWarning);
        return;
    }
    thread_local Scratch scratch;
    scratch.tasks.reset(n);
    DayOffsets const offsets(cal, projectStart, n, scratch.workingCounts);

    groupIncomingLinks(input, static_cast<double>(minutesPerWorkingDay(cal)), scratch);
    setUpTasks(input, offsets, offsets.offsetOf(status), cal, scratch);
    if (scratch.incoming.empty()) warnOfUnlinkedPlan(input, scratch.tasks, result);
    groupOutgoingLinks(n, scratch);
    if (!orderTasks(n, scratch)) {
        result.warnings.push_back(kCircularWarning);
        return;
    }

    forwardPass(scratch, ForwardPass::everyTask);
    std::int64_t const projectEnd = projectEndOffset(scratch.tasks);
    result.durationDays = projectEnd;
    backwardPass(scratch, projectEnd);
    // The second pass applies the constraints as the first one did, so a
    // must-start-on task keeps its day whether or not the plan has ALAP tasks.
    // Late days are not recomputed after it.
    if (moveAlapTasks(scratch.tasks)) forwardPass(scratch, ForwardPass::keepAlapTasks);

    ResultDates const dates(scratch.tasks, offsets, scratch.datesOfSpan);
    writeTaskResults(input, scratch.tasks, dates, result);
    reportViolations(input, scratch.tasks, result);
}

}  // namespace vx
