/*
 * Compares two versions of a plan: which tasks were added, removed or changed, how the finish
 * moved, and which tasks joined or left the critical path. Each plan is laid out as rows, the rows
 * are paired by uid, activity ID or outline path, and paired leaves are then compared field by
 * field. Side a is the other version and side b the current one, and row numbers index the
 * parallel vectors. Resource names and the flags for skipped fields have to be ready before fields
 * are compared. The indexes point into both plans, which must stay alive and unchanged meanwhile.
 */
#include "version_compare.h"

#include "analysis_outline.h"
#include "unicode_text.h"
#include "utf8_text.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace vx {
namespace {

// Marks a row without a counterpart. Real rows are 0 or more, so a match is tested with >= 0.
constexpr std::int64_t kNone = -1;

// One plan laid out for comparing: its rows, outline, leaves, uids and the
// names of the resources assigned to each row.
struct PlanIndex {
    // Held by reference, with pointers to its tasks in rows, so the plan has to outlive the index
    // and its task list must not change while the index is in use.
    Project const& plan;
    std::vector<ProjectTask const*> rows;
    AnalysisOutline outline;
    // In plan order. Summaries appear in rows but not here; task counts, the latest finish and the
    // lists of changes are built from these rows alone.
    std::vector<std::size_t> leaves;
    TaskUidIndex uids;
    double minutesPerDay;
    // Empty until collectResourceNames() runs. Comparer::fields() indexes it by row, so that call
    // has to come first; matching does not need it.
    std::vector<std::vector<Text>> resourceNames;  // by row, sorted, no repeats

    explicit PlanIndex(Project const& p)
        : plan(p), outline(p.tasks), uids(p.tasks), minutesPerDay(minutesPerDayOf(p))
    {
        rows.reserve(p.tasks.size());
        for (auto const& t : p.tasks) rows.push_back(&t);
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (outline.leaf[r]) leaves.push_back(r);
    }

    std::size_t size() const { return rows.size(); }
    ProjectTask const& at(std::size_t row) const { return *rows[row]; }
    std::int64_t rowOf(std::string_view uid) const { return uids.find(uid); }

    // Assignments to resources the plan does not list are left out.
    void collectResourceNames()
    {
        // Gives every row a list, so a task without assignments has an empty one and can still be
        // indexed.
        resourceNames.assign(rows.size(), {});
        std::vector<std::string_view> resourceUids;
        for (auto const& r : plan.resources) resourceUids.push_back(r.uid.view());
        TextIndex const resources(std::move(resourceUids));
        for (auto const& a : plan.assignments) {
            std::int64_t const row = rowOf(a.taskUid);
            std::int64_t const res = resources.find(a.resourceUid);
            if (row >= 0 && res >= 0)
                resourceNames[static_cast<std::size_t>(row)].push_back(plan.resources[static_cast<std::size_t>(res)].name);
        }
        // Names are compared, not resource uids, so two resources of the same name on one task
        // count once. The sorting is also what std::set_difference in Comparer::fields() requires.
        for (auto& names : resourceNames) {
            if (names.size() < 2) continue;
            std::sort(names.begin(), names.end());
            names.erase(std::unique(names.begin(), names.end()), names.end());
        }
    }
};

// Names for outline matching: trimmed, white space runs made one space, lower case.
std::string normalizedName(std::string_view name)
{
    // For example "  Site   Prep " is trimmed to "Site   Prep", the inner run adds a single space,
    // and lower-casing gives "site prep".
    std::string_view rest = trimWhiteSpace(name);
    std::string collapsed;
    collapsed.reserve(rest.size());
    while (!rest.empty()) {
        std::size_t const space = leadingWhiteSpace(rest);
        if (space > 0) {
            collapsed += ' ';
            rest.remove_prefix(space);
        } else {
            collapsed += rest.front();
            rest.remove_prefix(1);
        }
    }
    return lowerCaseText(collapsed);
}

// The outline path of every row: the normalized names from the top-level
// ancestor down to the row, joined with NUL.
std::vector<std::string> outlinePaths(PlanIndex const& index)
{
    std::vector<std::string> paths(index.size());
    for (std::size_t r = 0; r < index.size(); ++r) {
        std::int64_t const parent = index.outline.parent[r];
        // Extends the parent's finished path, so a parent's row has to come before the rows of its
        // children. The NUL keeps levels apart: a top-level "ab" and a "b" under "a" get different
        // paths.
        if (parent >= 0) {
            paths[r] = paths[static_cast<std::size_t>(parent)];
            paths[r] += '\0';
        }
        // A top-level row with a blank name ends up with an empty path, which matchByKey() treats
        // as having no key.
        paths[r] += normalizedName(index.at(r).name);
    }
    return paths;
}

struct Matching {
    MatchMethod method;
    std::vector<std::int64_t> bToA;     // by row of b: matched leaf row of a
    std::vector<std::int64_t> aToB;     // by row of a
    // The row maps translate predecessors, which may be summaries, and feed forEachRowMatch(). The
    // leaf maps above decide which tasks are compared.
    std::vector<std::int64_t> rowBToA;  // leaves and summaries
    std::vector<std::int64_t> rowAToB;
    // Set for leaves whose key is shared. The comparison then neither lists them as added or
    // removed nor counts them as joining or leaving the critical path.
    std::vector<char> ambiguousA;
    std::vector<char> ambiguousB;
    std::vector<AmbiguousTask> ambiguous;
    std::int64_t matched = 0;
    // Identity of each row (activity IDs or uids); empty: none.
    std::vector<std::string_view> identityA;
    std::vector<std::string_view> identityB;
    // Rows of each identity on either side.
    TextIndex identitiesA;
    TextIndex identitiesB;

    Matching(MatchMethod m, std::size_t aRows, std::size_t bRows)
        : method(m), bToA(bRows, kNone), aToB(aRows, kNone), rowBToA(bRows, kNone), rowAToB(aRows, kNone),
          ambiguousA(aRows, 0), ambiguousB(bRows, 0)
    {
    }

    // Fills the leaf maps and the row maps together, so a leaf pair is found through either. Call
    // it once per pair, as it also counts the pair.
    void matchLeaves(std::size_t a, std::size_t b)
    {
        bToA[b] = static_cast<std::int64_t>(a);
        aToB[a] = static_cast<std::int64_t>(b);
        rowBToA[b] = static_cast<std::int64_t>(a);
        rowAToB[a] = static_cast<std::int64_t>(b);
        ++matched;
    }

    // The task's identity occurs on the other side.
    bool inA(std::size_t bRow) const
    {
        // Asked about a leaf that found no partner: the identity exists in a, but on a row it
        // could not pair with, as when a summary became a leaf. A blank identity is not looked up.
        return method != MatchMethod::OutlinePathAndName && !identityB[bRow].empty() &&
               identitiesA.find(identityB[bRow]) >= 0;
    }
    bool inB(std::size_t aRow) const
    {
        return method != MatchMethod::OutlinePathAndName && !identityA[aRow].empty() &&
               identitiesB.find(identityA[aRow]) >= 0;
    }
};

// The views point into the plan's own tasks. For path matching each entry stays empty, because the
// paths are built separately and serve only as keys.
std::vector<std::string_view> identitiesOf(PlanIndex const& index, MatchMethod method)
{
    std::vector<std::string_view> ids(index.size());
    if (method == MatchMethod::OutlinePathAndName) return ids;
    for (std::size_t r = 0; r < index.size(); ++r)
        ids[r] = method == MatchMethod::Uid ? index.at(r).uid.view() : index.at(r).activityId.view();
    return ids;
}

// Keyed matching: a key held by exactly one leaf on each side matches; a key
// held by several leaves on either side matches none of them, and they are
// listed as ambiguous. Summaries whose key is unique on both sides match too.
void matchByKey(Matching& m, PlanIndex const& a, PlanIndex const& b, std::vector<std::string_view> const& keysA,
                std::vector<std::string_view> const& keysB)
{
    struct Group {
        std::vector<std::uint32_t> aLeaves;
        std::vector<std::uint32_t> bLeaves;
        int aSummaries = 0;
        int bSummaries = 0;
        // Holds the last summary seen with the key, and is read only when the count of summaries
        // is exactly 1.
        std::int64_t aSummary = kNone;
        std::int64_t bSummary = kNone;
    };
    std::unordered_map<std::string_view, Group> groups;
    groups.reserve(a.size() + b.size());
    // Keys in the order their first leaf appears. An unordered_map has no dependable order, so
    // walking these lists is what makes the ambiguous tasks come out in a repeatable order.
    std::vector<std::string_view> aOrder;
    std::vector<std::string_view> bOrder;
    auto gather = [&](PlanIndex const& side, std::vector<std::string_view> const& keys, bool isA) {
        for (std::size_t r = 0; r < side.size(); ++r) {
            // Without this test all rows with a blank key would form one group and be reported as
            // sharing an ID.
            if (keys[r].empty()) continue;
            Group& g = groups[keys[r]];
            if (side.outline.leaf[r]) {
                auto& leaves = isA ? g.aLeaves : g.bLeaves;
                // Only the first leaf of a group adds the key, so each key is visited once per
                // list.
                if (leaves.empty()) (isA ? aOrder : bOrder).push_back(keys[r]);
                leaves.push_back(static_cast<std::uint32_t>(r));
            } else {
                ++(isA ? g.aSummaries : g.bSummaries);
                (isA ? g.aSummary : g.bSummary) = static_cast<std::int64_t>(r);
            }
        }
    };
    gather(a, keysA, true);
    gather(b, keysB, false);

    auto listAmbiguous = [&](PlanIndex const& side, std::uint32_t row, bool isA) {
        auto& flag = isA ? m.ambiguousA[row] : m.ambiguousB[row];
        if (flag) return;
        flag = 1;
        m.ambiguous.push_back({isA ? 'a' : 'b', side.at(row).uid, side.at(row).name});
    };
    for (std::string_view key : bOrder) {
        Group const& g = groups[key];
        // One leaf on each side makes a pair. Two leaves in a and one in b leave all three
        // ambiguous, with b's listed first. A single leaf in b and none in a passes both tests
        // untouched, and compareVersions() decides whether it is new.
        if (g.aLeaves.size() == 1 && g.bLeaves.size() == 1) {
            m.matchLeaves(g.aLeaves[0], g.bLeaves[0]);
        } else if (g.aLeaves.size() > 1 || g.bLeaves.size() > 1) {
            for (auto row : g.bLeaves) listAmbiguous(b, row, false);
            for (auto row : g.aLeaves) listAmbiguous(a, row, true);
        }
    }
    for (std::string_view key : aOrder) {
        Group const& g = groups[key];
        // Keys that also have leaves in b were settled above, which leaves those repeated in a
        // alone.
        if (g.bLeaves.empty() && g.aLeaves.size() > 1)
            for (auto row : g.aLeaves) listAmbiguous(a, row, true);
    }
    // Map order does no harm here, because each group writes only to rows of its own. The matched
    // count is not raised, as it covers leaf pairs only.
    for (auto const& [key, g] : groups) {
        if (g.aSummaries == 1 && g.bSummaries == 1) {
            m.rowBToA[static_cast<std::size_t>(g.bSummary)] = g.aSummary;
            m.rowAToB[static_cast<std::size_t>(g.aSummary)] = g.bSummary;
        }
    }
}

Matching matchTasks(PlanIndex const& a, PlanIndex const& b, MatchMethod method)
{
    Matching m(method, a.size(), b.size());
    m.identityA = identitiesOf(a, method);
    m.identityB = identitiesOf(b, method);
    // Works on a copy, so identityA and identityB keep one entry per row. Positions in the
    // filtered lists are no longer row numbers, so identitiesA and identitiesB can only tell
    // whether an identity exists.
    auto nonEmpty = [](std::vector<std::string_view> ids) {
        ids.erase(std::remove(ids.begin(), ids.end(), std::string_view()), ids.end());
        return ids;
    };
    m.identitiesA = TextIndex(nonEmpty(m.identityA));
    m.identitiesB = TextIndex(nonEmpty(m.identityB));

    if (method == MatchMethod::Uid) {
        for (std::size_t r = 0; r < b.size(); ++r) {
            std::int64_t const other = a.rowOf(b.at(r).uid);
            if (other < 0) continue;
            auto const ar = static_cast<std::size_t>(other);
            // Two leaves make a full match. Other combinations, such as two summaries or a leaf
            // that became a summary, link only the rows. A later row of b that repeats a uid finds
            // the leaf in a already taken and stays unmatched.
            if (b.outline.leaf[r] && a.outline.leaf[ar] && m.aToB[ar] == kNone) {
                m.matchLeaves(ar, r);
            } else if (m.rowAToB[ar] == kNone) {
                m.rowBToA[r] = other;
                m.rowAToB[ar] = static_cast<std::int64_t>(r);
            }
        }
        return m;
    }
    if (method == MatchMethod::ActivityId) {
        matchByKey(m, a, b, m.identityA, m.identityB);
        return m;
    }
    // The key views point into these strings, so they have to live until matchByKey() returns.
    // Nothing kept in m refers to them.
    std::vector<std::string> const pathsA = outlinePaths(a);
    std::vector<std::string> const pathsB = outlinePaths(b);
    std::vector<std::string_view> const keysA(pathsA.begin(), pathsA.end());
    std::vector<std::string_view> const keysB(pathsB.begin(), pathsB.end());
    matchByKey(m, a, b, keysA, keysB);
    return m;
}

// The counterpart in this version of a task of the other version.
std::int64_t predecessorInB(Matching const& m, PlanIndex const& a, PlanIndex const& b, std::string_view aUid)
{
    // Under uid matching the uid is itself the key, so b is asked directly. Otherwise the task is
    // found in a first and its row is translated through the map that includes summaries.
    if (m.method == MatchMethod::Uid) return b.rowOf(aUid);
    std::int64_t const row = a.rowOf(aUid);
    return row < 0 ? kNone : m.rowAToB[static_cast<std::size_t>(row)];
}

// A flag set to true means the field is left out. notComparableFields() sets the flags and
// Comparer::fields() reads them, so a fresh value compares everything.
struct Skipped {
    bool constraint = false;
    bool deadline = false;
    bool floatField = false;
    bool critical = false;
};

std::optional<NotComparable> notComparableFields(CompareOptions const& options, Skipped& skipped)
{
    // Without a record of which fields were read from the sources, nothing is held back.
    if (!options.read) return std::nullopt;
    SourceFields const sides[2] = {options.read->a, options.read->b};
    struct Need {
        char const* field;
        bool Skipped::*flag;
        bool constraints;
        bool deadlines;
    };
    // The two booleans say whether a field needs constraints and deadlines to have been read. If
    // only a lacks deadlines, constraint stays comparable while deadline, float and critical are
    // skipped; sides then holds a, and missing holds Deadlines alone.
    Need const needs[] = {
        {"constraint", &Skipped::constraint, true, false},
        {"deadline", &Skipped::deadline, false, true},
        {"float", &Skipped::floatField, true, true},
        {"critical", &Skipped::critical, true, true},
    };
    NotComparable out;
    bool lacked[2] = {false, false};
    bool missing[2] = {false, false};  // constraints, deadlines
    for (auto const& need : needs) {
        bool skip = false;
        // Both sides are checked even after the first has failed, so that sides and missing name
        // everything that was lacking.
        for (int s = 0; s < 2; ++s) {
            bool const noConstraints = need.constraints && !sides[s].has(SourceField::Constraints);
            bool const noDeadlines = need.deadlines && !sides[s].has(SourceField::Deadlines);
            if (!noConstraints && !noDeadlines) continue;
            skip = true;
            lacked[s] = true;
            missing[0] = missing[0] || noConstraints;
            missing[1] = missing[1] || noDeadlines;
        }
        if (skip) {
            out.fields.push_back(need.field);
            skipped.*need.flag = true;
        }
    }
    if (out.fields.empty()) return std::nullopt;
    if (lacked[0]) out.sides.push_back('a');
    if (lacked[1]) out.sides.push_back('b');
    if (missing[0]) out.missing.push_back(SourceField::Constraints);
    if (missing[1]) out.missing.push_back(SourceField::Deadlines);
    return out;
}

std::int64_t lagMinutesOf(PredecessorLink const& link, double minutesPerDay)
{
    // Minutes given on the link win. Otherwise days are converted with the length of day passed
    // in: 1.5 days at 480 minutes make 720. One day of lag therefore differs between a plan with
    // 480 minutes per day and one with 600.
    if (link.lagMinutes) return *link.lagMinutes;
    return clampToInt64(roundHalf(link.lagDays * minutesPerDay));
}

// Built once in compareVersions() and used for each leaf pair. It holds references to locals of
// that function, so it must not outlive the call.
struct Comparer {
    PlanIndex const& a;
    PlanIndex const& b;
    Matching const& m;
    Skipped const& skipped;
    EngineCalendar const* calendar;  // this version's

    std::optional<std::int64_t> apart(std::optional<Day> x, std::optional<Day> y) const
    {
        // A date missing on either side gives no distance, but fields() still reports the date as
        // changed when only one side has it.
        if (!x || !y) return std::nullopt;
        return workingDaysApart(*x, *y, calendar);
    }

    std::optional<Text> parentUid(PlanIndex const& side, std::size_t row) const
    {
        std::int64_t const p = side.outline.parent[row];
        if (p < 0) return std::nullopt;
        return side.at(static_cast<std::size_t>(p)).uid;
    }
    std::optional<Text> parentName(PlanIndex const& side, std::size_t row) const
    {
        std::int64_t const p = side.outline.parent[row];
        if (p < 0) return std::nullopt;
        return side.at(static_cast<std::size_t>(p)).name;
    }
    // Answers the identity the matching method uses, so parents are compared by activity ID when
    // tasks are. A top-level row and a row whose parent has no ID both give an empty view;
    // fields() compares outline levels as well.
    std::string_view parentIdentity(PlanIndex const& side, std::vector<std::string_view> const& ids,
                                    std::size_t row) const
    {
        std::int64_t const p = side.outline.parent[row];
        return p < 0 ? std::string_view() : ids[static_cast<std::size_t>(p)];
    }

    // Brings both link lists to b's uids and compares them by predecessor and link type. Lag is
    // not part of that key, so a new lag gives one lag change, while a new type gives one removed
    // link and one added.
    std::optional<LinksChange> links(ProjectTask const& ta, ProjectTask const& tb) const
    {
        struct Entry {
            Text uid;
            bool fromA;  // the predecessor has no counterpart in this version
            LinkType type;
            std::int64_t minutes;
            Text name;
            bool seen;
        };
        std::vector<Entry> mine;
        for (auto const& link : tb.predecessorLinks) {
            bool dup = false;
            // The first link with a given predecessor and type wins. This keeps the keys in mine
            // unique, which the search for the same link below relies on.
            for (auto const& e : mine) dup = dup || (e.uid == link.predecessorUid && e.type == link.type);
            if (dup) continue;
            std::int64_t const row = b.rowOf(link.predecessorUid);
            mine.push_back({link.predecessorUid, false, link.type, lagMinutesOf(link, b.minutesPerDay),
                            row >= 0 ? b.at(static_cast<std::size_t>(row)).name : Text(), false});
        }
        LinksChange out;
        std::vector<std::pair<Text, LinkType>> theirs;  // keys of the other version already taken
        for (auto const& link : ta.predecessorLinks) {
            std::int64_t const counterpart = predecessorInB(m, a, b, link.predecessorUid);
            Text const uid = counterpart >= 0 ? b.at(static_cast<std::size_t>(counterpart)).uid : link.predecessorUid;
            bool const fromA = counterpart < 0;
            bool dup = false;
            for (auto const& [u, t] : theirs) dup = dup || (u == uid && t == link.type);
            if (dup) continue;
            theirs.emplace_back(uid, link.type);
            std::int64_t const minutes = lagMinutesOf(link, a.minutesPerDay);
            // A predecessor without a counterpart in b still carries its uid from a. It is not
            // looked up in mine, because the same uid in b may belong to an unrelated task.
            Entry* same = nullptr;
            if (!fromA)
                for (auto& e : mine)
                    if (e.uid == uid && e.type == link.type) same = &e;
            if (same) {
                same->seen = true;
                // The old minutes come first: a link that went from no lag to one day of 480
                // minutes is recorded as 0 and 480.
                if (same->minutes != minutes) out.lagChanged.push_back({{same->uid, same->name, same->type}, minutes, same->minutes});
                continue;
            }
            Text name;
            if (counterpart >= 0) name = b.at(static_cast<std::size_t>(counterpart)).name;
            else if (std::int64_t const row = a.rowOf(link.predecessorUid); row >= 0) name = a.at(static_cast<std::size_t>(row)).name;
            out.removed.push_back({uid, name, link.type});
        }
        for (auto const& e : mine)
            if (!e.seen) out.added.push_back({e.uid, e.name, e.type});
        // Lag changes are listed in this version's order.
        std::vector<LagChange> ordered;
        // Each key occurs once in mine, so each lag change is copied exactly once.
        for (auto const& e : mine)
            for (auto const& lc : out.lagChanged)
                if (lc.link.predecessorUid == e.uid && lc.link.type == e.type) ordered.push_back(lc);
        out.lagChanged = std::move(ordered);
        if (out.added.empty() && out.removed.empty() && out.lagChanged.empty()) return std::nullopt;
        return out;
    }

    std::vector<TaskFieldChange> fields(std::size_t ra, std::size_t rb) const
    {
        ProjectTask const& ta = a.at(ra);
        ProjectTask const& tb = b.at(rb);
        std::vector<TaskFieldChange> out;

        auto const sa = ta.start.day(), sb = tb.start.day();
        if (sa != sb) out.push_back(DateFieldChange{false, sa, sb, apart(sa, sb)});
        auto const fa = ta.finish.day(), fb = tb.finish.day();
        if (fa != fb) out.push_back(DateFieldChange{true, fa, fb, apart(fa, fb)});
        // Both versions need a value. The tolerance absorbs rounding in fractional hours: 8 and
        // 8.0000001 count as equal.
        if (ta.estimatedHours && tb.estimatedHours && std::fabs(*ta.estimatedHours - *tb.estimatedHours) > 0.000001)
            out.push_back(DurationChange{*ta.estimatedHours, *tb.estimatedHours});
        if (ta.percentComplete != tb.percentComplete)
            out.push_back(PercentCompleteChange{ta.percentComplete, tb.percentComplete});
        if (!(ta.name == tb.name)) out.push_back(NameChange{ta.name, tb.name});
        // Path matching pairs tasks only when the normalized names above them agree, so a move in
        // the outline cannot show up there and the test is left out.
        if (m.method != MatchMethod::OutlinePathAndName &&
            (parentIdentity(a, m.identityA, ra) != parentIdentity(b, m.identityB, rb) ||
             ta.outlineLevel != tb.outlineLevel))
            out.push_back(OutlineChange{parentUid(a, ra), parentUid(b, rb), parentName(a, ra), parentName(b, rb),
                                        ta.outlineLevel, tb.outlineLevel});
        if (!skipped.constraint) {
            // Type and date form one value, so changing both is reported as a single change.
            ConstraintValue const ca{ta.constraintType, ta.constraintDate.day()};
            ConstraintValue const cb{tb.constraintType, tb.constraintDate.day()};
            if (!(ca == cb)) out.push_back(ConstraintChange{ca, cb});
        }
        if (!skipped.deadline && ta.deadline.day() != tb.deadline.day())
            out.push_back(DeadlineChange{ta.deadline.day(), tb.deadline.day()});
        // Slack that is absent on either side is not treated as a change.
        if (!skipped.floatField && ta.totalSlackMinutes && tb.totalSlackMinutes &&
            *ta.totalSlackMinutes != *tb.totalSlackMinutes)
            out.push_back(FloatChange{*ta.totalSlackMinutes, *tb.totalSlackMinutes});
        if (!skipped.critical && ta.isCritical != tb.isCritical) out.push_back(CriticalChange{ta.isCritical, tb.isCritical});
        if (auto l = links(ta, tb)) out.push_back(std::move(*l));

        auto const& before = a.resourceNames[ra];
        auto const& now = b.resourceNames[rb];
        AssignmentsChange as;
        // Both lists are sorted and without repeats, as set_difference needs. With Crane and Crew
        // before and Crew and Welder now, added holds Welder and removed holds Crane.
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(as.added));
        std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(as.removed));
        if (!as.added.empty() || !as.removed.empty()) out.push_back(std::move(as));
        return out;
    }
};

void addDisagreements(TaskChange& change, DateDrivers const& driversA, DateDrivers const& driversB)
{
    // Adds an entry only when the reason is later or earlier, so a change can end up with none,
    // one or two. Each plan's drivers are asked with that plan's own uid, because a task matched
    // by activity ID or path may have different uids.
    auto add = [&](DateDrivers const& d, Text const& uid, char version) {
        DateDrive const* drive = d.driveOf(uid);
        if (drive && (drive->reason == DriveReason::later || drive->reason == DriveReason::earlier))
            change.savedDatesDisagree.push_back({version, drive->reason, drive->gapDays});
    };
    add(driversA, change.aUid, 'a');
    add(driversB, change.uid, 'b');
}

// Latest leaf finish; the first leaf in plan order wins a tie.
std::int64_t latestLeaf(PlanIndex const& index)
{
    std::int64_t best = kNone;
    std::optional<Day> bestDay;
    for (std::size_t r : index.leaves) {
        auto const f = index.at(r).finish.day();
        // The strict comparison lets the earlier row keep a tie. Leaves without a finish are
        // passed over, and if none has one the answer stays kNone.
        if (f && (!bestDay || *f > *bestDay)) {
            bestDay = f;
            best = static_cast<std::int64_t>(r);
        }
    }
    return best;
}

VersionSummary summarize(PlanIndex const& index, std::int64_t latest)
{
    VersionSummary s;
    s.name = index.plan.name;
    // A negative row means that no leaf has a finish, and the summary's finish then stays unset.
    if (latest >= 0) s.finish = index.at(static_cast<std::size_t>(latest)).finish.day();
    s.taskCount = static_cast<std::int64_t>(index.leaves.size());
    for (std::size_t r : index.leaves) {
        s.milestoneCount += index.at(r).isMilestone;
        s.criticalCount += index.at(r).isCritical;
    }
    if (index.plan.calendar) s.calendarName = index.plan.calendar->name;
    return s;
}

// What the working calendars of two versions have to agree on.
bool sameWorkingCalendar(Project const& x, Project const& y)
{
    auto days = [](Project const& p) {
        std::vector<int> d;
        if (p.calendar) d = p.calendar->workDays;
        // A plan without a calendar, or with no work days listed, counts as working days 1 to 5
        // and so equals a calendar that states them. Sorting makes the order in which days are
        // listed irrelevant.
        if (d.empty()) d = {1, 2, 3, 4, 5};
        std::sort(d.begin(), d.end());
        return d;
    };
    auto exceptionsEqual = [](Project const& p, Project const& q) {
        std::size_t const n = p.calendar ? p.calendar->exceptions.size() : 0;
        std::size_t const k = q.calendar ? q.calendar->exceptions.size() : 0;
        if (n != k) return false;
        // The counts are equal by now, so entering the loop means both calendars exist and can be
        // dereferenced. Exceptions are paired by their position in the lists.
        for (std::size_t i = 0; i < n; ++i) {
            auto const& e = p.calendar->exceptions[i];
            auto const& f = q.calendar->exceptions[i];
            if (!(e.from == f.from) || !(e.to == f.to) || e.working != f.working) return false;
        }
        return true;
    };
    return days(x) == days(y) && exceptionsEqual(x, y) && minutesPerDayOf(x) == minutesPerDayOf(y);
}

// Every matched row, summaries included, as (other version's task, this version's task).
template <class Visit>
void forEachRowMatch(Project const& other, Project const& current, MatchMethod method, Visit&& visit)
{
    // Resource names are not collected, since matching never reads them. Pairs are visited in the
    // current plan's row order, and rows without a counterpart are passed over.
    PlanIndex const a(other);
    PlanIndex const b(current);
    Matching const m = matchTasks(a, b, method);
    for (std::size_t r = 0; r < b.size(); ++r)
        if (m.rowBToA[r] >= 0) visit(a.at(static_cast<std::size_t>(m.rowBToA[r])), b.at(r));
}

// A count and its sentence: the singular only for exactly one.
std::string countNote(std::int64_t n, std::string_view one, std::string_view many)
{
    // The number is put directly before the text, so both wordings have to start with a space.
    // Zero takes the plural.
    return std::to_string(n) + std::string(n == 1 ? one : many);
}

}  // namespace

char const* matchMethodName(MatchMethod m)
{
    // There is no default label, so a compiler can warn when a new enumerator is not handled.
    switch (m) {
    case MatchMethod::Uid: return "uid";
    case MatchMethod::ActivityId: return "activityId";
    case MatchMethod::OutlinePathAndName: break;
    }
    return "outlinePathAndName";
}

char const* changeCategoryName(ChangeCategory c)
{
    // Indexed by the enumerator's number, so the strings have to stay in the order in which
    // ChangeCategory numbers its values.
    static char const* const names[kChangeCategoryCount] = {
        "added",       "removed", "datesMoved",     "durationChanged", "linksChanged",    "progressChanged",
        "constraintChanged", "renamed", "movedInOutline", "floatChanged", "criticalChanged", "assignmentsChanged",
    };
    return names[static_cast<std::size_t>(c)];
}

// This order differs from the numeric one behind changeCategoryName(): moved dates lead, and added
// and removed come last. A new category has to be placed here too, because an entry left out would
// be filled with the enumerator of value zero.
std::array<ChangeCategory, kChangeCategoryCount> const changeCategoryOrder = {
    ChangeCategory::datesMoved,        ChangeCategory::durationChanged,    ChangeCategory::linksChanged,
    ChangeCategory::constraintChanged, ChangeCategory::renamed,            ChangeCategory::movedInOutline,
    ChangeCategory::assignmentsChanged, ChangeCategory::floatChanged,      ChangeCategory::criticalChanged,
    ChangeCategory::progressChanged,   ChangeCategory::added,              ChangeCategory::removed,
};

char const* fieldChangeName(TaskFieldChange const& change)
{
    // A kind of change without an overload of its own stops std::visit from compiling, so a new
    // one needs a line here and another in Categorizer.
    struct Namer {
        char const* operator()(DateFieldChange const& c) const { return c.finish ? "finish" : "start"; }
        char const* operator()(DurationChange const&) const { return "duration"; }
        char const* operator()(PercentCompleteChange const&) const { return "percentComplete"; }
        char const* operator()(NameChange const&) const { return "name"; }
        char const* operator()(OutlineChange const&) const { return "outline"; }
        char const* operator()(ConstraintChange const&) const { return "constraint"; }
        char const* operator()(DeadlineChange const&) const { return "deadline"; }
        char const* operator()(FloatChange const&) const { return "float"; }
        char const* operator()(CriticalChange const&) const { return "critical"; }
        char const* operator()(LinksChange const&) const { return "links"; }
        char const* operator()(AssignmentsChange const&) const { return "assignments"; }
    };
    return std::visit(Namer{}, change);
}

std::vector<ChangeCategory> changeCategoriesOf(TaskChange const& change)
{
    if (change.kind == TaskChangeKind::added) return {ChangeCategory::added};
    if (change.kind == TaskChangeKind::removed) return {ChangeCategory::removed};
    // One mark per category removes repeats. A task whose start, finish and deadline changed has
    // three field changes but gives two categories, datesMoved and constraintChanged. The result
    // follows the numeric order of the categories.
    bool seen[kChangeCategoryCount] = {};
    struct Categorizer {
        ChangeCategory operator()(DateFieldChange const&) const { return ChangeCategory::datesMoved; }
        ChangeCategory operator()(DurationChange const&) const { return ChangeCategory::durationChanged; }
        ChangeCategory operator()(PercentCompleteChange const&) const { return ChangeCategory::progressChanged; }
        ChangeCategory operator()(NameChange const&) const { return ChangeCategory::renamed; }
        ChangeCategory operator()(OutlineChange const&) const { return ChangeCategory::movedInOutline; }
        ChangeCategory operator()(ConstraintChange const&) const { return ChangeCategory::constraintChanged; }
        ChangeCategory operator()(DeadlineChange const&) const { return ChangeCategory::constraintChanged; }
        ChangeCategory operator()(FloatChange const&) const { return ChangeCategory::floatChanged; }
        ChangeCategory operator()(CriticalChange const&) const { return ChangeCategory::criticalChanged; }
        ChangeCategory operator()(LinksChange const&) const { return ChangeCategory::linksChanged; }
        ChangeCategory operator()(AssignmentsChange const&) const { return ChangeCategory::assignmentsChanged; }
    };
    for (auto const& f : change.changes) seen[static_cast<std::size_t>(std::visit(Categorizer{}, f))] = true;
    std::vector<ChangeCategory> out;
    for (std::size_t c = 0; c < kChangeCategoryCount; ++c)
        if (seen[c]) out.push_back(static_cast<ChangeCategory>(c));
    return out;
}

bool hasActivityIds(Project const& project)
{
    // A single task with an ID is enough, so a plan that has them on only some tasks counts too.
    for (auto const& t : project.tasks)
        if (!t.activityId.empty()) return true;
    return false;
}

MatchMethod defaultMatchMethod(Project const& other, Project const& current)
{
    // Both plans need activity IDs, since IDs on one side alone could match nothing. Path matching
    // is never chosen here; compareVersions() only hints at a fallback through its matching
    // summary.
    return hasActivityIds(other) && hasActivityIds(current) ? MatchMethod::ActivityId : MatchMethod::Uid;
}

std::unordered_map<Text, Text, TextHash> rowMatches(Project const& other, Project const& current,
                                                    CompareOptions const& options)
{
    // Maps this version's uid to the other version's. emplace keeps an existing entry, so if
    // matched rows repeat a uid the earliest row wins.
    std::unordered_map<Text, Text, TextHash> out;
    forEachRowMatch(other, current, options.match,
                    [&](ProjectTask const& a, ProjectTask const& b) { out.emplace(b.uid, a.uid); });
    return out;
}

std::unordered_map<Text, DaySpan, TextHash> comparedSpans(Project const& other, Project const& current,
                                                        CompareOptions const& options)
{
    std::unordered_map<Text, DaySpan, TextHash> out;
    forEachRowMatch(other, current, options.match, [&](ProjectTask const& a, ProjectTask const& b) {
        // The key comes from the current version and the span from the other one. Matched rows
        // whose old dates give no span are absent from the map.
        if (auto const span = dateSpanOf(a.start, a.finish, a.isMilestone)) out.emplace(b.uid, *span);
    });
    return out;
}

ComparisonResult compareVersions(Project const& other, Project const& current, CompareOptions const& options)
{
    PlanIndex a(other);
    PlanIndex b(current);
    // Comparer::fields() reads these lists, so both calls have to come before the first
    // comparison.
    a.collectResourceNames();
    b.collectResourceNames();
    // Stays in a local for the whole function, because comparer works with the raw pointer taken
    // from it.
    CalendarRef const calendar = engineCalendar(current);
    Matching const m = matchTasks(a, b, options.match);
    Skipped skipped;
    ComparisonResult result;
    // Also fills skipped, which has to happen before the first call to comparer.fields().
    result.notComparable = notComparableFields(options, skipped);
    DateDrivers const driversA = analyzeDateDrivers(other);
    DateDrivers const driversB = analyzeDateDrivers(current);
    Comparer const comparer{a, b, m, skipped, calendar.get()};

    // By row of b: leaves that are new or whose start or finish changed. It is read further down
    // to find those that drive the finish.
    std::vector<char> movedOrNew(b.size(), 0);
    std::int64_t becameSummary = 0;
    for (std::size_t rb : b.leaves) {
        ProjectTask const& tb = b.at(rb);
        // Each leaf of b takes one of four ways: matched, ambiguous, found in a on a row it could
        // not pair with, or added. Ambiguity has to be tested before inA(), because a shared
        // activity ID can exist in a as well and would then be counted as a summary change.
        if (m.bToA[rb] >= 0) {
            auto const ra = static_cast<std::size_t>(m.bToA[rb]);
            TaskChange change;
            change.changes = comparer.fields(ra, rb);
            // A matched task without differences is not listed, though it still counts in
            // m.matched.
            if (change.changes.empty()) continue;
            change.kind = TaskChangeKind::changed;
            change.uid = tb.uid;
            change.aUid = a.at(ra).uid;
            change.name = tb.name;
            change.matchedBy = m.method;
            addDisagreements(change, driversA, driversB);
            for (auto const& f : change.changes)
                if (std::holds_alternative<DateFieldChange>(f)) movedOrNew[rb] = 1;
            result.tasks.push_back(std::move(change));
        } else if (m.ambiguousB[rb]) {
            continue;
        } else if (m.inA(rb)) {
            ++becameSummary;
        } else {
            TaskChange change;
            change.kind = TaskChangeKind::added;
            change.uid = tb.uid;
            change.name = tb.name;
            change.matchedBy = m.method;
            movedOrNew[rb] = 1;
            result.tasks.push_back(std::move(change));
        }
    }
    for (std::size_t ra : a.leaves) {
        // Matched leaves were handled in the loop over b, and ambiguous ones are already listed in
        // m.ambiguous.
        if (m.aToB[ra] >= 0 || m.ambiguousA[ra]) continue;
        if (m.inB(ra)) {
            ++becameSummary;
            continue;
        }
        TaskChange change;
        change.kind = TaskChangeKind::removed;
        // A removed task has no uid in b, so the uid here belongs to the other version and aUid is
        // not set.
        change.uid = a.at(ra).uid;
        change.name = a.at(ra).name;
        change.matchedBy = m.method;
        result.tasks.push_back(std::move(change));
    }
    // Counts tasks per category rather than field changes: one task adds at most 1 to a category
    // but may add to several.
    for (auto const& change : result.tasks)
        for (ChangeCategory c : changeCategoriesOf(change)) ++result.counts[static_cast<std::size_t>(c)];

    std::int64_t const latestA = latestLeaf(a);
    std::int64_t const latestB = latestLeaf(b);
    result.a = summarize(a, latestA);
    result.b = summarize(b, latestB);

    result.finish.a = result.a.finish;
    result.finish.b = result.b.finish;
    if (result.finish.a && result.finish.b) {
        // The distance is measured with the current version's calendar, also when the other
        // version has a different one.
        result.finish.workingDays = workingDaysApart(*result.finish.a, *result.finish.b, calendar.get());
        // Positive when the current finish is later: day 100 in a and day 103 in b give 3.
        result.finish.calendarDays = static_cast<std::int64_t>(*result.finish.b) - *result.finish.a;
    }
    if (latestB >= 0) {
        // The roles are ordered by position in driversB, not by row, so each uid is translated
        // with positionOf() first. Without a finish in b there is no path to follow and the list
        // stays empty.
        auto const roles = pathRolesByPosition(driversB, b.at(static_cast<std::size_t>(latestB)).uid);
        for (std::size_t rb : b.leaves) {
            if (!movedOrNew[rb]) continue;
            Text const& uid = b.at(rb).uid;
            // The latest leaf counts as on its own path without looking up a role. Others need the
            // drivingPredecessor role, and a uid without a position is taken as off the path.
            bool onPath = static_cast<std::int64_t>(rb) == latestB;
            if (std::int64_t const at = driversB.positionOf(uid); !onPath && at >= 0 && static_cast<std::size_t>(at) < roles.size())
                onPath = roles[static_cast<std::size_t>(at)] == PathRole::drivingPredecessor;
            if (onPath) result.finish.onDrivingPath.push_back(uid);
        }
    }

    // When critical could not be compared, both lists stay empty rather than showing every
    // critical task as joined or left.
    if (!skipped.critical) {
        auto collect = [](PlanIndex const& side, PlanIndex const& otherSide, std::vector<std::int64_t> const& toOther,
                          std::vector<char> const& ambiguous, auto const& foundByIdentity, std::vector<Text>& out) {
            for (std::size_t r : side.leaves) {
                ProjectTask const& t = side.at(r);
                if (!t.isCritical) continue;
                // A matched critical task counts only if its counterpart is not critical, so one
                // that is critical in both versions appears in neither list. An unmatched one
                // counts only if it is truly new or gone, not ambiguous or turned from or into a
                // summary.
                bool const counts = toOther[r] >= 0 ? !otherSide.at(static_cast<std::size_t>(toOther[r])).isCritical
                                                    : !ambiguous[r] && !foundByIdentity(r);
                if (counts) out.push_back(t.uid);
            }
        };
        collect(b, a, m.bToA, m.ambiguousB, [&](std::size_t r) { return m.inA(r); }, result.criticalPath.joined);
        collect(a, b, m.aToB, m.ambiguousA, [&](std::size_t r) { return m.inB(r); }, result.criticalPath.left);
    }

    MatchingSummary& ms = result.matching;
    ms.method = m.method;
    ms.matched = m.matched;
    // Ambiguous leaves and those that became or stopped being summaries are included in the
    // unmatched counts, so these can exceed the number of added or removed tasks.
    ms.unmatchedA = static_cast<std::int64_t>(a.leaves.size()) - m.matched;
    ms.unmatchedB = static_cast<std::int64_t>(b.leaves.size()) - m.matched;
    ms.ambiguous = m.ambiguous;
    std::size_t const larger = std::max(a.leaves.size(), b.leaves.size());
    // Measured against the larger plan: 80 matches between 100 and 90 leaves give 0.8. Two plans
    // without leaves count as fully matched, which also avoids dividing by zero.
    ms.matchRate = larger == 0 ? 1.0 : static_cast<double>(m.matched) / static_cast<double>(larger);
    // A plan without leaves gives a rate of 0 against one with leaves, but no other method would
    // help there, so both sides must have some.
    ms.fallbackSuggested = m.method != MatchMethod::OutlinePathAndName && !a.leaves.empty() && !b.leaves.empty() &&
                           ms.matchRate < MATCH_FALLBACK_RATE;
    ms.activityIds = hasActivityIds(other) && hasActivityIds(current);

    result.calendarChanged = !sameWorkingCalendar(other, current);

    if (m.method == MatchMethod::OutlinePathAndName)
        result.notes.push_back("Tasks were matched by outline path and name, because their IDs did not line up.");
    // Uid matching never adds to m.ambiguous, so wordings for the other two methods are enough.
    if (auto const n = static_cast<std::int64_t>(m.ambiguous.size()); n > 0) {
        std::string const what =
            m.method == MatchMethod::ActivityId ? "an Activity ID" : "an outline path and name";
        result.notes.push_back(countNote(n, " task shares " + what + " with another task, so it was left unmatched.",
                                         " tasks share " + what + " with another task, so they were left unmatched."));
    }
    if (becameSummary > 0)
        result.notes.push_back(countNote(becameSummary, " task became a summary or stopped being one, and is left out.",
                                         " tasks became a summary or stopped being one, and are left out."));
    if (result.calendarChanged)
        result.notes.push_back(
            "The two versions use different working calendars, so some dates can move without any task changing.");
    return result;
}

}  // namespace vx
