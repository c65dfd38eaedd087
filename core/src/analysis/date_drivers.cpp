#include "analysis/date_drivers.h"

#include "analysis/analysis_outline.h"
#include "schedule/engine.h"
#include "schedule/reschedule.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

namespace vx {
namespace {

// Finds the summaries a link passes through on its way from a predecessor to a
// task: the summary it was drawn from, the summary it was drawn to, or none for
// a link drawn straight between the two leaves. Only the few links a leaf does
// not draw itself come here; the links drawn on the leaf and its summaries are
// gathered once per leaf, however many of its links come through them.
class LinkPathFinder {
public:
    // `records` are the plan's rows, `drawn` tells the rows that draw links;
    // `rowOf` gives the row a uid names: its leaf, else its summary, else -1.
    LinkPathFinder(std::vector<ProjectTask const*> const& records, std::vector<char> const& drawn,
        AnalysisOutline const& outline, std::function<std::int64_t(Text const&)> rowOf)
        : records_(records)
        , drawn_(drawn)
        , outline_(outline)
        , rowOf_(std::move(rowOf))
    {
    }

    // The summaries a link from `predecessor` (the leaf at `predRow`) to the
    // leaf at `taskRow` passes through; the link is not drawn on the leaf itself.
    std::vector<Text> through(std::size_t taskRow, Text const& predecessor, std::size_t predRow)
    {
        if (taskRow != leaf_) gather(taskRow);
        for (Drawn const& d : links_) {
            if (d.from < 0 || !outline_.leafUnder(static_cast<std::size_t>(d.from), predRow)) continue;
            std::vector<Text> path;
            if (!(*d.uid == predecessor)) path.push_back(*d.uid);
            if (d.row != taskRow) path.push_back(*d.on);
            return path;
        }
        return {};
    }

private:
    // A link drawn on the leaf or one of its summaries, nearest first.
    struct Drawn {
        std::int64_t from;  // the row it is drawn from
        Text const* uid;  // as drawn
        std::size_t row;  // the row it is drawn on
        Text const* on;  // that row's uid
    };

    void gather(std::size_t taskRow)
    {
        leaf_ = taskRow;
        links_.clear();
        for (std::int64_t at = static_cast<std::int64_t>(taskRow); at >= 0;
             at = outline_.parent[static_cast<std::size_t>(at)]) {
            auto const row = static_cast<std::size_t>(at);
            if (!drawn_[row]) continue;  // most summaries draw no links: their records stay unread
            ProjectTask const& walk = *records_[row];
            for (auto const& link : walk.predecessorLinks)
                links_.push_back({rowOf_(link.predecessorUid), &link.predecessorUid, row, &walk.uid});
        }
    }

    std::vector<ProjectTask const*> const& records_;
    std::vector<char> const& drawn_;
    AnalysisOutline const& outline_;
    std::function<std::int64_t(Text const&)> rowOf_;
    std::size_t leaf_ = static_cast<std::size_t>(-1);
    std::vector<Drawn> links_;
};

constexpr std::int64_t kUndated = std::numeric_limits<std::int64_t>::min();

// Offsets are working days from the first working day of the project. Plans
// hold few distinct dates, so both directions keep a small cache. The caches
// outlive a call (fresh pages cost more than the look-ups they save); a
// generation number tells this call's entries from older ones.
class Offsets {
public:
    void reset(EngineCalendar const* cal, Day start)
    {
        calendar = cal;
        origin_ = start;
        ++generation_;
        if (byDay_.empty()) {
            byDay_.resize(kSlots);
            byOffset_.resize(kSlots);
        }
    }

    EngineCalendar const* calendar = nullptr;

    std::int64_t of(Day day)
    {
        Entry& e = byDay_[static_cast<std::uint32_t>(day) % kSlots];
        if (e.generation != generation_ || e.key != day)
            e = {day, workingDayOffset(origin_, nextWorkingDay(day, calendar), calendar), generation_};
        return e.value;
    }
    Day dayAt(std::int64_t offset)
    {
        Entry& e = byOffset_[static_cast<std::uint64_t>(offset) % kSlots];
        if (e.generation != generation_ || e.key != offset)
            e = {offset, addWorkingDays(origin_, offset, calendar), generation_};
        return static_cast<Day>(e.value);
    }

private:
    static constexpr std::size_t kSlots = 4096;
    struct Entry {
        std::int64_t key = 0;
        std::int64_t value = 0;
        std::uint64_t generation = 0;
    };
    Day origin_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<Entry> byDay_;
    std::vector<Entry> byOffset_;
};

// Where a leaf lies, as offsets: its start, and the day after its finish (its
// start for a milestone), with its length. `start` is kUndated for a task
// without a start. `run` tells the call that worked it out, so the table
// needs no clearing between calls.
struct LeafSpan {
    std::int64_t start = kUndated;
    std::int64_t next = 0;
    std::int64_t duration = 0;
    std::uint64_t run = 0;
};

// A leaf's drive; offsets, not days.
struct LeafDrive {
    DriveReason reason = DriveReason::undated;
    std::int64_t allowed = kUndated;
    std::int64_t gap = 0;
};

// The working memory of the drivers, kept between calls: for a plan of 100k
// tasks it is megabytes, and fresh pages would cost more than the work done
// in them.
struct Scratch {
    std::vector<ProjectTask const*> records;
    AnalysisOutline outline;
    std::vector<std::int64_t> leafRow;  // by leaf: its row, -1 when unknown
    // Read at random (a link's predecessor lies anywhere in the plan): on the
    // large blocks, whose pages each cover 2 MiB, so the look-ups of a large
    // plan do not each miss the address cache as well.
    ReusableVector<LeafSpan> spans;
    std::uint64_t run = 0;
    // The links of the leaf at hand: the start each allows (kUndated for
    // none), whether it drives, whether the leaf's own record draws it.
    std::vector<std::int64_t> allows;
    std::vector<char> driving;
    std::vector<char> direct;
    std::vector<std::uint32_t> pending;  // links a leaf does not draw itself
    std::vector<char> drawsLinks;  // by row: its record has links
    std::vector<std::size_t> stack;
    Offsets offsets;
    EngineInput input;
};

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

std::int64_t lagDaysOf(EngineLink const& link, double minutesPerDay)
{
    return link.lagMinutes ? clampToInt64(roundHalf(*link.lagMinutes / minutesPerDay)) : link.lag;
}

// Why each leaf starts when it does, from the dates the plan carries: the
// start each link allows, the bound of the constraint and of the project
// start, and the reason that follows. Leaves are worked out in order, each
// with its links (the input groups them by leaf, in leaf order); the span of
// a predecessor is worked out when first needed and kept.
class LeafDriver {
public:
    LeafDriver(EngineInput const& input, Scratch& s)
        : input_(input)
        , s_(s)
        , offsets_(s.offsets)
    {
        calendar_ = input.calendar.get();
        minutesPerDay_ = static_cast<double>(minutesPerWorkingDay(calendar_));
        dated_ = input.projectStart.has_value();
        if (dated_) offsets_.reset(calendar_, nextWorkingDay(*input.projectStart, calendar_));
        if (s.spans.size() < input.tasks.size()) s.spans.resize(input.tasks.size());
        run_ = ++s.run;
        linkCount_ = static_cast<std::uint32_t>(input.links.size());
    }

    Offsets& offsets() { return offsets_; }
    double minutesPerDay() const { return minutesPerDay_; }

    // The drive of leaf i, whose links are [first, last) of the input's; the
    // start each allows and whether it drives go to s.allows and s.driving,
    // from 0.
    LeafDrive drive(std::size_t i, std::uint8_t flags, std::uint32_t first, std::uint32_t last)
    {
        std::size_t const m = last - first;
        fetchAhead(last);
        s_.allows.assign(m, kUndated);
        s_.driving.assign(m, 0);
        LeafDrive drive;
        if (!dated_) return drive;
        LeafSpan const self = span(i);
        std::int64_t const e = self.start;
        if (e == kUndated) return drive;
        std::int64_t const duration = self.duration;

        bool const hasLinks = m > 0;
        std::int64_t f = 0;  // the latest start the links allow; only with links
        for (std::size_t k = 0; k < m; ++k) {
            EngineLink const& link = input_.links[first + k];
            LeafSpan const& pred = span(link.from);
            if (pred.start == kUndated) continue;
            std::int64_t const lag = lagDaysOf(link, minutesPerDay_);
            std::int64_t a = pred.next + lag;
            switch (link.type) {
            case LinkType::SS: a = pred.start + lag; break;
            case LinkType::FF: a = pred.next + lag - duration; break;
            case LinkType::SF: a = pred.start + lag - duration; break;
            case LinkType::FS: break;
            }
            s_.allows[k] = a;
            f = std::max(f, a);
        }

        EngineTask const& task = input_.tasks[i];
        std::optional<std::int64_t> u;
        Constraint const c = task.constraintType;
        if (isDatedConstraint(c) && task.constraintDate) {
            std::int64_t const d = offsets_.of(*task.constraintDate);
            if (c == Constraint::MFO || c == Constraint::FNET)
                u = d + 1 - duration;
            else if (c == Constraint::MSO || c == Constraint::SNET)
                u = d;
        }
        bool const hard = c == Constraint::MSO || c == Constraint::MFO;

        std::int64_t b = 0;
        if (hard && u)
            b = *u;
        else if (hasLinks)
            b = u ? std::max(f, *u) : f;
        else
            b = u ? std::max(std::max<std::int64_t>(0, e), *u) : std::max<std::int64_t>(0, e);

        drive.allowed = b;
        if (flags & kLeafManual)
            drive.reason = DriveReason::manual;
        else if (flags & kLeafStarted)
            drive.reason = DriveReason::started;
        else if (c == Constraint::ALAP)
            drive.reason = DriveReason::alap;
        else if (e != b) {
            drive.reason = e > b ? DriveReason::later : DriveReason::earlier;
            drive.gap = e > b ? e - b : b - e;
        } else if (u && *u == e && (hard || (hasLinks && *u > f) || (!hasLinks && e > 0))) {
            drive.reason = DriveReason::constraint;
        } else if (hasLinks) {
            bool any = false;
            for (std::size_t k = 0; k < m; ++k) {
                if (s_.allows[k] != kUndated && s_.allows[k] == e) {
                    s_.driving[k] = 1;
                    any = true;
                }
            }
            drive.reason = any ? DriveReason::predecessors : DriveReason::projectStart;
        } else {
            drive.reason = e > 0 ? DriveReason::ownDate : DriveReason::projectStart;
        }
        return drive;
    }

private:
    // Most links come from a leaf a few rows back, whose span was just worked
    // out; the rest from anywhere in the plan, and in a large plan each of
    // those would wait on memory. The spans of the predecessors of the links
    // a few leaves on are fetched while this leaf is worked out; `next` is
    // the first link after this leaf's.
    void fetchAhead(std::uint32_t next)
    {
        constexpr std::uint32_t kAhead = 16;
        std::uint32_t const to = std::min<std::uint32_t>(next + kAhead, linkCount_);
        for (std::uint32_t k = std::max(fetched_, next); k < to; ++k)
            __builtin_prefetch(&s_.spans[input_.links[k].from]);
        fetched_ = std::max(fetched_, to);
    }

    LeafSpan const& span(std::size_t j)
    {
        LeafSpan& out = s_.spans[j];
        if (out.run == run_) return out;
        EngineTask const& t = input_.tasks[j];
        out = LeafSpan {};
        out.run = run_;
        if (!t.startDate) return out;
        out.duration = knownDurationDays(t, calendar_).value_or(1);
        out.start = offsets_.of(*t.startDate);
        out.next = t.isMilestone ? out.start : t.dueDate ? offsets_.of(*t.dueDate) + 1 : out.start + out.duration;
        return out;
    }

    EngineInput const& input_;
    Scratch& s_;
    Offsets& offsets_;
    EngineCalendar const* calendar_ = nullptr;
    double minutesPerDay_ = 480;
    bool dated_ = false;
    std::uint64_t run_ = 0;
    std::uint32_t linkCount_ = 0;
    std::uint32_t fetched_ = 0;  // links whose predecessor's span is fetched
};

// Marks which links of a leaf ([first, last) of the input's) its own record
// draws: those whose predecessor the record's links name. The others come
// from summaries. Into s.direct, from 0.
void markDirectLinks(
    EngineInput const& input, Scratch& s, std::uint32_t first, std::uint32_t last, ProjectTask const& record)
{
    s.direct.assign(last - first, 0);
    List<PredecessorLink> const& own = record.predecessorLinks;
    // A short scan per link, unless both lists are long.
    if (static_cast<std::size_t>(last - first) * own.size() <= 256) {
        for (std::uint32_t k = first; k < last; ++k) {
            Text const& uid = input.ids[input.links[k].from];
            for (PredecessorLink const& l : own)
                if (l.predecessorUid == uid) {
                    s.direct[k - first] = 1;
                    break;
                }
        }
        return;
    }
    std::vector<std::string_view> uids;
    uids.reserve(own.size());
    for (PredecessorLink const& l : own) uids.push_back(l.predecessorUid.view());
    TextIndex const named(uids);
    for (std::uint32_t k = first; k < last; ++k)
        s.direct[k - first] = named.find(input.ids[input.links[k].from].view()) >= 0 ? 1 : 0;
}

// Marks in `seen` (one flag per position) every position reachable from
// `start` over `neighbours` (a function of a position calling its argument
// with each neighbour), the start left out. `seen` and `stack` are the
// caller's memory.
template <class Neighbours>
void markReachable(std::size_t start, std::size_t count, std::vector<char>& seen, std::vector<std::size_t>& stack,
    Neighbours&& neighbours)
{
    seen.assign(count, 0);
    stack.assign(1, start);
    while (!stack.empty()) {
        std::size_t const at = stack.back();
        stack.pop_back();
        neighbours(at, [&](std::size_t next) {
            if (next == start || seen[next]) return;
            seen[next] = 1;
            stack.push_back(next);
        });
    }
}

template <class Neighbours>
std::vector<char> reachableTasks(std::size_t start, std::size_t count, Neighbours&& neighbours)
{
    std::vector<char> seen;
    std::vector<std::size_t> stack;
    markReachable(start, count, seen, stack, neighbours);
    return seen;
}

// The successor drives from the task at `predecessor`: its link from it is driving.
bool drivenFrom(DateDrivers const& drivers, std::size_t successor, std::size_t predecessor)
{
    auto const positions = drivers.predecessorPositions(successor);
    auto const& links = drivers.drives[successor].predecessors;
    for (std::size_t i = 0; i < links.size(); ++i)
        if (links[i].driving && positions[i] == static_cast<std::int32_t>(predecessor)) return true;
    return false;
}

}  // namespace

char const* driveReasonName(DriveReason r)
{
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
        if (slots_[slot] == 0) slots_[slot] = static_cast<std::int32_t>(i + 1);
    }
}

std::int64_t DateDrivers::positionOf(std::string_view uid) const
{
    if (rowOfUid_) {
        std::int64_t const row = rowOfUid_->find(uid);
        return row < 0 ? -1 : driveOfRow_[static_cast<std::size_t>(row)];
    }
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
    std::int64_t const at = positionOf(uid);
    return at < 0 ? nullptr : &drives[static_cast<std::size_t>(at)];
}

// Successors of drive p lie in [start[p], start[p + 1]), in the order the
// drives and their links are listed.
struct DateDrivers::Successors {
    std::once_flag once;
    ReusableVector<SuccessorLink> links;
    ReusableVector<std::int32_t> positions;
    ReusableVector<std::uint32_t> start;
};

DateDrivers::Successors const* DateDrivers::successorTables() const
{
    if (!successors_) return nullptr;
    Successors& t = *successors_;
    std::call_once(t.once, [&] {
        std::size_t const n = drives.size();
        t.start.assign(n + 1, 0);
        for (std::int32_t from : predecessorPositions_)
            if (from >= 0) ++t.start[static_cast<std::size_t>(from) + 1];
        for (std::size_t i = 0; i < n; ++i) t.start[i + 1] += t.start[i];
        std::vector<std::uint32_t> fill(t.start.begin(), t.start.end() - 1);
        t.links.resize(t.start[n]);
        t.positions.resize(t.start[n]);
        for (std::size_t i = 0; i < n; ++i) {
            auto const positions = predecessorPositions(i);
            auto const& links = drives[i].predecessors;
            for (std::size_t k = 0; k < positions.size(); ++k) {
                if (positions[k] < 0) continue;
                std::uint32_t const slot = fill[static_cast<std::size_t>(positions[k])]++;
                t.links[slot] = {drives[i].uid, links[k].type, links[k].lagDays};
                t.positions[slot] = static_cast<std::int32_t>(i);
            }
        }
    });
    return &t;
}

std::span<SuccessorLink const> DateDrivers::successorsAt(std::size_t position) const
{
    Successors const* t = successorTables();
    if (!t || position + 1 >= t->start.size()) return {};
    return std::span<SuccessorLink const>(t->links).subspan(
        t->start[position], t->start[position + 1] - t->start[position]);
}

std::span<SuccessorLink const> DateDrivers::successorsOfTask(std::string_view uid) const
{
    std::int64_t const at = positionOf(uid);
    return at < 0 ? std::span<SuccessorLink const>() : successorsAt(static_cast<std::size_t>(at));
}

std::span<std::int32_t const> DateDrivers::predecessorPositions(std::size_t position) const
{
    if (position + 1 >= predecessorStart_.size()) return {};
    return std::span<std::int32_t const>(predecessorPositions_)
        .subspan(predecessorStart_[position], predecessorStart_[position + 1] - predecessorStart_[position]);
}

std::span<std::int32_t const> DateDrivers::successorPositions(std::size_t position) const
{
    Successors const* t = successorTables();
    if (!t || position + 1 >= t->start.size()) return {};
    return std::span<std::int32_t const>(t->positions)
        .subspan(t->start[position], t->start[position + 1] - t->start[position]);
}

std::int64_t workingDaysApart(Day a, Day b, EngineCalendar const* calendar)
{
    return workingDayOffset(nextWorkingDay(a, calendar), nextWorkingDay(b, calendar), calendar);
}

std::uint8_t leafRecordFlags(ProjectTask const& record)
{
    return static_cast<std::uint8_t>(
        (record.isManual ? kLeafManual : 0) | (record.percentComplete > 0 ? kLeafStarted : 0));
}

DateDrivers analyzeDateDrivers(Project const& project)
{
    DateDrivers out;
    out.calendar = engineCalendar(project);
    Scratch& s = scratch();
    buildEngineInput(project, out.calendar, s.input);
    EngineInput const& input = s.input;
    out.calendarName = input.calendarName;
    std::size_t const n = input.tasks.size();
    std::size_t const linkCount = input.links.size();
    auto const& links = input.links;
    LeafDriver driver(input, s);
    Offsets& offsets = driver.offsets();
    double const minutesPerDay = driver.minutesPerDay();

    auto block = std::make_shared<ReusableVector<DriveLink>>();
    ReusableVector<DriveLink>& driveLinks = *block;
    std::shared_ptr<ReusableVector<DriveLink> const> const shared = block;
    driveLinks.reserve(linkCount);
    out.drives.reserve(n);
    out.predecessorStart_.assign(n + 1, 0);
    out.predecessorPositions_.resize(linkCount);
    s.leafRow.assign(n, -1);
    s.pending.clear();

    // Each leaf with its links, in one go: the leaves are the input's tasks
    // in order, and their links follow one another in the input.
    std::uint32_t cursor = 0;
    auto takeLeaf = [&](std::size_t i, std::int64_t row, ProjectTask const* record) {
        std::uint32_t const first = cursor;
        while (cursor < linkCount && links[cursor].to == i) ++cursor;
        std::uint32_t const last = cursor;
        s.leafRow[i] = row;
        LeafDrive leaf;
        if (record) {
            markDirectLinks(input, s, first, last, *record);
            leaf = driver.drive(i, leafRecordFlags(*record), first, last);
        } else {
            // A task the plan lacks is left undated.
            s.direct.assign(last - first, 1);
            s.allows.assign(last - first, kUndated);
            s.driving.assign(last - first, 0);
        }
        out.predecessorStart_[i] = first;
        for (std::uint32_t k = first; k < last; ++k) {
            EngineLink const& link = links[k];
            std::optional<Day> allows;
            if (s.allows[k - first] != kUndated) allows = offsets.dayAt(s.allows[k - first]);
            driveLinks.push_back({input.ids[link.from], lagDaysOf(link, minutesPerDay), {}, allows, link.type,
                s.driving[k - first] != 0});
            out.predecessorPositions_[k] = static_cast<std::int32_t>(link.from);
            if (!s.direct[k - first]) s.pending.push_back(k);
        }
        std::optional<Day> allowed;
        if (leaf.allowed != kUndated) allowed = offsets.dayAt(leaf.allowed);
        out.drives.push_back(
            {input.ids[i], leaf.reason, allowed, leaf.gap, SharedRun<DriveLink>(shared, first, last - first)});
    };

    // One pass over the records: the outline, and each leaf as soon as it is
    // known to be one (once the next row is read), while its record is still
    // in cache.
    TaskList const& rows = project.tasks;
    AnalysisOutline& outline = s.outline;
    outline.start(rows.size());
    std::size_t next = 0;
    bool aligned = true;
    auto leafAt = [&](std::size_t row) {
        ProjectTask const& record = *s.records[row];
        if (!aligned || next >= n) return;
        if (!(record.uid == input.ids[next])) {
            aligned = false;
            return;
        }
        takeLeaf(next, static_cast<std::int64_t>(row), &record);
        ++next;
    };
    s.drawsLinks.resize(rows.size());
    // The first two lines of each record, and its links.
    walkRecords(rows, s.records, {0, 64}, true, [&](std::size_t r, ProjectTask const& t) {
        outline.add(t.outlineLevel);
        s.drawsLinks[r] = !t.predecessorLinks.empty();
        if (r > 0 && outline.leaf[r - 1]) leafAt(r - 1);
    });
    outline.finish();
    if (!rows.empty()) leafAt(rows.size() - 1);
    if (next < n) {
        // Looked up by uid should the engine's tasks and the leaves ever disagree.
        aligned = false;
        TaskUidIndex const byUid(rows);
        for (std::size_t i = next; i < n; ++i) {
            std::int64_t const row = byUid.find(input.ids[i]);
            takeLeaf(i, row, row < 0 ? nullptr : &rows[static_cast<std::size_t>(row)]);
        }
    }
    out.predecessorStart_[n] = static_cast<std::uint32_t>(linkCount);

    std::shared_ptr<TextIndex const> uids = rows.uidIndex();
    if (aligned && !uids->hasRepeats()) {
        out.driveOfRow_.assign(rows.size(), -1);
        for (std::size_t i = 0; i < n; ++i)
            out.driveOfRow_[static_cast<std::size_t>(s.leafRow[i])] = static_cast<std::int32_t>(i);
        out.rowOfUid_ = std::move(uids);
    } else {
        out.indexDrives();
    }

    out.successors_ = std::make_shared<DateDrivers::Successors>();

    // The summaries a link passes through, for the few links a leaf does not
    // draw itself. A uid names its leaf, else its summary.
    std::optional<TextIndex> summaries;
    std::vector<std::size_t> summaryRows;
    auto rowOf = [&](Text const& uid) -> std::int64_t {
        if (out.rowOfUid_) return out.rowOfUid_->find(uid);
        if (std::int64_t const at = out.positionOf(uid); at >= 0 && s.leafRow[static_cast<std::size_t>(at)] >= 0)
            return s.leafRow[static_cast<std::size_t>(at)];
        if (!summaries) {
            std::vector<std::string_view> keys;
            for (std::size_t r = 0; r < outline.size(); ++r) {
                if (outline.leaf[r]) continue;
                summaryRows.push_back(r);
                keys.push_back(rows[r].uid.view());
            }
            summaries.emplace(std::move(keys));
        }
        std::int64_t const at = summaries->find(uid);
        return at < 0 ? -1 : static_cast<std::int64_t>(summaryRows[static_cast<std::size_t>(at)]);
    };
    std::optional<LinkPathFinder> paths;
    // In a large plan the records and links met here have long left the
    // cache: those of the link a few places on are fetched meanwhile.
    constexpr std::size_t kPathsAhead = 4;
    for (std::size_t p = 0; p < s.pending.size(); ++p) {
        if (p + kPathsAhead < s.pending.size()) {
            std::uint32_t const ahead = s.pending[p + kPathsAhead];
            __builtin_prefetch(&driveLinks[ahead], 1);
            if (std::int64_t const r = s.leafRow[links[ahead].to]; r >= 0) {
                auto const* record = reinterpret_cast<char const*>(s.records[static_cast<std::size_t>(r)]);
                __builtin_prefetch(record);
                __builtin_prefetch(record + 64);
            }
        }
        std::uint32_t const k = s.pending[p];
        std::int64_t const row = s.leafRow[links[k].to];
        std::int64_t const predRow = s.leafRow[links[k].from];
        if (row < 0 || predRow < 0) continue;
        if (!paths) paths.emplace(s.records, s.drawsLinks, outline, rowOf);
        // The block is shared already, but nothing reads it before this returns.
        driveLinks[k].through =
            paths->through(static_cast<std::size_t>(row), input.ids[links[k].from], static_cast<std::size_t>(predRow));
    }
    return out;
}

void analyzeLeafDrives(EngineInput const& input, std::vector<std::uint8_t> const& flags, LeafDrives& out)
{
    Scratch& s = scratch();
    LeafDriver driver(input, s);
    std::size_t const n = input.tasks.size();
    std::size_t const linkCount = input.links.size();
    out.reasons.resize(n);
    out.gapDays.resize(n);
    out.linkStart.resize(n + 1);
    out.driving.resize(linkCount);
    std::uint32_t cursor = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t const first = cursor;
        while (cursor < linkCount && input.links[cursor].to == i) ++cursor;
        LeafDrive const leaf = driver.drive(i, flags[i], first, cursor);
        out.reasons[i] = leaf.reason;
        out.gapDays[i] = leaf.gap;
        out.linkStart[i] = first;
        std::copy(s.driving.begin(), s.driving.end(), out.driving.begin() + first);
    }
    out.linkStart[n] = static_cast<std::uint32_t>(linkCount);
}

void drivingPredecessorsOf(
    EngineInput const& input, LeafDrives const& drives, std::size_t start, std::vector<char>& seen)
{
    markReachable(start, input.tasks.size(), seen, scratch().stack, [&](std::size_t at, auto&& visit) {
        for (std::uint32_t k = drives.linkStart[at]; k < drives.linkStart[at + 1]; ++k)
            if (drives.driving[k]) visit(input.links[k].from);
    });
}

std::optional<TaskDateExplanation> explainTaskDates(
    Project const& project, DateDrivers const& drivers, std::string_view uid)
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
            if (auto const s = tasks[leaf].start.day(); s && (!first || *s < first->first)) first = {{*s, leaf}};
            if (auto const f = tasks[leaf].finish.day(); f && (!last || *f > last->first)) last = {{*f, leaf}};
        }
        if (first && last) out.span = {{tasks[first->second].uid, tasks[last->second].uid}};
        return out;
    }

    std::int64_t const at = drivers.positionOf(uid);
    if (at < 0) {
        out.uid = task.uid;
        return out;
    }
    auto const self = static_cast<std::size_t>(at);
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
                if (positions[k] >= 0 && (!drivingOnly || links[k].driving))
                    visit(static_cast<std::size_t>(positions[k]));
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
    std::vector<char> const driving = reachableTasks(start, n, predecessors(true));
    for (std::size_t i = 0; i < n; ++i)
        if (before[i]) roles[i] = driving[i] ? PathRole::drivingPredecessor : PathRole::predecessor;
    std::vector<char> const after = reachableTasks(start, n, successors(false));
    std::vector<char> const driven = reachableTasks(start, n, successors(true));
    for (std::size_t i = 0; i < n; ++i)
        if (after[i] && !roles[i]) roles[i] = driven[i] ? PathRole::drivenSuccessor : PathRole::successor;
    return roles;
}

std::unordered_map<Text, PathRole, TextHash> taskPathRoles(DateDrivers const& drivers, std::string_view uid)
{
    std::unordered_map<Text, PathRole, TextHash> out;
    std::vector<std::optional<PathRole>> const roles = pathRolesByPosition(drivers, uid);
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (roles[i]) out.emplace(drivers.drives[i].uid, *roles[i]);
    return out;
}

}  // namespace vx
