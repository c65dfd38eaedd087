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

std::array<Constraint, 8> const constraintTypes = {Constraint::ASAP, Constraint::ALAP, Constraint::MSO, Constraint::MFO,
    Constraint::SNET, Constraint::SNLT, Constraint::FNET, Constraint::FNLT};
std::array<Constraint, 6> const datedConstraintTypes = {
    Constraint::MSO, Constraint::MFO, Constraint::SNET, Constraint::SNLT, Constraint::FNET, Constraint::FNLT};

char const* taskStatusName(TaskStatus s)
{
    switch (s) {
    case TaskStatus::TODO: return "TODO";
    case TaskStatus::IN_PROGRESS: return "IN_PROGRESS";
    case TaskStatus::DONE: return "DONE";
    }
    return "TODO";
}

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

// The four dates of a task, side by side: a link reads two of them from the
// task at its other end, which in a large plan may lie anywhere, so they
// share one cache line.
struct Times {
    std::int64_t es = 0, ef = 0, ls = 0, lf = 0;
};

// Per-task working state of one run. The passes walk the tasks in order and
// jump along links; what a jump reads is in `times`, the rest in small dense
// arrays read in order.
struct State {
    std::vector<Times> times;
    std::vector<std::int64_t> dur, c, dl;
    std::vector<std::uint8_t> flags;
    std::vector<Constraint> type;
    enum : std::uint8_t { Started = 1, Done = 2, HasC = 4, HasDl = 8, HasPred = 16 };
    // Sized, not cleared: the setup writes every task's duration, flags,
    // type and early dates, the backward pass's start every late date, and
    // `c` and `dl` are read only under their flags. Clearing a large plan's
    // arrays first would be megabytes of writes for nothing.
    void reset(std::size_t n)
    {
        times.resize(n);
        for (auto* v : {&dur, &c, &dl}) v->resize(n);
        flags.resize(n);
        type.resize(n);
    }
    bool is(std::size_t i, std::uint8_t f) const { return flags[i] & f; }
};

constexpr std::size_t kAhead = 16;  // links fetched ahead of the passes

// A link as the forward pass reads it, grouped by successor.
struct Edge {
    std::int64_t lag;
    std::uint32_t from;
    std::uint32_t to;
    LinkType type;
};

// The same link as the backward pass reads it, grouped by predecessor.
struct OutEdge {
    std::int64_t lag;
    std::uint32_t to;
    LinkType type;
};

std::int64_t candidateStart(Edge const& e, State const& w, std::size_t self)
{
    Times const& p = w.times[e.from];
    switch (e.type) {
    case LinkType::FS: return add(p.ef, e.lag);
    case LinkType::SS: return add(p.es, e.lag);
    case LinkType::FF: return add(add(p.ef, e.lag), -w.dur[self]);
    case LinkType::SF: return add(add(p.es, e.lag), -w.dur[self]);
    }
    return p.ef;
}

std::int64_t candidateLateFinish(OutEdge const& e, State const& w, std::size_t self)
{
    Times const& s = w.times[e.to];
    switch (e.type) {
    case LinkType::FS: return add(s.ls, -e.lag);
    case LinkType::SS: return add(add(s.ls, -e.lag), w.dur[self]);
    case LinkType::FF: return add(s.lf, -e.lag);
    case LinkType::SF: return add(add(s.lf, -e.lag), w.dur[self]);
    }
    return s.ls;
}

void applyConstraint(State& w, std::size_t i, Constraint type)
{
    if (w.is(i, State::Started) || !w.is(i, State::HasC)) return;
    std::int64_t& es = w.times[i].es;
    std::int64_t& ef = w.times[i].ef;
    std::int64_t const d = w.dur[i], c = w.c[i];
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

// The arrays of one run, kept between runs: a plan of 100k tasks needs tens
// of megabytes of them, and fresh pages cost more than the passes themselves.
struct Scratch {
    State w;
    std::vector<Edge> edges;
    std::vector<OutEdge> outs;
    std::vector<std::uint32_t> inStart, outStart, fill, order, inDegree;
    std::vector<Day> dates;
    std::vector<std::int64_t> counts;
};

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

}  // namespace

ScheduleResult computeSchedule(ScheduleInput const& input, Day today)
{
    EngineInput compact;
    compact.projectStart = input.projectStart;
    compact.statusDate = input.statusDate;
    compact.calendar = input.calendar;
    compact.calendarName = input.calendarName;
    std::size_t const n = input.tasks.size();
    compact.ids.reserve(n);
    compact.tasks.reserve(n);
    for (ScheduleInputTask const& t : input.tasks) {
        compact.ids.push_back(t.id);
        compact.tasks.push_back({t.startDate, t.dueDate, t.actualStart, t.constraintDate, t.deadline, t.estimatedHours,
            t.originalDurationMinutes, t.remainingDurationMinutes, t.status, t.isMilestone, t.constraintType});
    }
    // A link names its predecessor by id; a position the builder gives is
    // taken when it holds that id. Links to ids the input lacks are ignored.
    std::optional<TextIndex> ids;
    for (std::size_t i = 0; i < n; ++i) {
        for (ScheduleInputLink const& link : input.tasks[i].predecessors) {
            std::int64_t from = link.predecessorIndex;
            if (from < 0 || static_cast<std::size_t>(from) >= n ||
                !(input.tasks[static_cast<std::size_t>(from)].id == link.predecessorId)) {
                if (!ids) {
                    std::vector<std::string_view> keys;
                    keys.reserve(n);
                    for (auto const& t : input.tasks) keys.push_back(t.id.view());
                    ids.emplace(keys);
                }
                from = ids->find(link.predecessorId.view());
            }
            if (from < 0) continue;
            compact.links.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(i), link.type,
                link.lag, link.lagMinutes});
        }
    }
    return computeEngineSchedule(compact, today);
}

ScheduleResult computeEngineSchedule(EngineInput const& input, Day today)
{
    ScheduleResult result;
    computeEngineSchedule(input, today, result);
    return result;
}

void computeEngineSchedule(EngineInput const& input, Day today, ScheduleResult& result)
{
    EngineCalendar const* cal = input.calendar ? input.calendar.get() : &everyDay();
    result.tasks.clear();
    result.criticalPath.clear();
    result.warnings.clear();
    result.constraintViolations.clear();
    result.deadlineMisses.clear();
    result.durationDays = 0;
    result.calendarUsed = input.calendarName;
    Day const ps = nextWorkingDay(input.projectStart.value_or(today), cal);
    Day const status = input.statusDate.value_or(today);
    result.projectStart = ps;
    result.projectFinish = ps;
    result.statusDate = status;

    auto const& tasks = input.tasks;
    std::size_t const n = tasks.size();
    if (n == 0) {
        result.warnings.push_back(kNoTasksWarning);
        return;
    }
    thread_local Scratch scratch;
    State& w = scratch.w;
    w.reset(n);
    auto& edges = scratch.edges;
    edges.clear();

    // Offsets count working days from the project start; a date on a day off
    // counts as the next working day, which the running count gives for free.
    std::int64_t const base = cal->workingBefore(ps);
    // Large plans keep their dates within a few years of their start: the
    // running count of those days is taken once, into a table.
    constexpr std::int64_t kBefore = 1024;
    std::int64_t const span = n >= 4096 ? 4096 : 0;
    auto& counts = scratch.counts;
    counts.resize(static_cast<std::size_t>(span));
    for (std::int64_t k = 0; k < span; ++k) counts[static_cast<std::size_t>(k)] = cal->workingBefore(ps - kBefore + k);
    auto offsetOf = [&](Day d) {
        std::int64_t k = static_cast<std::int64_t>(d) - ps + kBefore;
        return (k >= 0 && k < span ? counts[static_cast<std::size_t>(k)] : cal->workingBefore(d)) - base;
    };
    auto dateAt = [&](std::int64_t k) { return addWorkingDays(ps, k, cal); };
    std::int64_t const statusOffset = offsetOf(status);
    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));

    // Edges grouped by successor, in link order; links out of range or not
    // grouped (inputs built by hand) are put right first.
    edges.reserve(input.links.size());
    for (EngineLink const& link : input.links) {
        if (link.from >= n || link.to >= n) continue;
        std::int64_t lag = link.lagMinutes ? clampSpan(clampToInt64(roundHalf(*link.lagMinutes / minutesPerDay)))
                                           : clampSpan(link.lag);
        edges.push_back({lag, link.from, link.to, link.type});
    }
    if (!std::is_sorted(edges.begin(), edges.end(), [](Edge const& a, Edge const& b) { return a.to < b.to; }))
        std::stable_sort(edges.begin(), edges.end(), [](Edge const& a, Edge const& b) { return a.to < b.to; });
    auto& inStart = scratch.inStart;
    inStart.assign(n + 1, 0);
    for (Edge const& e : edges) ++inStart[e.to + 1];
    for (std::size_t i = 0; i < n; ++i) inStart[i + 1] += inStart[i];

    for (std::size_t i = 0; i < n; ++i) {
        EngineTask const& t = tasks[i];
        std::uint8_t flags = inStart[i + 1] > inStart[i] ? State::HasPred : 0;
        if (t.status == TaskStatus::DONE) flags |= State::Done | State::Started;
        if (t.actualStart) flags |= State::Started;
        std::int64_t dur;
        if (t.isMilestone)
            dur = 0;
        else if (t.originalDurationMinutes && *t.originalDurationMinutes > 0)
            dur = minutesToWorkingDays(*t.originalDurationMinutes, cal);
        else if (t.startDate && t.dueDate)
            dur = inclusiveWorkingDays(*t.startDate, *t.dueDate, cal);
        else if (t.estimatedHours && *t.estimatedHours != 0)
            dur = minutesToWorkingDays(roundHalf(*t.estimatedHours * 60), cal);
        else
            dur = 1;
        w.dur[i] = dur;
        if (isDatedConstraint(t.constraintType) && t.constraintDate) {
            flags |= State::HasC;
            w.c[i] = offsetOf(*t.constraintDate);
        }
        if (t.deadline) {
            flags |= State::HasDl;
            w.dl[i] = offsetOf(*t.deadline);
        }
        w.flags[i] = flags;
        w.type[i] = t.constraintType;
        Times& times = w.times[i];
        if (flags & State::Started) {
            std::optional<Day> s0 = t.actualStart ? t.actualStart : t.startDate;
            std::int64_t es = s0 ? offsetOf(*s0) : 0;
            times.es = es;
            if (flags & State::Done) {
                std::optional<Day> f0 = t.dueDate ? t.dueDate : s0;
                times.ef = std::max(es, f0 ? offsetOf(*f0) : es) + 1;
            } else {
                // A remaining duration of 0 is work done, not an unknown one.
                double remaining =
                    t.remainingDurationMinutes ? *t.remainingDurationMinutes : t.originalDurationMinutes.value_or(0);
                std::int64_t rem = minutesToWorkingDays(remaining, cal);
                std::int64_t from = std::max(statusOffset, es);
                times.ef = rem > 0 ? from + rem : std::max(from, es + 1);
            }
        } else {
            times.es = !(flags & State::HasPred) && t.startDate ? std::max<std::int64_t>(0, offsetOf(*t.startDate)) : 0;
            times.ef = add(times.es, dur);
        }
    }

    if (edges.empty()) {
        std::size_t open = 0;
        bool placed = false;
        for (std::size_t i = 0; i < n; ++i) {
            EngineTask const& t = tasks[i];
            if (w.is(i, State::Done)) continue;
            ++open;
            bool sized = !t.isMilestone &&
                ((t.originalDurationMinutes && *t.originalDurationMinutes > 0) ||
                    (t.estimatedHours && *t.estimatedHours > 0));
            if (t.startDate || t.dueDate || t.actualStart || t.constraintDate || sized) placed = true;
        }
        if (open > 1) result.warnings.push_back(placed ? UNLINKED_PLAN_WARNING : UNDATED_PLAN_WARNING);
    }

    // Outgoing edges grouped by predecessor, keeping edge order, copied out
    // so the backward pass reads them in sequence.
    auto& outStart = scratch.outStart;
    auto& outs = scratch.outs;
    outStart.assign(n + 1, 0);
    outs.resize(edges.size());
    for (Edge const& e : edges) ++outStart[e.from + 1];
    for (std::size_t i = 0; i < n; ++i) outStart[i + 1] += outStart[i];
    scratch.fill.assign(outStart.begin(), outStart.end() - 1);
    // Links run between tasks anywhere in a large plan: the slots a few links
    // ahead are fetched while this one is written.
    std::size_t const edgeCount = edges.size();
    for (std::size_t x = 0; x < edgeCount; ++x) {
        if (x + kAhead < edgeCount) __builtin_prefetch(&outs[scratch.fill[edges[x + kAhead].from]], 1);
        Edge const& e = edges[x];
        outs[scratch.fill[e.from]++] = {e.lag, e.to, e.type};
    }

    // The passes need a topological order; every one gives the same dates, as
    // each task only reads its finished neighbours. When every link runs
    // forward in the input (the usual case), the input order is one and the
    // passes walk memory in sequence; otherwise Kahn's order (first in, first
    // out, successors in edge order), which also finds cycles.
    auto& order = scratch.order;
    order.resize(n);
    bool forward = std::all_of(edges.begin(), edges.end(), [](Edge const& e) { return e.from < e.to; });
    if (forward) {
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    } else {
        auto& inDegree = scratch.inDegree;
        inDegree.assign(n, 0);
        order.clear();
        for (std::size_t i = 0; i < n; ++i) inDegree[i] = inStart[i + 1] - inStart[i];
        for (std::size_t i = 0; i < n; ++i)
            if (inDegree[i] == 0) order.push_back(static_cast<std::uint32_t>(i));
        for (std::size_t head = 0; head < order.size(); ++head) {
            std::uint32_t t = order[head];
            for (std::uint32_t x = outStart[t]; x < outStart[t + 1]; ++x) {
                std::uint32_t s = outs[x].to;
                if (--inDegree[s] == 0) order.push_back(s);
            }
        }
    }
    if (order.size() < n) {
        result.warnings.push_back(kCircularWarning);
        return;
    }

    auto forwardPass = [&](bool skipAlap) {
        for (std::uint32_t t : order) {
            // Every link a few places ahead has its far end fetched, not only
            // the first of each task's: a task with three predecessors would
            // otherwise wait on two of them.
            for (std::size_t x = inStart[t] + kAhead, to = std::min<std::size_t>(inStart[t + 1] + kAhead, edgeCount);
                 x < to; ++x)
                __builtin_prefetch(&w.times[edges[x].from]);
            if (w.is(t, State::Started)) continue;
            Constraint type = w.type[t];
            if (skipAlap && type == Constraint::ALAP) continue;
            Times& times = w.times[t];
            for (std::uint32_t e = inStart[t]; e < inStart[t + 1]; ++e) {
                std::int64_t candidate = candidateStart(edges[e], w, t);
                if (candidate > times.es) {
                    times.es = candidate;
                    times.ef = add(candidate, w.dur[t]);
                }
            }
            applyConstraint(w, t, type);
        }
    };
    forwardPass(false);

    std::int64_t finishOffset = std::numeric_limits<std::int64_t>::min();
    for (Times const& times : w.times) finishOffset = std::max(finishOffset, times.ef);
    result.durationDays = finishOffset;

    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t lf = finishOffset, d = w.dur[i];
        if (w.is(i, State::HasDl)) lf = std::min(lf, d == 0 ? w.dl[i] : w.dl[i] + 1);
        if (w.is(i, State::HasC)) {
            Constraint type = w.type[i];
            if (type == Constraint::FNLT || type == Constraint::MFO) lf = std::min(lf, d == 0 ? w.c[i] : w.c[i] + 1);
            if (type == Constraint::SNLT || type == Constraint::MSO) lf = std::min(lf, add(w.c[i], d));
        }
        w.times[i].lf = lf;
        w.times[i].ls = add(lf, -d);
    }
    for (std::size_t at = n; at-- > 0;) {
        std::uint32_t t = order[at];
        Times& times = w.times[t];
        for (std::size_t x = outStart[t] > kAhead ? outStart[t] - kAhead : 0,
                         to = outStart[t + 1] > kAhead ? outStart[t + 1] - kAhead : 0;
             x < to; ++x)
            __builtin_prefetch(&w.times[outs[x].to]);
        for (std::uint32_t x = outStart[t]; x < outStart[t + 1]; ++x) {
            std::int64_t candidate = candidateLateFinish(outs[x], w, t);
            if (candidate < times.lf) {
                times.lf = candidate;
                times.ls = add(candidate, -w.dur[t]);
            }
        }
    }

    bool anyAlap = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (w.type[i] != Constraint::ALAP || w.is(i, State::Started)) continue;
        anyAlap = true;
        Times& times = w.times[i];
        if (times.ls > times.es) {
            times.es = times.ls;
            times.ef = add(times.es, w.dur[i]);
        }
    }
    // The second pass applies the constraints as the first one did, so a
    // must-start-on task keeps its day whether or not the plan has ALAP tasks.
    if (anyAlap) forwardPass(true);

    // Offsets back to dates. A plan spans far fewer working days than it has
    // tasks, so each day of its span is converted once, into a table.
    std::int64_t low = std::numeric_limits<std::int64_t>::max(), high = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < n; ++i) {
        Times const& times = w.times[i];
        low = std::min(low, times.es);
        high = std::max(high, w.dur[i] == 0 ? times.es : times.ef - 1);
    }
    auto& dates = scratch.dates;
    bool table = high - low < static_cast<std::int64_t>(n);
    if (table) {
        dates.resize(static_cast<std::size_t>(high - low + 1));
        for (std::int64_t k = low; k <= high; ++k) dates[static_cast<std::size_t>(k - low)] = dateAt(k);
    }
    auto dateOf = [&](std::int64_t k) { return table ? dates[static_cast<std::size_t>(k - low)] : dateAt(k); };

    result.tasks.reserve(n);
    Day latest = ps;
    // The input's records are read again only for the few tasks that miss a
    // deadline or break a constraint: in a large plan they are out of cache.
    for (std::size_t i = 0; i < n; ++i) {
        Text const& id = input.ids[i];
        Times const& times = w.times[i];
        std::int64_t slack = times.ls - times.es;
        bool critical = !w.is(i, State::Done) && slack <= 0;
        std::int64_t finishDay = w.dur[i] == 0 ? times.es : times.ef - 1;
        Day start = dateOf(times.es);
        Day finish = w.dur[i] == 0 ? start : dateOf(finishDay);
        result.tasks.push_back({id, start, finish, slack, critical});
        if (critical) result.criticalPath.push_back(id);
        latest = std::max(latest, finish);
        if (w.is(i, State::HasDl) && finishDay > w.dl[i])
            result.deadlineMisses.push_back({id, *tasks[i].deadline, finish, finishDay - w.dl[i]});
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!w.is(i, State::HasC)) continue;
        std::int64_t const es = w.times[i].es, c = w.c[i];
        std::int64_t finishDay = w.dur[i] == 0 ? es : w.times[i].ef - 1;
        bool broken = false, startSide = true;
        switch (w.type[i]) {
        case Constraint::SNET: broken = es < c; break;
        case Constraint::SNLT: broken = es > c; break;
        case Constraint::MSO: broken = es != c; break;
        case Constraint::FNET: broken = finishDay < c, startSide = false; break;
        case Constraint::FNLT: broken = finishDay > c, startSide = false; break;
        case Constraint::MFO: broken = finishDay != c, startSide = false; break;
        default: break;
        }
        if (!broken) continue;
        EngineTask const& t = tasks[i];
        ScheduledTask const& r = result.tasks[i];
        std::string message = violationMessage(t.constraintType, shortDateLabel(r.earliestStart),
            shortDateLabel(r.earliestFinish), shortDateLabel(*t.constraintDate));
        result.constraintViolations.push_back({input.ids[i], t.constraintType, *t.constraintDate,
            startSide ? r.earliestStart : r.earliestFinish, false, std::move(message)});
    }
    result.projectFinish = latest;
}

}  // namespace vx
