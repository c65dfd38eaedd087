/*
 * Computes a schedule by the critical path method on whole working days. Dates become offsets from
 * the project's first working day, links become edges between task indexes, and tasks are ordered
 * so that predecessors come first. A forward pass finds early dates, a backward pass finds late
 * ones, and ALAP tasks then move to their late start before a second forward pass. Offsets turn
 * back into dates only at the end. An empty or circular plan returns early with a warning and no
 * tasks.
 */
#include "engine.h"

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

std::array<Constraint, 8> const constraintTypes = {Constraint::ASAP, Constraint::ALAP, Constraint::MSO,
                                                   Constraint::MFO,  Constraint::SNET, Constraint::SNLT,
                                                   Constraint::FNET, Constraint::FNLT};
std::array<Constraint, 6> const datedConstraintTypes = {Constraint::MSO,  Constraint::MFO,  Constraint::SNET,
                                                        Constraint::SNLT, Constraint::FNET, Constraint::FNLT};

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
    // Overflow needs both terms to have the same sign, so b alone tells which end was passed.
    // Stopping at half the range leaves room for further sums.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<std::int64_t>::max() / 2
                                                       : std::numeric_limits<std::int64_t>::min() / 2;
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

struct Edge {
    std::uint32_t from;
    std::uint32_t to;
    LinkType type;
    std::int64_t lag;
};

// Offsets in working days. ef and lf are exclusive, so a 3-day task at es 2 has ef 5 and last
// works on day 4, while c and dl name a day itself and mean something only with hasC and hasDl.
// For a started task ef - es can differ from dur.
struct Work {
    std::int64_t dur = 0, es = 0, ef = 0, ls = 0, lf = 0, c = 0, dl = 0;
    bool started = false, done = false, hasC = false, hasDl = false, hasPred = false;
};

// The earliest start one link allows. Links that bind the finish subtract the task's own duration:
// FF with pred.ef 5, lag 0 and dur 2 gives start 3.
std::int64_t candidateStart(Edge const& e, Work const& pred, Work const& self)
{
    switch (e.type) {
    case LinkType::FS: return add(pred.ef, e.lag);
    case LinkType::SS: return add(pred.es, e.lag);
    case LinkType::FF: return add(add(pred.ef, e.lag), -self.dur);
    case LinkType::SF: return add(add(pred.es, e.lag), -self.dur);
    }
    return pred.ef;
}

// The mirror of candidateStart: the latest finish that still lets the successor keep its late
// dates. Links that bind this task's start add its duration, so SS with succ.ls 4, lag 1 and dur 3
// gives finish 6 and start 3.
std::int64_t candidateLateFinish(Edge const& e, Work const& succ, Work const& self)
{
    switch (e.type) {
    case LinkType::FS: return add(succ.ls, -e.lag);
    case LinkType::SS: return add(add(succ.ls, -e.lag), self.dur);
    case LinkType::FF: return add(succ.lf, -e.lag);
    case LinkType::SF: return add(add(succ.lf, -e.lag), self.dur);
    }
    return succ.ls;
}

// Must run after the links have been applied: SNET and FNET can only push a task later, while MSO
// and MFO replace what the links gave, even with a day before the one a predecessor allows.
// Started tasks keep their recorded dates.
void applyConstraint(Work& w, Constraint type)
{
    if (w.started || !w.hasC) return;
    switch (type) {
    case Constraint::SNET:
        if (w.es < w.c) {
            w.es = w.c;
            w.ef = add(w.es, w.dur);
        }
        break;
    case Constraint::MSO:
        w.es = w.c;
        w.ef = add(w.es, w.dur);
        break;
    case Constraint::FNET:
        // The constraint day is the last day worked, so the exclusive finish is one more: c 4 and
        // dur 3 give ef 5 and es 2. A task of no length sits on the day itself.
        if (w.dur >= 1) {
            if (w.ef < w.c + 1) {
                w.ef = w.c + 1;
                w.es = w.ef - w.dur;
            }
        } else if (w.es < w.c) {
            w.es = w.ef = w.c;
        }
        break;
    case Constraint::MFO:
        if (w.dur >= 1) {
            w.ef = w.c + 1;
            w.es = w.ef - w.dur;
        } else {
            w.es = w.ef = w.c;
        }
        break;
    default: break;
    }
}

std::string violationMessage(Constraint type, std::string const& es, std::string const& ef, std::string const& c)
{
    switch (type) {
    case Constraint::SNET: return "Started " + es + ", before the \"start no earlier than " + c + "\" constraint";
    case Constraint::SNLT: return "Scheduled to start " + es + " but must start no later than " + c;
    case Constraint::MSO: return "Scheduled to start " + es + " but must start on " + c;
    case Constraint::FNET: return "Scheduled to finish " + ef + ", before the \"finish no earlier than " + c + "\" constraint";
    case Constraint::FNLT: return "Scheduled to finish " + ef + " but must finish no later than " + c;
    case Constraint::MFO: return "Scheduled to finish " + ef + " but must finish on " + c;
    default: return {};
    }
}

}  // namespace

ScheduleResult computeSchedule(ScheduleInput const& input, Day today)
{
    EngineCalendar const* cal = input.calendar ? input.calendar.get() : &everyDay();
    ScheduleResult result;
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
        return result;
    }

    // Offsets count working days from the project start; a date on a day off
    // counts as the next working day, which the running count gives for free.
    std::int64_t const base = cal->workingBefore(ps);
    // With a Monday start and a Monday to Friday week, Saturday and the next Monday both give 5.
    // Dates before the start can give negative offsets.
    auto offsetOf = [&](Day d) { return cal->workingBefore(d) - base; };
    auto dateAt = [&](std::int64_t k) { return addWorkingDays(ps, k, cal); };
    std::int64_t const statusOffset = offsetOf(status);
    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));

    // Links become edges, in task order and link order; a link to an id the
    // input lacks is ignored.
    std::optional<TextIndex> ids;
    // The hint is used only if the task there has the linked id. Otherwise an index is built once,
    // on first need, from views into the input; a negative answer means no such task.
    auto resolve = [&](ScheduleInputLink const& link) -> std::int64_t {
        std::int64_t hint = link.predecessorIndex;
        if (hint >= 0 && static_cast<std::size_t>(hint) < n && tasks[static_cast<std::size_t>(hint)].id == link.predecessorId)
            return hint;
        if (!ids) {
            std::vector<std::string_view> keys;
            keys.reserve(n);
            for (auto const& t : tasks) keys.push_back(t.id.view());
            ids.emplace(std::move(keys));
        }
        return ids->find(link.predecessorId.view());
    };
    std::vector<Work> w(n);
    std::vector<Edge> edges;
    // Edges are appended task by task, so those entering task i are the range from inStart[i] up
    // to inStart[i + 1]; the extra entry closes the last range.
    std::vector<std::uint32_t> inStart(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        inStart[i] = static_cast<std::uint32_t>(edges.size());
        for (auto const& link : tasks[i].predecessors) {
            std::int64_t from = resolve(link);
            if (from < 0) continue;
            // A lag in minutes wins over one in days: at 480 minutes a day, 600 is 1.25 and rounds
            // to 1.
            std::int64_t lag = link.lagMinutes ? clampSpan(clampToInt64(roundHalf(*link.lagMinutes / minutesPerDay)))
                                               : clampSpan(link.lag);
            edges.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(i), link.type, lag});
            // Set only for a link that resolved, so a task whose predecessors are all unknown is
            // placed like an unlinked one.
            w[i].hasPred = true;
        }
    }
    inStart[n] = static_cast<std::uint32_t>(edges.size());

    for (std::size_t i = 0; i < n; ++i) {
        ScheduleInputTask const& t = tasks[i];
        Work& k = w[i];
        k.done = t.status == TaskStatus::DONE;
        k.started = t.actualStart.has_value() || k.done;
        // The first match wins: milestone, positive duration in minutes, span of the two dates,
        // estimated hours, then one day. A duration of 0 minutes falls through to the dates.
        if (t.isMilestone) k.dur = 0;
        else if (t.originalDurationMinutes && *t.originalDurationMinutes > 0)
            k.dur = minutesToWorkingDays(*t.originalDurationMinutes, cal);
        else if (t.startDate && t.dueDate) k.dur = inclusiveWorkingDays(*t.startDate, *t.dueDate, cal);
        else if (t.estimatedHours && *t.estimatedHours != 0)
            k.dur = minutesToWorkingDays(roundHalf(*t.estimatedHours * 60), cal);
        else k.dur = 1;
        if (isDatedConstraint(t.constraintType) && t.constraintDate) {
            k.hasC = true;
            k.c = offsetOf(*t.constraintDate);
        }
        if (t.deadline) {
            k.hasDl = true;
            k.dl = offsetOf(*t.deadline);
        }
        if (k.started) {
            std::optional<Day> s0 = t.actualStart ? t.actualStart : t.startDate;
            k.es = s0 ? offsetOf(*s0) : 0;
            if (k.done) {
                std::optional<Day> f0 = t.dueDate ? t.dueDate : s0;
                // At least one day long: start 3 with a due date at 1 gives finish 4.
                k.ef = std::max(k.es, f0 ? offsetOf(*f0) : k.es) + 1;
            } else {
                // A remaining duration of 0 is work done, not an unknown one.
                double remaining = t.remainingDurationMinutes ? *t.remainingDurationMinutes
                                                              : t.originalDurationMinutes.value_or(0);
                std::int64_t rem = minutesToWorkingDays(remaining, cal);
                // What remains is done from the status date, or from the start if that is later:
                // status 6, start 4 and 2 days left give finish 8.
                std::int64_t from = std::max(statusOffset, k.es);
                k.ef = rem > 0 ? from + rem : std::max(from, k.es + 1);
            }
        } else {
            // A task with predecessors begins at 0 and is pushed by them; its own start date
            // counts only without any, and never before the project start.
            k.es = !k.hasPred && t.startDate ? std::max<std::int64_t>(0, offsetOf(*t.startDate)) : 0;
            k.ef = add(k.es, k.dur);
        }
    }

    if (edges.empty()) {
        std::size_t open = 0;
        bool placed = false;
        for (std::size_t i = 0; i < n; ++i) {
            ScheduleInputTask const& t = tasks[i];
            if (w[i].done) continue;
            ++open;
            bool sized = !t.isMilestone && ((t.originalDurationMinutes && *t.originalDurationMinutes > 0) ||
                                            (t.estimatedHours && *t.estimatedHours > 0));
            if (t.startDate || t.dueDate || t.actualStart || t.constraintDate || sized) placed = true;
        }
        if (open > 1) result.warnings.push_back(placed ? UNLINKED_PLAN_WARNING : UNDATED_PLAN_WARNING);
    }

    // Outgoing edges grouped by predecessor, keeping edge order.
    std::vector<std::uint32_t> outStart(n + 1, 0), outEdges(edges.size());
    // Counts go one slot ahead so that the running sum gives the range starts: 2, 0 and 1 outgoing
    // edges make outStart 0, 2, 2, 3.
    for (Edge const& e : edges) ++outStart[e.from + 1];
    for (std::size_t i = 0; i < n; ++i) outStart[i + 1] += outStart[i];
    {
        std::vector<std::uint32_t> fill(outStart.begin(), outStart.end() - 1);
        for (std::uint32_t e = 0; e < edges.size(); ++e) outEdges[fill[edges[e].from]++] = e;
    }

    // Kahn's order: first in, first out, successors in edge order.
    std::vector<std::uint32_t> inDegree(n), order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) inDegree[i] = inStart[i + 1] - inStart[i];
    for (std::size_t i = 0; i < n; ++i)
        if (inDegree[i] == 0) order.push_back(static_cast<std::uint32_t>(i));
    // order is both the queue and the result. Two links between the same tasks are counted twice
    // and taken off twice, so they balance out.
    for (std::size_t head = 0; head < order.size(); ++head) {
        std::uint32_t t = order[head];
        for (std::uint32_t x = outStart[t]; x < outStart[t + 1]; ++x) {
            std::uint32_t s = edges[outEdges[x]].to;
            if (--inDegree[s] == 0) order.push_back(s);
        }
    }
    // Tasks on or behind a loop never reach an in-degree of 0 and are missing from order.
    if (order.size() < n) {
        result.warnings.push_back(kCircularWarning);
        return result;
    }

    // Each predecessor is settled before its successors are reached. Links only raise a start, so
    // the second run builds on the first; skipAlap then leaves ALAP tasks where the backward pass
    // put them.
    auto forwardPass = [&](bool skipAlap) {
        for (std::uint32_t t : order) {
            Work& k = w[t];
            if (k.started) continue;
            if (skipAlap && tasks[t].constraintType == Constraint::ALAP) continue;
            for (std::uint32_t e = inStart[t]; e < inStart[t + 1]; ++e) {
                std::int64_t candidate = candidateStart(edges[e], w[edges[e].from], k);
                if (candidate > k.es) {
                    k.es = candidate;
                    k.ef = add(k.es, k.dur);
                }
            }
            applyConstraint(k, tasks[t].constraintType);
        }
    };
    forwardPass(false);

    std::int64_t finishOffset = std::numeric_limits<std::int64_t>::min();
    // ef is exclusive, so the largest one is also the length in working days counted from the
    // project start.
    for (Work const& k : w) finishOffset = std::max(finishOffset, k.ef);
    result.durationDays = finishOffset;

    for (std::size_t i = 0; i < n; ++i) {
        Work& k = w[i];
        // Each limit is an exclusive finish and the smallest wins. A last allowed day of 4 means
        // lf 5, and SNLT on 2 with dur 3 also means 5. For an unstarted task, a limit below its
        // early finish makes the slack negative.
        k.lf = finishOffset;
        if (k.hasDl) k.lf = std::min(k.lf, k.dur == 0 ? k.dl : k.dl + 1);
        if (k.hasC) {
            Constraint type = tasks[i].constraintType;
            if (type == Constraint::FNLT || type == Constraint::MFO) k.lf = std::min(k.lf, k.dur == 0 ? k.c : k.c + 1);
            if (type == Constraint::SNLT || type == Constraint::MSO) k.lf = std::min(k.lf, add(k.c, k.dur));
        }
        k.ls = add(k.lf, -k.dur);
    }
    // Goes backward through the order, so the late dates of successors are settled before they are
    // used.
    for (std::size_t at = n; at-- > 0;) {
        std::uint32_t t = order[at];
        Work& k = w[t];
        for (std::uint32_t x = outStart[t]; x < outStart[t + 1]; ++x) {
            Edge const& e = edges[outEdges[x]];
            std::int64_t candidate = candidateLateFinish(e, w[e.to], k);
            if (candidate < k.lf) {
                k.lf = candidate;
                k.ls = add(k.lf, -k.dur);
            }
        }
    }

    bool anyAlap = false;
    for (std::size_t i = 0; i < n; ++i) {
        Work& k = w[i];
        if (tasks[i].constraintType != Constraint::ALAP || k.started) continue;
        anyAlap = true;
        // Moves a task only later. The move uses up its slack, so a moved task is reported as
        // critical.
        if (k.ls > k.es) {
            k.es = k.ls;
            k.ef = add(k.es, k.dur);
        }
    }
    // The second pass applies the constraints as the first one did, so a
    // must-start-on task keeps its day whether or not the plan has ALAP tasks.
    if (anyAlap) forwardPass(true);

    result.tasks.reserve(n);
    Day latest = ps;
    for (std::size_t i = 0; i < n; ++i) {
        Work const& k = w[i];
        ScheduleInputTask const& t = tasks[i];
        std::int64_t slack = k.ls - k.es;
        bool critical = !k.done && slack <= 0;
        std::int64_t finishDay = k.dur == 0 ? k.es : k.ef - 1;
        Day start = dateAt(k.es);
        Day finish = k.dur == 0 ? start : dateAt(finishDay);
        result.tasks.push_back({t.id, start, finish, slack, critical});
        if (critical) result.criticalPath.push_back(t.id);
        latest = std::max(latest, finish);

        // The miss is counted in working days: finishing on 7 with a deadline on 5 is 2.
        if (k.hasDl && finishDay > k.dl)
            result.deadlineMisses.push_back({t.id, *t.deadline, finish, finishDay - k.dl});
    }
    for (std::size_t i = 0; i < n; ++i) {
        Work const& k = w[i];
        ScheduleInputTask const& t = tasks[i];
        if (!k.hasC) continue;
        std::int64_t finishDay = k.dur == 0 ? k.es : k.ef - 1;
        bool broken = false, startSide = true;
        // An unstarted task already obeys SNET, MSO, FNET and MFO after applyConstraint, so these
        // break only for started ones; SNLT and FNLT can also break when links push the task too
        // late.
        switch (t.constraintType) {
        case Constraint::SNET: broken = k.es < k.c; break;
        case Constraint::SNLT: broken = k.es > k.c; break;
        case Constraint::MSO: broken = k.es != k.c; break;
        case Constraint::FNET: broken = finishDay < k.c, startSide = false; break;
        case Constraint::FNLT: broken = finishDay > k.c, startSide = false; break;
        case Constraint::MFO: broken = finishDay != k.c, startSide = false; break;
        default: break;
        }
        if (!broken) continue;
        ScheduledTask const& r = result.tasks[i];
        std::string message = violationMessage(t.constraintType, shortDateLabel(r.earliestStart),
                                               shortDateLabel(r.earliestFinish), shortDateLabel(*t.constraintDate));
        result.constraintViolations.push_back({t.id, t.constraintType, *t.constraintDate,
                                               startSide ? r.earliestStart : r.earliestFinish, false,
                                               std::move(message)});
    }
    result.projectFinish = latest;
    return result;
}

}  // namespace vx
