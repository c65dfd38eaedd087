#include "schedule/reschedule.h"

#include "base/ascii.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace vx {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr int kAhead = 8;  // rows fetched ahead of a pass over the records

// Uids are nearly always small decimal numbers, most given out in row order.
// Such a uid finds its row in a table indexed by its value: a link to a
// nearby task then reads memory the pass has just touched, where a hash
// index would read a random slot of a table as large as the plan.
std::uint32_t smallUid(std::string_view uid, std::size_t limit)
{
    // Only the canonical form ("12", not "012" or "+12"): texts that differ
    // are different uids.
    if (uid.empty() || uid.size() > 9 || (uid[0] == '0' && uid.size() > 1)) return kNone;
    std::uint32_t value = 0;
    for (char c : uid) {
        if (!isAsciiDigit(c)) return kNone;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value < limit ? value : kNone;
}

// A link as a row gives it: where it is in the plan's link list (which
// outlives the read) and its uid read as a number. Kept small: a large plan
// has as many of these as tasks and more, written once and read once.
struct RowLink {
    std::uint32_t row;
    std::uint32_t number;  // smallUid of the predecessor, or kNone
    PredecessorLink const* link;
};

// The outline of a plan, read in one pass over its records: each row's
// record and level, where its subtree ends, whether it is a leaf and its
// place among the leaves, the links of every row, and a uid index. Each leaf
// is handed to a visitor while its record is still in cache, so the plan's
// records are walked once however many facts are taken from them.
struct Outline {
    std::vector<TaskRef const*> refs;
    std::vector<int> levels;
    std::vector<std::uint32_t> end;
    std::vector<std::uint32_t> parent;  // the row whose subtree holds this one, or kNone
    std::vector<std::uint32_t> leafAt;  // kNone for rows with subtasks
    std::vector<std::uint32_t> leafRows;
    std::vector<RowLink> links;
    std::vector<std::uint32_t> stack;
    std::vector<std::uint32_t> rowOfNumber;  // first row of each smallUid, kNone if none
    std::size_t numberLimit = 0;
    std::shared_ptr<TextIndex const> uids;  // for the other uids, taken when one is needed

    template <class Leaf>
    void read(TaskList const& tasks, Leaf&& leaf)
    {
        std::size_t n = tasks.size();
        refs.clear();
        levels.clear();
        links.clear();
        leafRows.clear();
        refs.reserve(n);
        levels.reserve(n);
        leafAt.assign(n, kNone);
        numberLimit = 2 * n + 1024;
        rowOfNumber.assign(numberLimit, kNone);
        uids.reset();
        // The chunks of the list first: a dense walk that does not touch records.
        for (auto it = tasks.begin(); it != tasks.end(); ++it) refs.push_back(&it.ref());
        // Then the records, which lie wherever they were made: each is fetched
        // two strides ahead, and its link list one stride ahead once the
        // record's own line has come in.
        auto addLeaf = [&](std::size_t r) {
            leafAt[r] = static_cast<std::uint32_t>(leafRows.size());
            leafRows.push_back(static_cast<std::uint32_t>(r));
            leaf(task(r));
        };
        for (std::size_t r = 0; r < n; ++r) {
            if (r + 2 * kAhead < n) prefetch(r + 2 * kAhead);
            if (r + kAhead < n) __builtin_prefetch(task(r + kAhead).predecessorLinks.begin());
            ProjectTask const& t = task(r);
            std::uint32_t number = smallUid(t.uid.view(), numberLimit);
            if (number != kNone && rowOfNumber[number] == kNone) rowOfNumber[number] = static_cast<std::uint32_t>(r);
            for (PredecessorLink const& link : t.predecessorLinks) {
                links.push_back(
                    {static_cast<std::uint32_t>(r), smallUid(link.predecessorUid.view(), numberLimit), &link});
            }
            levels.push_back(t.outlineLevel);
            // A row is a leaf when the next one is not deeper.
            if (r > 0 && levels[r] <= levels[r - 1]) addLeaf(r - 1);
        }
        if (n > 0) addLeaf(n - 1);
        end.resize(n);
        // The subtree of a row ends at the next row that is not deeper.
        stack.clear();
        for (std::size_t r = n; r-- > 0;) {
            while (!stack.empty() && levels[stack.back()] > levels[r]) stack.pop_back();
            end[r] = stack.empty() ? static_cast<std::uint32_t>(n) : stack.back();
            stack.push_back(static_cast<std::uint32_t>(r));
        }
        // The parent is the nearest row before that is less deep.
        parent.resize(n);
        stack.clear();
        for (std::size_t r = 0; r < n; ++r) {
            while (!stack.empty() && levels[stack.back()] >= levels[r]) stack.pop_back();
            parent[r] = stack.empty() ? kNone : stack.back();
            stack.push_back(static_cast<std::uint32_t>(r));
        }
    }
    ProjectTask const& task(std::size_t r) const { return **refs[r]; }
    // The row of a link's predecessor, or -1.
    std::int64_t rowOf(RowLink const& link, TaskList const& tasks)
    {
        if (link.number != kNone) {
            std::uint32_t row = rowOfNumber[link.number];
            return row == kNone ? std::int64_t {-1} : std::int64_t {row};
        }
        // Every row whose uid is a small number is in the table, so only
        // other uids need the index of texts.
        if (!uids) uids = tasks.uidIndex();
        return uids->find(link.link->predecessorUid.view());
    }
    void prefetch(std::size_t r) const
    {
        auto const* p = reinterpret_cast<char const*>(refs[r]->get());
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
    }
    std::size_t size() const { return refs.size(); }
    // Calls f(leaf row) for each leaf of a row's subtree (the row itself when it is a leaf).
    template <class F>
    void forLeaves(std::size_t row, F&& f) const
    {
        if (leafAt[row] != kNone) {
            f(row);
            return;
        }
        for (std::size_t r = row + 1; r < end[row]; ++r)
            if (leafAt[r] != kNone) f(r);
    }
};

// What a summary takes from its leaves.
struct Rollup {
    std::optional<Day> start, finish;
    bool critical = false;
    std::optional<std::int64_t> slack;
    double weight = 0, weighted = 0, percentSum = 0;
    std::size_t leaves = 0;

    void addLeaf(ProjectTask const& t)
    {
        auto s = t.start.day();
        auto f = t.finish.day();
        if (s && (!start || *s < *start)) start = s;
        if (f && (!finish || *f > *finish)) finish = f;
        critical = critical || t.isCritical;
        if (t.totalSlackMinutes && (!slack || *t.totalSlackMinutes < *slack)) slack = t.totalSlackMinutes;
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
    double percent() const
    {
        if (weight > 0) return roundHalf(weighted / weight);
        return leaves ? roundHalf(percentSum / static_cast<double>(leaves)) : 0;
    }
};

struct OpenRollup {
    int level;
    Rollup rollup;
};

// The working memory of a reschedule, kept between calls: for a plan of 100k
// tasks it is tens of megabytes, and fresh pages would cost more than the
// work done in them.
struct Scratch {
    Outline outline;
    EngineInput input;
    std::vector<EngineLink> received;
    std::vector<std::uint32_t> startOf;
    std::unordered_set<std::uint64_t> seen;
    ScheduleResult result;
    std::vector<OpenRollup> stack;
    std::vector<Rollup> rollups;  // what each row handed up in the last write-back
    // The plan the last reschedule answered, while `input`, `outline` (but
    // its records), `result` and `rollups` still describe it; empty once
    // anything else has used them.
    std::weak_ptr<Project const> answered;
    Day answeredToday = 0;
    ScheduleResult previous;  // the result before the current one
    std::vector<std::uint32_t> changedRows, dirtyRows;
    std::vector<std::uint8_t> rowMarks;
};

// Whose working memory a read of the plan uses: the reschedule's own keeps
// the state an edit's reschedule starts from, which the engine's input
// built for other callers (the date drivers, after each edit while the task
// path shows) must not take away.
enum class Reader : std::uint8_t { reschedule, engineInputOnly };

Scratch& scratch(Reader reader = Reader::reschedule)
{
    thread_local Scratch rescheduling;
    thread_local Scratch inputOnly;
    return reader == Reader::reschedule ? rescheduling : inputOnly;
}

std::string calendarNameOf(Project const& project, double minutesPerDay)
{
    if (project.calendar) return project.calendar->name.str();
    return "Mon-Fri, " + shortestNumberText(minutesPerDay / 60) + "h";
}

// Of the links a leaf receives, the first from each leaf and of each kind
// counts; `links` is grouped by successor, each group in receiving order.
void dropRepeatedLinks(std::vector<EngineLink>& links, std::unordered_set<std::uint64_t>& seen)
{
    std::size_t out = 0;
    for (std::size_t first = 0; first < links.size();) {
        std::size_t last = first;
        while (last < links.size() && links[last].to == links[first].to) ++last;
        std::size_t groupStart = out;
        bool big = last - first > 32;
        if (big) seen.clear();
        for (std::size_t i = first; i < last; ++i) {
            EngineLink const& l = links[i];
            bool repeated = false;
            if (big) {
                repeated =
                    !seen.insert((static_cast<std::uint64_t>(l.from) << 2) | static_cast<std::uint64_t>(l.type)).second;
            } else {
                for (std::size_t j = groupStart; j < out && !repeated; ++j)
                    repeated = links[j].from == l.from && links[j].type == l.type;
            }
            if (!repeated) links[out++] = l;
        }
        first = last;
    }
    links.resize(out);
}

// What the engine reads of one leaf: progress and manual scheduling turn
// into a pinned start, a task without time into a milestone.
EngineTask engineTaskOf(ProjectTask const& t, EngineCalendar const* cal, double minutesPerDay)
{
    EngineTask e;
    e.startDate = t.start.day();
    e.dueDate = t.finish.day();
    e.estimatedHours = t.estimatedHours;
    bool const noTime = takesNoTime(t);
    if (noTime)
        e.originalDurationMinutes = 0;
    else if (t.estimatedHours)
        e.originalDurationMinutes = roundHalf(*t.estimatedHours * 60);
    bool started = t.percentComplete > 0;
    bool done = t.percentComplete >= 100;
    if (started || t.isManual) e.actualStart = e.startDate;
    // A started or manual task of unknown hours keeps the length its own
    // dates give; otherwise the engine would see no remaining work and
    // shrink it to one day, losing its finish.
    if (((started && !done) || t.isManual) && !noTime && !t.estimatedHours && e.startDate && e.dueDate)
        e.originalDurationMinutes =
            static_cast<double>(inclusiveWorkingDays(*e.startDate, *e.dueDate, cal)) * minutesPerDay;
    e.remainingDurationMinutes = e.originalDurationMinutes;
    e.status = statusFromPercent(t.percentComplete);
    e.isMilestone = noTime;
    e.constraintType = t.constraintType;
    e.constraintDate = t.constraintDate.day();
    e.deadline = t.deadline.day();
    return e;
}

// The engine's input for a plan: one task per leaf, in row order, with the
// links of every row spread to the leaves. The leaves' own facts are taken
// during the outline's read, while each record is in cache.
void buildInput(Project const& project, CalendarRef const& calendar, Scratch& s)
{
    Outline& outline = s.outline;
    EngineInput& input = s.input;
    double const m = minutesPerDayOf(project);
    EngineCalendar const* cal = calendar.get();
    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));
    input.calendar = calendar;
    input.calendarName = calendarNameOf(project, m);
    input.tasks.clear();
    input.ids.clear();

    std::optional<Day> start = project.startDate.day();
    outline.read(project.tasks, [&](ProjectTask const& t) {
        input.ids.push_back(t.uid);
        EngineTask const& e = input.tasks.emplace_back(engineTaskOf(t, cal, minutesPerDay));
        if (e.startDate && (!start || *e.startDate < *start)) start = e.startDate;
    });
    std::size_t const leaves = outline.leafRows.size();
    input.projectStart = start;
    input.statusDate = start;

    // A link from or to a summary binds every leaf of it.
    auto& received = s.received;
    received.clear();
    auto const& links = outline.links;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i + kAhead < links.size()) __builtin_prefetch(links[i + kAhead].link);
        RowLink const& row = links[i];
        std::int64_t from = outline.rowOf(row, project.tasks);
        if (from < 0) continue;
        PredecessorLink const& link = *row.link;
        double lagMinutes = link.lagMinutes ? static_cast<double>(*link.lagMinutes) : roundHalf(link.lagDays * m);
        std::int64_t lagDays = clampToInt64(roundHalf(link.lagDays));
        outline.forLeaves(static_cast<std::size_t>(from), [&](std::size_t p) {
            outline.forLeaves(row.row, [&](std::size_t leaf) {
                if (p != leaf)
                    received.push_back({outline.leafAt[p], outline.leafAt[leaf], link.type, lagDays, lagMinutes});
            });
        });
    }
    // Grouped by successor, keeping the order each leaf received its links.
    // Only links from a summary's row reach leaves out of row order; without
    // them the links are grouped as received.
    if (std::is_sorted(
            received.begin(), received.end(), [](EngineLink const& a, EngineLink const& b) { return a.to < b.to; })) {
        std::swap(input.links, received);
    } else {
        auto& startOf = s.startOf;
        startOf.assign(leaves + 1, 0);
        for (EngineLink const& l : received) ++startOf[l.to + 1];
        for (std::size_t i = 0; i < leaves; ++i) startOf[i + 1] += startOf[i];
        input.links.resize(received.size());
        for (EngineLink const& l : received) input.links[startOf[l.to]++] = l;
    }
    dropRepeatedLinks(input.links, s.seen);
}

// Reads the plan's outline and builds the engine's input, in this thread's
// working memory.
Scratch& readPlan(Project const& project, CalendarRef const& calendar, Reader reader = Reader::reschedule)
{
    Scratch& s = scratch(reader);
    s.answered.reset();
    buildInput(project, calendar, s);
    return s;
}

RescheduleSummary summaryOf(ScheduleResult& r, bool cyclic)
{
    RescheduleSummary s;
    s.projectStart = dayKey(r.projectStart);
    s.projectFinish = dayKey(r.projectFinish);
    s.warnings = r.warnings;
    s.constraintViolations = r.constraintViolations;
    s.deadlineMisses = r.deadlineMisses;
    s.cyclic = cyclic;
    s.criticalCount = cyclic ? 0 : static_cast<std::int64_t>(r.criticalPath.size());
    return s;
}

// How a task's finish must stand against its start once it is placed.
enum class Span {
    Lasting,  // a leaf that takes time finishes after it starts
    Moment,  // a leaf that takes none finishes when it starts
    RolledUp,  // a summary does not finish before it starts
};

struct Placed {
    DateText start, finish;
};

// The task's start and finish on the days the engine gives, each keeping its
// own time of day (or the usual one when it has none). Where the days cannot
// carry those times in order (a one-day task from 13:00 to 12:00 the next
// day, placed on one day), both become the day's usual times, as for a task
// without times; a moment finishes when it starts.
Placed placed(ProjectTask const& t, Day startDay, Day finishDay, Span span)
{
    Placed p {t.start.withDay(startDay, kDefaultStartTime), t.finish.withDay(finishDay, kDefaultFinishTime)};
    if (span == Span::Moment) {
        p.finish = p.start;
        return p;
    }
    // Seconds from the epoch's midnight; a time that is no real clock time
    // ("25:00:00") cannot be ordered, and is kept as written.
    auto const at = [](Day day, std::optional<int> seconds) {
        return seconds ? std::optional<std::int64_t>(std::int64_t(day) * 86400 + *seconds) : std::nullopt;
    };
    std::optional<std::int64_t> const start = at(startDay, p.start.secondsOfDay());
    std::optional<std::int64_t> const finish = at(finishDay, p.finish.secondsOfDay());
    bool const inOrder = !start || !finish || (span == Span::Lasting ? *start < *finish : *start <= *finish);
    if (!inOrder) {
        p.start = DateText().withDay(startDay, kDefaultStartTime);
        p.finish = DateText().withDay(finishDay, kDefaultFinishTime);
    }
    return p;
}

std::optional<std::int64_t> slackMinutes(std::int64_t slackDays, double m)
{
    return clampToInt64(roundHalf(static_cast<double>(slackDays) * m));
}

// Walks the rows from last to first, once: each leaf takes the engine's
// answer (`leaf` gives its new record, or null, and what it hands up), and
// each summary the rollup of its leaves. A row's subtree is the run of deeper
// rows after it, so the rollups on the stack that are deeper than the row
// belong to it. Linear in rows; no leaf's values are kept beyond the stack.
template <class Leaf, class Summarize>
void writeBack(Scratch& s, TaskList::Editor& editor, Leaf&& leaf, Summarize&& summarize)
{
    Outline const& outline = s.outline;
    auto& stack = s.stack;
    stack.clear();
    s.rollups.resize(outline.size());
    for (std::size_t r = outline.size(); r-- > 0;) {
        // Records two strides ahead; one stride ahead, once a record's line is
        // in, its link list for writing: a new record shares it, and taking a
        // share writes its count.
        if (r >= 2 * kAhead) outline.prefetch(r - 2 * kAhead);
        if (r >= kAhead) __builtin_prefetch(outline.task(r - kAhead).predecessorLinks.begin(), 1);
        int level = outline.levels[r];
        std::uint32_t const k = outline.leafAt[r];
        if (k != kNone) {
            OpenRollup& open = stack.emplace_back(OpenRollup {level, Rollup {}});
            if (auto changed = leaf(k, outline.task(r), open.rollup)) editor.set(r, std::move(changed));
            s.rollups[r] = open.rollup;
            continue;
        }
        Rollup mine;
        while (!stack.empty() && stack.back().level > level) {
            mine.merge(stack.back().rollup);
            stack.pop_back();
        }
        if (auto changed = summarize(outline.task(r), mine)) editor.set(r, std::move(changed));
        s.rollups[r] = mine;
        stack.push_back({level, mine});
    }
}

// How a reschedule reads and writes the plan.
enum class Pass : std::uint8_t {
    wholePlan,  // every record read, every row written
    changedRows,  // the kept state brought up to date with the rows an edit replaced
};

// Brings the kept state of the answered plan up to `project`, an edit of it
// that kept its rows, uids, outline, links, calendar and day length, with
// few records replaced: those rows are listed in `changedRows` and their
// leaves read again. False when the whole plan must be read.
bool readChangedRecords(Project const& project, Project const& answered, Scratch& s)
{
    TaskList const& now = project.tasks;
    TaskList const& was = answered.tasks;
    Outline& outline = s.outline;
    if (now.size() != was.size() || outline.size() != now.size() || project.calendar != answered.calendar ||
        project.minutesPerDay != answered.minutesPerDay)
        return false;
    // An edit that replaces many records gains nothing from the kept state.
    std::size_t const most = now.size() / 8 + 16;
    auto& changed = s.changedRows;
    changed.clear();
    auto before = was.begin();
    std::size_t r = 0;
    for (auto it = now.begin(); it != now.end(); ++it, ++before, ++r) {
        outline.refs[r] = &it.ref();
        if (it.ref() == before.ref()) continue;
        ProjectTask const& a = *before;
        ProjectTask const& b = *it;
        bool const sameLinks =
            a.predecessorLinks.sameAs(b.predecessorLinks) || a.predecessorLinks == b.predecessorLinks;
        if (a.uid != b.uid || a.outlineLevel != b.outlineLevel || !sameLinks || changed.size() == most) return false;
        changed.push_back(static_cast<std::uint32_t>(r));
    }
    EngineInput& input = s.input;
    EngineCalendar const* cal = input.calendar.get();
    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));
    for (std::uint32_t row : changed)
        if (std::uint32_t const k = outline.leafAt[row]; k != kNone)
            input.tasks[k] = engineTaskOf(outline.task(row), cal, minutesPerDay);
    // The plan starts on its own start or its earliest leaf's, whichever is first.
    std::optional<Day> start = project.startDate.day();
    for (EngineTask const& e : input.tasks)
        if (e.startDate && (!start || *e.startDate < *start)) start = e.startDate;
    input.projectStart = start;
    input.statusDate = start;
    return true;
}

// The write-back after readChangedRecords: only the leaves whose record or
// engine answer changed, and the summaries holding them or replaced. A
// summary merges its children's kept rollups in the order writeBack merges
// them (first child first), so its sums come out to the same bits.
template <class Leaf, class Summarize>
void writeBackChanged(Scratch& s, TaskList::Editor& editor, Leaf&& leaf, Summarize&& summarize)
{
    Outline const& outline = s.outline;
    auto& marks = s.rowMarks;
    auto& dirty = s.dirtyRows;
    marks.assign(outline.size(), 0);
    dirty.clear();
    auto markWithParents = [&](std::uint32_t r) {
        for (; r != kNone && !marks[r]; r = outline.parent[r]) {
            marks[r] = 1;
            dirty.push_back(r);
        }
    };
    for (std::uint32_t r : s.changedRows) markWithParents(r);
    auto const& now = s.result.tasks;
    auto const& before = s.previous.tasks;
    for (std::size_t k = 0; k < now.size(); ++k)
        if (!(now[k] == before[k])) markWithParents(outline.leafRows[k]);
    // Deeper rows first: a summary's children come after it.
    std::sort(dirty.begin(), dirty.end(), std::greater<>());
    for (std::uint32_t r : dirty) {
        Rollup& up = s.rollups[r];
        if (std::uint32_t const k = outline.leafAt[r]; k != kNone) {
            up = Rollup {};
            if (auto changed = leaf(k, outline.task(r), up)) editor.set(r, std::move(changed));
            continue;
        }
        Rollup mine;
        for (std::uint32_t c = r + 1; c < outline.end[r]; c = outline.end[c]) mine.merge(s.rollups[c]);
        if (auto changed = summarize(outline.task(r), mine)) editor.set(r, std::move(changed));
        up = mine;
    }
}

}  // namespace

EngineInput buildEngineInput(Project const& project, CalendarRef const& calendar)
{
    return readPlan(project, calendar, Reader::engineInputOnly).input;
}

void buildEngineInput(Project const& project, CalendarRef const& calendar, EngineInput& into)
{
    // Built where the reschedule builds it, then exchanged: the caller takes
    // the arrays just written, and the next build here reuses the caller's.
    std::swap(into, readPlan(project, calendar, Reader::engineInputOnly).input);
}

double weightedPercentComplete(std::vector<ProjectTask const*> const& leaves)
{
    Rollup r;
    for (auto const* t : leaves) r.addLeaf(*t);
    return r.percent();
}

RescheduleResult rescheduleProject(ProjectRef const& project, Day today, RescheduleReach reach)
{
    Project const& p = *project;
    Scratch& s = scratch();
    // The kept state describes the answered plan only until this run ends
    // well: a cycle or a throw leaves the next run to read the whole plan.
    ProjectRef const answered = s.answered.lock();
    s.answered.reset();
    Pass const pass = reach == RescheduleReach::changedRecords && answered && s.answeredToday == today &&
            readChangedRecords(p, *answered, s)
        ? Pass::changedRows
        : Pass::wholePlan;
    if (pass == Pass::wholePlan) readPlan(p, engineCalendar(p));
    EngineCalendar const* cal = s.input.calendar.get();
    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));
    if (pass == Pass::changedRows) std::swap(s.result, s.previous);
    ScheduleResult& result = s.result;
    computeEngineSchedule(s.input, today, result);
    RescheduleReach const reached =
        pass == Pass::changedRows ? RescheduleReach::changedRecords : RescheduleReach::wholePlan;
    if (!s.input.tasks.empty() && result.tasks.empty()) return {project, summaryOf(result, true), reached};

    double const m = minutesPerDayOf(p);
    double const h = m / 60;
    TaskList::Editor editor(p.tasks);
    auto leaf = [&](std::size_t k, ProjectTask const& t, Rollup& up) -> TaskRef {
        ScheduledTask const& st = result.tasks[k];
        Placed at = placed(t, st.earliestStart, st.earliestFinish, takesNoTime(t) ? Span::Moment : Span::Lasting);
        std::optional<std::int64_t> slack = slackMinutes(st.slackDays, m);
        std::optional<double> hours = t.isMilestone ? 0.0
            : t.estimatedHours
            ? *t.estimatedHours
            : static_cast<double>(inclusiveWorkingDays(st.earliestStart, st.earliestFinish, cal)) * h;
        if (at.start == t.start && at.finish == t.finish && t.isCritical == st.isCritical &&
            t.totalSlackMinutes == slack && t.estimatedHours == hours) {
            up.addLeaf(t);
            return nullptr;
        }
        TaskRef made = makeTaskFrom(t, [&](ProjectTask& c) {
            c.start = std::move(at.start);
            c.finish = std::move(at.finish);
            c.isCritical = st.isCritical;
            c.totalSlackMinutes = slack;
            c.estimatedHours = hours;
        });
        up.addLeaf(*made);
        // The kept input follows the plan this run answers.
        s.input.tasks[k] = engineTaskOf(*made, cal, minutesPerDay);
        return made;
    };
    auto summarize = [&](ProjectTask const& t, Rollup const& leaves) -> TaskRef {
        if (!leaves.start || !leaves.finish) return nullptr;
        Placed at = placed(t, *leaves.start, *leaves.finish, Span::RolledUp);
        std::optional<double> hours = static_cast<double>(inclusiveWorkingDays(*leaves.start, *leaves.finish, cal)) * h;
        double percent = leaves.percent();
        // A summary whose rolled-up values all hold keeps its record, so an
        // undo step holds only what really changed.
        if (at.start == t.start && at.finish == t.finish && t.isCritical == leaves.critical &&
            t.totalSlackMinutes == leaves.slack && t.estimatedHours == hours && t.percentComplete == percent)
            return nullptr;
        return makeTaskFrom(t, [&](ProjectTask& c) {
            c.start = std::move(at.start);
            c.finish = std::move(at.finish);
            c.isCritical = leaves.critical;
            c.totalSlackMinutes = leaves.slack;
            c.estimatedHours = hours;
            c.percentComplete = percent;
        });
    };
    if (pass == Pass::changedRows)
        writeBackChanged(s, editor, leaf, summarize);
    else
        writeBack(s, editor, leaf, summarize);

    TaskList tasks = editor.finish();
    DateText startDate = p.startDate.withDay(result.projectStart, kDefaultStartTime);
    DateText endDate = p.endDate.withDay(result.projectFinish, kDefaultFinishTime);
    RescheduleSummary summary = summaryOf(result, false);
    ProjectRef out = project;
    if (!tasks.sameAs(p.tasks) || startDate != p.startDate || endDate != p.endDate) {
        Project next = p;
        next.tasks = std::move(tasks);
        next.startDate = std::move(startDate);
        next.endDate = std::move(endDate);
        out = makeProject(std::move(next));
    }
    s.answered = out;
    s.answeredToday = today;
    return {std::move(out), std::move(summary), reached};
}

namespace {

// How a recheck writes the flags that changed.
enum class RecordWrites : std::uint8_t {
    newRecords,  // into copies: the plan given stays as it was
    inPlace,  // into the records themselves: nothing but the plan given holds them
};

CriticalRecheck recheck(ProjectRef const& project, Day today, RecordWrites writes)
{
    Project const& p = *project;
    CalendarRef calendar = engineCalendar(p);
    EngineCalendar const* cal = calendar.get();
    Scratch& s = readPlan(p, calendar);
    Outline const& outline = s.outline;
    CriticalRecheck out;
    for (std::uint32_t r : outline.leafRows) out.fileCriticalCount += outline.task(r).isCritical ? 1 : 0;

    // Every task with both dates stays on them: pinned at its start, with the
    // length its dates give.
    double const minutesPerDay = static_cast<double>(minutesPerWorkingDay(cal));
    for (EngineTask& e : s.input.tasks) {
        if (e.isMilestone || !e.startDate || !e.dueDate) continue;
        e.actualStart = e.startDate;
        e.originalDurationMinutes = e.remainingDurationMinutes =
            static_cast<double>(inclusiveWorkingDays(*e.startDate, *e.dueDate, cal)) * minutesPerDay;
    }
    ScheduleResult& result = s.result;
    computeEngineSchedule(s.input, today, result);
    if (!s.input.tasks.empty() && result.tasks.empty()) {
        out.project = project;
        out.criticalCount = out.fileCriticalCount;
        out.fellBack = true;
        return out;
    }

    double const m = minutesPerDayOf(p);
    TaskList::Editor editor(p.tasks);
    bool writtenInPlace = false;
    auto write = [&](ProjectTask const& t, auto&& change) -> TaskRef {
        if (writes == RecordWrites::newRecords) return makeTaskFrom(t, change);
        // Made as a mutable record and seen by no one else (recheckCriticalPathInPlace).
        change(const_cast<ProjectTask&>(t));
        writtenInPlace = true;
        return nullptr;
    };
    auto leaf = [&](std::size_t k, ProjectTask const& t, Rollup& up) -> TaskRef {
        std::optional<std::int64_t> slack = slackMinutes(result.tasks[k].slackDays, m);
        bool critical = result.tasks[k].isCritical;
        up.start = t.start.day();
        up.finish = t.finish.day();
        up.critical = critical;
        up.slack = slack;
        if (t.isCritical == critical && t.totalSlackMinutes == slack) return nullptr;
        return write(t, [&](ProjectTask& c) {
            c.isCritical = critical;
            c.totalSlackMinutes = slack;
        });
    };
    writeBack(s, editor, leaf, [&](ProjectTask const& t, Rollup const& leaves) -> TaskRef {
        // A summary its file left without dates (some programs write none)
        // takes the span of its leaves, as the first reschedule would give it:
        // otherwise it had no bar until then, and the outline the views list
        // would change under the user's first edit.
        bool const undated = (!t.start.day() || !t.finish.day()) && leaves.start && leaves.finish;
        if (!undated && t.isCritical == leaves.critical && t.totalSlackMinutes == leaves.slack) return nullptr;
        return write(t, [&](ProjectTask& c) {
            c.isCritical = leaves.critical;
            c.totalSlackMinutes = leaves.slack;
            if (!undated) return;
            c.start = t.start.withDay(*leaves.start, kDefaultStartTime);
            c.finish = t.finish.withDay(*leaves.finish, kDefaultFinishTime);
            if (!c.estimatedHours)
                c.estimatedHours =
                    static_cast<double>(inclusiveWorkingDays(*leaves.start, *leaves.finish, cal)) * m / 60;
        });
    });
    TaskList tasks = editor.finish();
    // Records changed where they lie still make a new plan value: whatever
    // watches the old one by its identity must not take it for this one.
    if (tasks.sameAs(p.tasks) && !writtenInPlace) {
        out.project = project;
    } else {
        Project next = p;
        next.tasks = std::move(tasks);
        out.project = makeProject(std::move(next));
    }
    out.criticalCount = static_cast<std::int64_t>(result.criticalPath.size());
    return out;
}

}  // namespace

CriticalRecheck recheckCriticalPath(ProjectRef const& project, Day today)
{
    return recheck(project, today, RecordWrites::newRecords);
}

CriticalRecheck recheckCriticalPathInPlace(ProjectRef plan, Day today)
{
    bool const alone = plan.use_count() == 1 && plan->tasks.heldAlone();
    return recheck(plan, today, alone ? RecordWrites::inPlace : RecordWrites::newRecords);
}

}  // namespace vx
