/*
 * Compares two plans leaf by leaf and reports the tasks added, removed or changed, how far the
 * finish moved, and which tasks joined or left the critical path. Each plan is read into a Side,
 * matchTasks pairs their rows by uid, activity ID or outline path, and Comparer then lists the
 * differing fields of each matched pair. compareVersions runs these steps in that order before it
 * builds the summaries, match rate and notes, while rowMatches and comparedSpans stop after
 * matching. Both Sides and the Matching live in one scratch per thread that the next call
 * overwrites, so nothing may hold on to them.
 */
#include "analysis/version_compare.h"

#include "analysis/analysis_outline.h"
#include "base/unicode_text.h"
#include "base/utf8_text.h"
#include "schedule/reschedule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>
#include <unordered_map>

namespace vx {
namespace {

constexpr std::int32_t kNone = -1;

// Names for outline matching: trimmed, white space runs made one space, lower case.
std::string normalizedName(std::string_view name)
{
    // With the ends trimmed first, a run of white space can only become a single space between two
    // words: "  Site \t Prep " gives "site prep". Other text is copied byte by byte, so multi-byte
    // characters pass through whole and are lowered together at the end.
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

// One plan laid out for comparing, read in one pass over its records: its
// outline and leaves, each row's identity, the facts the summaries and the
// critical path lists need, and what the date drivers need beyond the
// engine's input. The memory is kept from one comparison to the next.
struct Side {
    Project const* plan = nullptr;
    std::vector<ProjectTask const*> records;
    AnalysisOutline outline;
    std::vector<std::uint32_t> leaves;  // rows
    std::vector<std::int32_t> leafOf;  // by row: its place among the leaves, -1 for a summary
    std::vector<std::uint8_t> facts;  // by row: kCritical, kMilestone
    std::vector<std::string_view> identity;  // by row: uid or activity ID, empty for none
    std::shared_ptr<TextIndex const> uids;
    double minutesPerDay = 480;
    bool activityIds = false;  // some task has an activity ID
    // A row number, not a place among the leaves. It stays -1 when no leaf has a finish date, and
    // compareVersions then skips the driving path.
    std::int32_t latest = kNone;  // the leaf with the latest finish, the first of a tie
    std::optional<Day> latestFinish;
    // Resource names of each row, sorted without repeats: those of row r in
    // [namesStart[r], namesStart[r + 1]).
    std::vector<std::uint32_t> namesStart;
    std::vector<Text const*> names;
    std::vector<std::size_t> hashes;
    // The date drivers, by leaf.
    EngineInput engine;
    // While this holds, a leaf's place in `leaves` can be used directly as an index into the
    // engine's tasks, reasons and links. driveOf and existsInB depend on that and fall back to
    // lookups by uid otherwise.
    bool aligned = true;  // the engine's tasks are the leaves, in order
    std::vector<std::uint8_t> leafFlags;
    LeafDrives drives;
    std::optional<TextIndex> leafUids;  // first leaf of each uid, when uids repeat

    enum : std::uint8_t { kCritical = 1, kMilestone = 2 };

    std::size_t size() const { return records.size(); }
    ProjectTask const& task(std::size_t row) const { return *records[row]; }
    bool critical(std::size_t row) const { return facts[row] & kCritical; }
    std::int64_t rowOf(std::string_view uid) const { return uids->find(uid); }
    std::span<Text const* const> resourceNames(std::size_t row) const
    {
        return std::span<Text const* const>(names).subspan(namesStart[row], namesStart[row + 1] - namesStart[row]);
    }

    // Reads the plan: `method` decides the identity of rows; `drivers` also
    // takes what the date drivers need.
    void read(Project const& p, MatchMethod method, bool drivers)
    {
        // The plan is kept by pointer, and the records and identities point into it as well, so
        // the project must outlive every use of this Side until the next read.
        plan = &p;
        TaskList const& tasks = p.tasks;
        std::size_t const n = tasks.size();
        uids = tasks.uidIndex();
        minutesPerDay = minutesPerDayOf(p);
        activityIds = false;
        latest = kNone;
        latestFinish.reset();
        outline.start(n);
        leaves.clear();
        leafOf.assign(n, kNone);
        facts.resize(n);
        identity.resize(n);
        leafUids.reset();
        // Without `drivers` the engine input, flags and drives keep what an earlier read left in
        // them. driveOf and existsInB therefore make sense only after a read with `drivers` set.
        if (drivers) {
            buildEngineInput(p, engineCalendar(p), engine);
            leafFlags.assign(engine.tasks.size(), 0);
        }
        std::size_t next = 0;  // engine tasks matched to leaves so far
        auto takeLeaf = [&](std::size_t row) {
            ProjectTask const& t = *records[row];
            leafOf[row] = static_cast<std::int32_t>(leaves.size());
            leaves.push_back(static_cast<std::uint32_t>(row));
            auto const f = t.finish.day();
            // The strict comparison keeps the first leaf of a tie, and leaves without a finish
            // date never take part.
            if (f && (!latestFinish || *f > *latestFinish)) {
                latestFinish = f;
                latest = static_cast<std::int32_t>(row);
            }
            // Leaves and engine tasks are walked in step, which costs no lookup as long as both
            // come in the same order. At the first engine id that no further leaf matches, `next`
            // stops advancing, and the tasks from there on are looked up by uid after the walk.
            if (drivers && next < engine.tasks.size() && t.uid == engine.ids[next])
                leafFlags[next++] = leafRecordFlags(t);
        };
        // Rows are read with the lines of their identity, outline, flags and
        // dates, and the line of the activity ID; not their links.
        std::initializer_list<std::size_t> const fields = {
            offsetof(ProjectTask, uid), offsetof(ProjectTask, isManual), offsetof(ProjectTask, activityId)};
        walkRecords(tasks, records, fields, false, [&](std::size_t r, ProjectTask const& t) {
            outline.add(t.outlineLevel);
            facts[r] = static_cast<std::uint8_t>((t.isCritical ? kCritical : 0) | (t.isMilestone ? kMilestone : 0));
            activityIds = activityIds || !t.activityId.empty();
            // Outline matching leaves the identity empty, as its keys are the paths built later by
            // outlinePaths. An empty identity also makes inA and inB answer no.
            identity[r] = method == MatchMethod::Uid ? t.uid.view()
                : method == MatchMethod::ActivityId  ? t.activityId.view()
                                                     : std::string_view();
            // Whether a row is a leaf is known only once the next row's level is added, so each
            // step settles the row before it. With levels 1, 2, 2, adding the second row makes the
            // first a summary, and adding the third confirms the second as a leaf.
            if (r > 0 && outline.leaf[r - 1]) takeLeaf(r - 1);
        });
        outline.finish();
        // No row follows the last one, so it can have no children and is a leaf without asking the
        // outline.
        if (n > 0) takeLeaf(n - 1);
        if (!drivers) return;
        // Both counts have to agree: equality with the engine's tasks alone would miss a leaf that
        // the engine's input left out, and its place would then be off by one for the leaves after
        // it.
        aligned = next == engine.tasks.size() && next == leaves.size();
        // Looked up by uid should the engine's tasks and the leaves ever disagree.
        for (std::size_t i = next; i < engine.tasks.size(); ++i)
            if (std::int64_t const row = rowOf(engine.ids[i]); row >= 0)
                leafFlags[i] = leafRecordFlags(task(static_cast<std::size_t>(row)));
        // The flags must be complete here, including those filled in by uid just above, because
        // the drives are worked out from them.
        analyzeLeafDrives(engine, leafFlags, drives);
        // With repeated uids each leaf still has its own place, but drives are found by uid, so
        // leaves that share a uid have to share the first one's drive. The index is built over the
        // engine's ids, so what it returns is an engine position.
        if (!aligned || uids->hasRepeats()) {
            std::vector<std::string_view> keys;
            keys.reserve(engine.ids.size());
            for (Text const& id : engine.ids) keys.push_back(id.view());
            leafUids.emplace(keys);
        }
    }

    // The drive of the first leaf that has the uid of the leaf at `row`, as
    // the date drivers find a drive by uid.
    std::int64_t driveOf(std::size_t row) const
    {
        // A summary has -1 here, which callers read as having no drive.
        if (!leafUids) return leafOf[row];
        return leafUids->find(task(row).uid.view());
    }

    // Assignments to resources the plan does not list are left out.
    void collectResourceNames(std::vector<std::pair<std::uint32_t, Text const*>>& pairs)
    {
        Project const& p = *plan;
        pairs.clear();
        // Only pointers to the resource names are gathered, so the strings stay in the plan and
        // nothing is copied until a change is reported.
        forEachAssignment(p, *uids, hashes, [&](std::size_t row, std::size_t resource) {
            pairs.emplace_back(static_cast<std::uint32_t>(row), &p.resources[resource].name);
        });
        auto const byRow = [](auto const& x, auto const& y) { return x.first < y.first; };
        // Assignments are often grouped by row already, and the check then saves the sort. Equal
        // rows have to lie side by side for the grouping below.
        if (!std::is_sorted(pairs.begin(), pairs.end(), byRow)) std::stable_sort(pairs.begin(), pairs.end(), byRow);
        // First holds each row's number of names one slot further on, and becomes offsets in the
        // last loop. With two names on row 0, none on row 1 and one on row 2, the counts 0, 2, 0,
        // 1 turn into 0, 2, 2, 3, so row 1 gets the empty range [2, 2).
        namesStart.assign(size() + 1, 0);
        names.clear();
        for (std::size_t i = 0; i < pairs.size();) {
            std::size_t j = i;
            while (j < pairs.size() && pairs[j].first == pairs[i].first) ++j;
            std::size_t const first = names.size();
            for (std::size_t k = i; k < j; ++k) names.push_back(pairs[k].second);
            auto const begin = names.begin() + static_cast<std::ptrdiff_t>(first);
            // Sorted by the text itself and not by pointer, because Comparer compares the two
            // versions' lists element by element and runs binary searches on them. Two different
            // resources with the same name count as one.
            std::sort(begin, names.end(), [](Text const* x, Text const* y) { return *x < *y; });
            names.erase(
                std::unique(begin, names.end(), [](Text const* x, Text const* y) { return *x == *y; }), names.end());
            namesStart[pairs[i].first + 1] = static_cast<std::uint32_t>(names.size() - first);
            i = j;
        }
        for (std::size_t r = 0; r < size(); ++r) namesStart[r + 1] += namesStart[r];
    }
};

// The outline path of every row: the normalized names from the top-level
// ancestor down to the row, joined with NUL; all in one buffer.
void outlinePaths(Side const& side, std::string& bytes, std::vector<std::string_view>& paths)
{
    std::size_t const n = side.size();
    // The paths lie one after another, so the end of one is the start of the next, and start[p +
    // 1] - start[p] is the length of a parent's path. Parents come before their children, so that
    // path is already complete. For "phase 1" with the child "dig", the offsets are 0, 7 and 18.
    std::vector<std::size_t> start(n + 1, 0);
    bytes.clear();
    for (std::size_t r = 0; r < n; ++r) {
        start[r] = bytes.size();
        std::string const name = normalizedName(side.task(r).name);
        std::int32_t const parent = side.outline.parent[r];
        if (parent >= 0) {
            auto const p = static_cast<std::size_t>(parent);
            std::size_t const length = start[p + 1] - start[p];
            bytes.reserve(bytes.size() + length + 1 + name.size());  // the parent's path is copied from the same buffer
            bytes.append(bytes, start[p], length);
            // The separator keeps different nestings apart: "a b" over "c" and "a" over "b c"
            // would otherwise look alike. It also gives a nameless child a path that is not empty,
            // while a nameless top-level row ends up with no key at all.
            bytes += '\0';
        }
        bytes += name;
        start[r + 1] = bytes.size();
    }
    paths.resize(n);
    // The views are taken only once the buffer has stopped growing, since an append that
    // reallocates would leave earlier views dangling. The caller has to keep `bytes` unchanged for
    // as long as it uses the paths.
    for (std::size_t r = 0; r < n; ++r) paths[r] = std::string_view(bytes).substr(start[r], start[r + 1] - start[r]);
}

// The result of pairing two Sides, in both directions. bToA and aToB hold leaf pairs only and
// decide what is reported as changed, added or removed. rowBToA and rowAToB also hold pairs with
// summaries and serve to translate predecessors and to answer rowMatches. In all four, -1 means
// unmatched.
struct Matching {
    MatchMethod method = MatchMethod::Uid;
    std::vector<std::int32_t> bToA;  // by row of b: matched leaf row of a
    std::vector<std::int32_t> aToB;  // by row of a
    std::vector<std::int32_t> rowBToA;  // leaves and summaries
    std::vector<std::int32_t> rowAToB;
    std::vector<char> ambiguousA;
    std::vector<char> ambiguousB;
    std::vector<AmbiguousTask> ambiguous;
    std::int64_t matched = 0;
    Side const* a = nullptr;
    Side const* b = nullptr;
    // Rows of each identity on either side: the plans' own uid indexes when
    // matching by uid, else built here.
    TextIndex const* identitiesA = nullptr;
    TextIndex const* identitiesB = nullptr;
    TextIndex ownA;
    TextIndex ownB;
    std::vector<std::size_t> hashes;  // of this version's uids, when looked up

    // Every vector is sized to the new plans and refilled, because the object is reused from the
    // last comparison. The identity pointers are not touched here; matchTasks sets them for each
    // method.
    void reset(MatchMethod m, Side const& sa, Side const& sb)
    {
        method = m;
        a = &sa;
        b = &sb;
        bToA.assign(sb.size(), kNone);
        aToB.assign(sa.size(), kNone);
        rowBToA.assign(sb.size(), kNone);
        rowAToB.assign(sa.size(), kNone);
        ambiguousA.assign(sa.size(), 0);
        ambiguousB.assign(sb.size(), 0);
        ambiguous.clear();
        matched = 0;
    }

    // The only place that fills the leaf maps and the counter, so both directions and `matched`
    // cannot drift apart. The caller makes sure that neither leaf is taken yet.
    void matchLeaves(std::size_t ar, std::size_t br)
    {
        bToA[br] = static_cast<std::int32_t>(ar);
        aToB[ar] = static_cast<std::int32_t>(br);
        rowBToA[br] = static_cast<std::int32_t>(ar);
        rowAToB[ar] = static_cast<std::int32_t>(br);
        ++matched;
    }

    // The task's identity occurs on the other side.
    bool inA(std::size_t bRow) const
    {
        return method != MatchMethod::OutlinePathAndName && !b->identity[bRow].empty() &&
            identitiesA->find(b->identity[bRow]) >= 0;
    }
    bool inB(std::size_t aRow) const
    {
        return method != MatchMethod::OutlinePathAndName && !a->identity[aRow].empty() &&
            identitiesB->find(a->identity[aRow]) >= 0;
    }

    // The counterpart in this version of a task of the other version.
    std::int64_t predecessorInB(std::string_view aUid) const
    {
        // Under uid matching the uid itself names the counterpart, whether or not the two rows
        // were paired. Otherwise the uid is resolved in the other version first and its row is
        // followed through the row map, which lets a link to a matched summary be translated too.
        if (method == MatchMethod::Uid) return b->rowOf(aUid);
        std::int64_t const row = a->rowOf(aUid);
        return row < 0 ? kNone : rowAToB[static_cast<std::size_t>(row)];
    }
};

void buildIdentities(TextIndex& index, std::vector<std::string_view> const& ids)
{
    std::vector<std::string_view> keys;
    keys.reserve(ids.size());
    // Rows without an ID are left out, so that a missing ID never counts as an identity found on
    // the other side. Positions in this index are therefore not row numbers, and callers only test
    // whether something was found.
    for (std::string_view id : ids)
        if (!id.empty()) keys.push_back(id);
    index.assign(keys);
}

// Keyed matching: a key held by exactly one leaf on each side matches; a key
// held by several leaves on either side matches none of them, and they are
// listed as ambiguous. Summaries whose key is unique on both sides match too.
// Keys are numbered by their first place among both sides' keys, and rows
// grouped by key number, so no key holds a list of its own.
void matchByKey(Matching& m, Side const& a, Side const& b, std::vector<std::string_view> const& keysA,
    std::vector<std::string_view> const& keysB)
{
    std::size_t const na = a.size();
    std::size_t const nb = b.size();
    std::vector<std::string_view> all;
    all.reserve(na + nb);
    all.insert(all.end(), keysA.begin(), keysA.end());
    all.insert(all.end(), keysB.begin(), keysB.end());
    // With keys x, y on one side and y, z on the other, `all` is x, y, y, z and the rows get the
    // key numbers 0, 1, 1, 3. Numbers that are nobody's first place, like 2 here, simply leave an
    // unused group.
    TextIndex const index(all);
    // The key number of every row (its first place in `all`), -1 without a key.
    std::vector<std::int64_t> keyOf(na + nb, -1);
    for (std::size_t i = 0; i < na + nb; ++i)
        if (!all[i].empty()) keyOf[i] = index.find(all[i]);

    // Counts and last-seen rows of one key, with leaves and summaries kept apart so that a summary
    // sharing a leaf's key does not make the leaf ambiguous. The row fields are read only where
    // the matching count is 1, when the last row seen is also the only one.
    struct Group {
        std::uint32_t aLeaves = 0;
        std::uint32_t bLeaves = 0;
        std::uint32_t aSummaries = 0;
        std::uint32_t bSummaries = 0;
        std::int32_t aLeaf = kNone;
        std::int32_t bLeaf = kNone;
        std::int32_t aSummary = kNone;
        std::int32_t bSummary = kNone;
    };
    std::vector<Group> groups(na + nb);
    for (std::size_t i = 0; i < na + nb; ++i) {
        if (keyOf[i] < 0) continue;
        Group& g = groups[static_cast<std::size_t>(keyOf[i])];
        bool const isA = i < na;
        std::size_t const row = isA ? i : i - na;
        bool const leaf = (isA ? a : b).outline.leaf[row];
        auto const r = static_cast<std::int32_t>(row);
        if (leaf) {
            if (isA) {
                ++g.aLeaves;
                g.aLeaf = r;
            } else {
                ++g.bLeaves;
                g.bLeaf = r;
            }
        } else if (isA) {
            ++g.aSummaries;
            g.aSummary = r;
        } else {
            ++g.bSummaries;
            g.bSummary = r;
        }
    }
    // The leaves of each key, in row order, side by side: counting sort.
    auto leavesByKey = [&](Side const& side, std::size_t offset, std::vector<std::uint32_t>& start,
                           std::vector<std::uint32_t>& rows) {
        // Counts are put one slot further on so that the running sum turns them into start
        // offsets. Leaves with keys 2, 0, 2 give 0, 1, 1, 3: key 0 has one row, key 1 none, key 2
        // two. `fill` is a copy that serves as write positions, leaving `start` intact for the
        // readers.
        start.assign(na + nb + 1, 0);
        for (std::uint32_t r : side.leaves)
            if (keyOf[offset + r] >= 0) ++start[static_cast<std::size_t>(keyOf[offset + r]) + 1];
        for (std::size_t k = 0; k < na + nb; ++k) start[k + 1] += start[k];
        rows.resize(start[na + nb]);
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::uint32_t r : side.leaves)
            if (keyOf[offset + r] >= 0) rows[fill[static_cast<std::size_t>(keyOf[offset + r])]++] = r;
    };
    std::vector<std::uint32_t> aStart, aRows, bStart, bRows;
    leavesByKey(a, 0, aStart, aRows);
    leavesByKey(b, na, bStart, bRows);

    auto listAmbiguous = [&](Side const& side, std::uint32_t row, bool isA) {
        auto& flag = isA ? m.ambiguousA[row] : m.ambiguousB[row];
        // The flag keeps a task from being listed twice, and compareVersions reads it later to
        // leave the task out of both the added and the removed ones.
        if (flag) return;
        flag = 1;
        m.ambiguous.push_back({isA ? 'a' : 'b', side.task(row).uid, side.task(row).name});
    };
    auto listAll = [&](Side const& side, std::vector<std::uint32_t> const& start,
                       std::vector<std::uint32_t> const& rows, std::size_t key, bool isA) {
        for (std::uint32_t k = start[key]; k < start[key + 1]; ++k) listAmbiguous(side, rows[k], isA);
    };
    // Keys in the order their first leaf appears on this side, then the other's.
    std::vector<char> seen(na + nb, 0);
    // Each key is settled once, at its first leaf in this version. A key with one leaf here and
    // none on the other side falls through both branches and stays unmatched, so it can be
    // reported as added. One leaf here against two there lists all three tasks as ambiguous.
    for (std::uint32_t r : b.leaves) {
        std::int64_t const key = keyOf[na + r];
        if (key < 0 || seen[static_cast<std::size_t>(key)]) continue;
        auto const k = static_cast<std::size_t>(key);
        seen[k] = 1;
        Group const& g = groups[k];
        if (g.aLeaves == 1 && g.bLeaves == 1) {
            m.matchLeaves(static_cast<std::size_t>(g.aLeaf), static_cast<std::size_t>(g.bLeaf));
        } else if (g.aLeaves > 1 || g.bLeaves > 1) {
            listAll(b, bStart, bRows, k, false);
            listAll(a, aStart, aRows, k, true);
        }
    }
    // This pass is for keys without a leaf in this version, which the first loop never met. The
    // mark 2 stands for visited in this pass, apart from the 1 of the first.
    for (std::uint32_t r : a.leaves) {
        std::int64_t const key = keyOf[r];
        if (key < 0) continue;
        auto const k = static_cast<std::size_t>(key);
        if (seen[k] == 2) continue;
        Group const& g = groups[k];
        if (g.bLeaves == 0 && g.aLeaves > 1) listAll(a, aStart, aRows, k, true);
        seen[k] = 2;
    }
    // Summaries are paired only with summaries, and without being listed when their key repeats. A
    // task that is a leaf on one side and a summary on the other is not paired by this function.
    for (Group const& g : groups) {
        if (g.aSummaries == 1 && g.bSummaries == 1) {
            m.rowBToA[static_cast<std::size_t>(g.bSummary)] = g.aSummary;
            m.rowAToB[static_cast<std::size_t>(g.aSummary)] = g.bSummary;
        }
    }
}

void matchTasks(Matching& m, Side const& a, Side const& b, MatchMethod method)
{
    m.reset(method, a, b);
    if (method == MatchMethod::Uid) {
        m.identitiesA = a.uids.get();
        m.identitiesB = b.uids.get();
        // A list derived from the other keeps its uid index while every uid
        // stays in its row: then row r matches row r, with nothing to look up.
        bool const sameRows = a.uids == b.uids && a.size() == b.size() && !a.uids->hasRepeats();
        // Called with a row of this version and the row of the other version that holds the same
        // uid, or a negative number for none. The first leaf to claim a row keeps it, so a
        // repeated uid cannot match the same task twice.
        auto match = [&](std::size_t r, std::int64_t other) {
            if (other < 0) return;
            auto const ar = static_cast<std::size_t>(other);
            if (b.outline.leaf[r] && a.outline.leaf[ar] && m.aToB[ar] == kNone) {
                m.matchLeaves(ar, r);
            } else if (m.rowAToB[ar] == kNone) {
                // Reached when at least one of the two is a summary. They are paired as rows only:
                // a task that gained children is still found by rowMatches, but is not compared
                // field by field and does not count as matched.
                m.rowBToA[r] = static_cast<std::int32_t>(other);
                m.rowAToB[ar] = static_cast<std::int32_t>(r);
            }
        };
        if (sameRows) {
            for (std::size_t r = 0; r < b.size(); ++r) match(r, static_cast<std::int64_t>(r));
        } else {
            findEach(
                *a.uids, b.size(), m.hashes, [&](std::size_t r) { return b.identity[r]; }, match);
        }
        // Uid matching leaves the ambiguous list empty, which is why the note on ambiguous tasks
        // in compareVersions has wording for the other two methods only.
        return;
    }
    if (method == MatchMethod::ActivityId) {
        buildIdentities(m.ownA, a.identity);
        buildIdentities(m.ownB, b.identity);
        m.identitiesA = &m.ownA;
        m.identitiesB = &m.ownB;
        matchByKey(m, a, b, a.identity, b.identity);
        return;
    }
    // Set only so that the pointers are not left on another plan's index. inA and inB return
    // before they look into them under this method.
    m.identitiesA = &m.ownA;
    m.identitiesB = &m.ownB;
    // The paths are views into these two buffers, so the buffers must live until matchByKey has
    // returned.
    std::string bytesA, bytesB;
    std::vector<std::string_view> pathsA, pathsB;
    outlinePaths(a, bytesA, pathsA);
    outlinePaths(b, bytesB, pathsB);
    matchByKey(m, a, b, pathsA, pathsB);
}

// Fields that Comparer and the critical path lists leave out because one of the sources could not
// carry what they depend on. With all flags false everything is compared.
struct Skipped {
    bool constraint = false;
    bool deadline = false;
    bool floatField = false;
    bool critical = false;
};

std::optional<NotComparable> notComparableFields(CompareOptions const& options, Skipped& skipped)
{
    // Without knowledge of how the plans were read, nothing is skipped and no gap is reported.
    if (!options.read) return std::nullopt;
    SourceFields const sides[2] = {options.read->a, options.read->b};
    struct Need {
        char const* field;
        bool Skipped::*flag;
        bool constraints;
        bool deadlines;
    };
    // Float and critical depend on both constraints and deadlines, since either one missing can
    // change the computed values without any edit. If only version a lacks deadlines, the fields
    // become deadline, float and critical, the sides a, and the missing facts deadlines alone;
    // constraints are still compared.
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
        // Both sides are looked at even after the first one lacks something, because the result
        // names every side with a gap and not just the field.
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
    // An exact value in minutes wins over the one in days. Without it, 1.5 days at 480 minutes a
    // day become 720 minutes, so lags stored in the two ways still compare as equal.
    if (link.lagMinutes) return *link.lagMinutes;
    return clampToInt64(roundHalf(link.lagDays * minutesPerDay));
}

// Compares matched pairs, using what Side::read, collectResourceNames and matchTasks have
// prepared; all three must have run first. It holds references only, and its two working lists are
// shared by successive calls, so one instance must not be used from two threads.
struct Comparer {
    Side const& a;
    Side const& b;
    Matching const& m;
    Skipped const& skipped;
    EngineCalendar const* calendar;  // this version's

    // Working lists of one pair's links, kept between pairs.
    struct Mine {
        Text const* uid;
        LinkType type;
        std::int64_t minutes;
        bool seen;
    };
    mutable std::vector<Mine> mine;
    mutable std::vector<std::pair<Text const*, LinkType>> theirs;  // keys of the other version already taken

    std::optional<std::int64_t> apart(std::optional<Day> x, std::optional<Day> y) const
    {
        // A date that was added or dropped is still a change, but there is no distance to measure,
        // so the change carries none.
        if (!x || !y) return std::nullopt;
        return workingDaysApart(*x, *y, calendar);
    }

    std::optional<Text> parentUid(Side const& side, std::size_t row) const
    {
        std::int32_t const p = side.outline.parent[row];
        if (p < 0) return std::nullopt;
        return side.task(static_cast<std::size_t>(p)).uid;
    }
    std::optional<Text> parentName(Side const& side, std::size_t row) const
    {
        std::int32_t const p = side.outline.parent[row];
        if (p < 0) return std::nullopt;
        return side.task(static_cast<std::size_t>(p)).name;
    }
    static std::string_view parentIdentity(Side const& side, std::size_t row)
    {
        std::int32_t const p = side.outline.parent[row];
        // A top-level row gives an empty identity, just like a parent that has no activity ID. The
        // caller compares outline levels as well, which tells those two apart.
        return p < 0 ? std::string_view() : side.identity[static_cast<std::size_t>(p)];
    }

    // The name in this version of the task a uid names, empty when none.
    Text nameInB(Text const& uid) const
    {
        std::int64_t const row = b.rowOf(uid);
        return row >= 0 ? b.task(static_cast<std::size_t>(row)).name : Text();
    }

    // Whether a uid names a task of this version: the leaf's own links are
    // mostly to leaves the engine's input already resolved.
    bool existsInB(std::size_t rb, Text const& uid) const
    {
        std::int32_t const leaf = b.leafOf[rb];
        // The engine's links of this leaf are few and already resolved, so scanning them is tried
        // before the lookup by uid. It relies on `aligned`, because the leaf's place is used as an
        // engine index. Not finding the uid proves nothing here, so the full lookup still decides.
        if (b.aligned && leaf >= 0) {
            auto const p = static_cast<std::size_t>(leaf);
            for (std::uint32_t k = b.drives.linkStart[p]; k < b.drives.linkStart[p + 1]; ++k)
                if (b.engine.ids[b.engine.links[k].from] == uid) return true;
        }
        return b.rowOf(uid) >= 0;
    }

    // Under uid matching, a pair whose link lists are the same, link for link,
    // has no link change when every predecessor exists in this version.
    bool sameLinks(ProjectTask const& ta, ProjectTask const& tb, std::size_t rb) const
    {
        // Equal uids name the same task only under uid matching; with the other methods two
        // identical link lists can point to different tasks. The comparison is also bound to
        // order, so a reordered list goes through the full comparison in links(), which does not
        // mind the order.
        if (m.method != MatchMethod::Uid || ta.predecessorLinks.size() != tb.predecessorLinks.size()) return false;
        for (std::size_t i = 0; i < tb.predecessorLinks.size(); ++i) {
            PredecessorLink const& la = ta.predecessorLinks[i];
            PredecessorLink const& lb = tb.predecessorLinks[i];
            if (!(la.predecessorUid == lb.predecessorUid) || la.type != lb.type ||
                lagMinutesOf(la, a.minutesPerDay) != lagMinutesOf(lb, b.minutesPerDay))
                return false;
        }
        for (PredecessorLink const& lb : tb.predecessorLinks)
            if (!existsInB(rb, lb.predecessorUid)) return false;
        return true;
    }

    std::optional<LinksChange> links(ProjectTask const& ta, ProjectTask const& tb, std::size_t rb) const
    {
        // A shortcut for the common pair whose links did not change, which spares building the two
        // working lists.
        if (sameLinks(ta, tb, rb)) return std::nullopt;
        mine.clear();
        for (auto const& link : tb.predecessorLinks) {
            // A link is identified by predecessor and type, so FS and SS links to the same task
            // are separate ones. For a repeated pair the first one counts, with its lag.
            bool dup = false;
            for (auto const& e : mine) dup = dup || (*e.uid == link.predecessorUid && e.type == link.type);
            if (dup) continue;
            mine.push_back({&link.predecessorUid, link.type, lagMinutesOf(link, b.minutesPerDay), false});
        }
        LinksChange out;
        theirs.clear();
        for (auto const& link : ta.predecessorLinks) {
            // Each old link is first put in terms of this version, so that a predecessor whose uid
            // changed but which was matched by activity ID or path does not show up as one link
            // removed and another added.
            std::int64_t const counterpart = m.predecessorInB(link.predecessorUid);
            Text const* uid =
                counterpart >= 0 ? &b.task(static_cast<std::size_t>(counterpart)).uid : &link.predecessorUid;
            // Without a counterpart the link keeps its old uid. It must not be paired by that
            // text, because the same uid may belong to an unrelated task in this version.
            bool const fromA = counterpart < 0;
            bool dup = false;
            for (auto const& [u, t] : theirs) dup = dup || (*u == *uid && t == link.type);
            if (dup) continue;
            theirs.emplace_back(uid, link.type);
            std::int64_t const minutes = lagMinutesOf(link, a.minutesPerDay);
            Mine* same = nullptr;
            if (!fromA)
                for (auto& e : mine)
                    if (*e.uid == *uid && e.type == link.type) same = &e;
            // The link exists on both sides: marking it as seen keeps it out of the added ones,
            // and a lag change is recorded only when the minutes differ, old value first.
            if (same) {
                same->seen = true;
                if (same->minutes != minutes)
                    out.lagChanged.push_back({{*same->uid, nameInB(*same->uid), same->type}, minutes, same->minutes});
                continue;
            }
            // A removed link is shown with the predecessor's name in this version if it still has
            // a counterpart, otherwise with the name it had before. The name stays empty when the
            // uid names no task in the other version either.
            Text name;
            if (counterpart >= 0)
                name = b.task(static_cast<std::size_t>(counterpart)).name;
            else if (std::int64_t const row = a.rowOf(link.predecessorUid); row >= 0)
                name = a.task(static_cast<std::size_t>(row)).name;
            out.removed.push_back({*uid, name, link.type});
        }
        for (auto const& e : mine)
            if (!e.seen) out.added.push_back({*e.uid, nameInB(*e.uid), e.type});
        // Lag changes are listed in this version's order.
        if (out.lagChanged.size() > 1) {
            // Lag changes were found in the order of the old links. Every predecessor and type
            // occurs once in `mine`, so this walk brings each change over once.
            std::vector<LagChange> ordered;
            for (auto const& e : mine)
                for (auto const& lc : out.lagChanged)
                    if (lc.link.predecessorUid == *e.uid && lc.link.type == e.type) ordered.push_back(lc);
            out.lagChanged = std::move(ordered);
        }
        if (out.added.empty() && out.removed.empty() && out.lagChanged.empty()) return std::nullopt;
        return out;
    }

    // The changed fields of a matched pair, into `out` (emptied first).
    void fields(std::size_t ra, std::size_t rb, std::vector<TaskFieldChange>& out) const
    {
        ProjectTask const& ta = a.task(ra);
        ProjectTask const& tb = b.task(rb);
        // Emptied but not freed: the caller passes the same vector for pair after pair, and
        // unchanged pairs then cost no allocation.
        out.clear();

        // Only the day is compared, so a shift within the same day is no change. A date present on
        // one side alone does count as one.
        auto const sa = ta.start.day(), sb = tb.start.day();
        if (sa != sb) out.push_back(DateFieldChange {false, sa, sb, apart(sa, sb)});
        auto const fa = ta.finish.day(), fb = tb.finish.day();
        if (fa != fb) out.push_back(DateFieldChange {true, fa, fb, apart(fa, fb)});
        // Hours are compared only when both versions have them, with a small tolerance so that
        // floating-point rounding does not look like an edit.
        if (ta.estimatedHours && tb.estimatedHours && std::fabs(*ta.estimatedHours - *tb.estimatedHours) > 0.000001)
            out.push_back(DurationChange {*ta.estimatedHours, *tb.estimatedHours});
        if (ta.percentComplete != tb.percentComplete)
            out.push_back(PercentCompleteChange {ta.percentComplete, tb.percentComplete});
        // The text is compared as written, so under outline matching a task whose name went from
        // "Dig" to "DIG" is still matched, and is reported as renamed.
        if (!(ta.name == tb.name)) out.push_back(NameChange {ta.name, tb.name});
        // Outline matching is left out because two rows with the same path already have the same
        // ancestors by name and the same depth. Otherwise a move is judged by the parent's
        // identity and not its name, so renaming a summary does not make its children look moved.
        if (m.method != MatchMethod::OutlinePathAndName &&
            (parentIdentity(a, ra) != parentIdentity(b, rb) || ta.outlineLevel != tb.outlineLevel))
            out.push_back(OutlineChange {parentUid(a, ra), parentUid(b, rb), parentName(a, ra), parentName(b, rb),
                ta.outlineLevel, tb.outlineLevel});
        // A difference in a field that one source could not carry would tell about the file format
        // and not about the plan, so it is suppressed here and listed in notComparable instead.
        if (!skipped.constraint) {
            ConstraintValue const ca {ta.constraintType, ta.constraintDate.day()};
            ConstraintValue const cb {tb.constraintType, tb.constraintDate.day()};
            if (!(ca == cb)) out.push_back(ConstraintChange {ca, cb});
        }
        if (!skipped.deadline && ta.deadline.day() != tb.deadline.day())
            out.push_back(DeadlineChange {ta.deadline.day(), tb.deadline.day()});
        if (!skipped.floatField && ta.totalSlackMinutes && tb.totalSlackMinutes &&
            *ta.totalSlackMinutes != *tb.totalSlackMinutes)
            out.push_back(FloatChange {*ta.totalSlackMinutes, *tb.totalSlackMinutes});
        if (!skipped.critical && ta.isCritical != tb.isCritical)
            out.push_back(CriticalChange {ta.isCritical, tb.isCritical});
        if (auto l = links(ta, tb, rb)) out.push_back(std::move(*l));

        auto const before = a.resourceNames(ra);
        auto const now = b.resourceNames(rb);
        auto const less = [](Text const* x, Text const* y) { return *x < *y; };
        // Equal lists end the function here, so the assignments have to stay the last field
        // compared; a check added below would be missed for pairs with unchanged resources.
        if (before.size() == now.size() &&
            std::equal(
                before.begin(), before.end(), now.begin(), [](Text const* x, Text const* y) { return *x == *y; }))
            return;
        AssignmentsChange as;
        // Both lists are sorted by text without repeats, which these binary searches need. Before
        // with Ann, Bob and now with Bob, Cy gives Cy as added and Ann as removed.
        for (Text const* name : now)
            if (!std::binary_search(before.begin(), before.end(), name, less)) as.added.push_back(*name);
        for (Text const* name : before)
            if (!std::binary_search(now.begin(), now.end(), name, less)) as.removed.push_back(*name);
        if (!as.added.empty() || !as.removed.empty()) out.push_back(std::move(as));
    }
};

// Categories of a change, counted without a list of their own.
template <class Visit>
void forEachCategory(TaskChange const& change, Visit&& visit)
{
    // Added and removed tasks carry no field changes, so their kind is their one category.
    if (change.kind == TaskChangeKind::added) return visit(ChangeCategory::added);
    if (change.kind == TaskChangeKind::removed) return visit(ChangeCategory::removed);
    // There is no catch-all overload, so a new kind of field change does not compile until it is
    // given a category here.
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
    // Several fields can fall into one category, and each is visited once for a task. A task with
    // a new start, finish and deadline counts once as dates moved and once as constraint changed.
    // The visits come in enum order, whatever the order of the fields.
    bool seen[kChangeCategoryCount] = {};
    for (auto const& f : change.changes) seen[static_cast<std::size_t>(std::visit(Categorizer {}, f))] = true;
    for (std::size_t c = 0; c < kChangeCategoryCount; ++c)
        if (seen[c]) visit(static_cast<ChangeCategory>(c));
}

// Adds, for either version, a saved start that lies later or earlier than its drivers give, with
// the gap in days. The two versions are judged independently, so a pair can get none, one or two
// entries. It needs both Sides read with drivers.
void addDisagreements(TaskChange& change, Side const& a, std::size_t ra, Side const& b, std::size_t rb)
{
    auto add = [&](Side const& side, std::size_t row, char version) {
        std::int64_t const at = side.driveOf(row);
        if (at < 0) return;
        DriveReason const reason = side.drives.reasons[static_cast<std::size_t>(at)];
        if (reason == DriveReason::later || reason == DriveReason::earlier)
            change.savedDatesDisagree.push_back({version, reason, side.drives.gapDays[static_cast<std::size_t>(at)]});
    };
    add(a, ra, 'a');
    add(b, rb, 'b');
}

// Counts leaves only, so a critical summary does not add to the tasks beneath it. The finish is
// the latest among the leaves, and it stays unset when none of them has one.
VersionSummary summarize(Side const& side)
{
    VersionSummary s;
    s.name = side.plan->name;
    s.finish = side.latestFinish;
    s.taskCount = static_cast<std::int64_t>(side.leaves.size());
    for (std::size_t r : side.leaves) {
        s.milestoneCount += (side.facts[r] & Side::kMilestone) != 0;
        s.criticalCount += (side.facts[r] & Side::kCritical) != 0;
    }
    if (side.plan->calendar) s.calendarName = side.plan->calendar->name;
    return s;
}

// What the working calendars of two versions have to agree on.
bool sameWorkingCalendar(Project const& x, Project const& y)
{
    auto days = [](Project const& p) {
        std::vector<int> d;
        if (p.calendar) d = p.calendar->workDays;
        // A plan without a calendar or with an empty list is taken as working on days 1 to 5, so
        // it equals a plan that lists those days outright. Sorting makes the order in which they
        // are stored irrelevant.
        if (d.empty()) d = {1, 2, 3, 4, 5};
        std::sort(d.begin(), d.end());
        return d;
    };
    auto exceptionsEqual = [](Project const& p, Project const& q) {
        std::size_t const n = p.calendar ? p.calendar->exceptions.size() : 0;
        std::size_t const k = q.calendar ? q.calendar->exceptions.size() : 0;
        if (n != k) return false;
        // Exceptions are compared place by place, so their order matters here. The calendars are
        // only dereferenced when both counts are equal and above zero, which means both plans have
        // one.
        for (std::size_t i = 0; i < n; ++i) {
            auto const& e = p.calendar->exceptions[i];
            auto const& f = q.calendar->exceptions[i];
            if (!(e.from == f.from) || !(e.to == f.to) || e.working != f.working) return false;
        }
        return true;
    };
    return days(x) == days(y) && exceptionsEqual(x, y) && minutesPerDayOf(x) == minutesPerDayOf(y);
}

// The working memory of comparisons, kept between calls: for plans of 100k
// tasks it is megabytes, and fresh pages would cost more than the work done
// in them.
struct Scratch {
    Side a;
    Side b;
    Matching matching;
    std::vector<std::pair<std::uint32_t, Text const*>> pairs;
    std::vector<TaskFieldChange> changes;
    std::vector<char> movedOrNew;
    std::vector<char> onPath;
};

Scratch& scratch()
{
    // One instance per thread, so comparisons on different threads need no lock. Within a thread
    // it is shared by every entry point, and a comparison started from inside another would
    // overwrite the first one's data.
    thread_local Scratch s;
    return s;
}

// Every matched row, summaries included, as (other version's task, this version's task).
template <class Visit>
void forEachRowMatch(Project const& other, Project const& current, MatchMethod method, Visit&& visit)
{
    // The visitor receives references into the plans while the scratch is in use, so it must not
    // start a comparison itself. Drivers are not read, as matching needs only outlines and
    // identities.
    Scratch& s = scratch();
    s.a.read(other, method, false);
    s.b.read(current, method, false);
    matchTasks(s.matching, s.a, s.b, method);
    for (std::size_t r = 0; r < s.b.size(); ++r)
        if (s.matching.rowBToA[r] >= 0) visit(s.a.task(static_cast<std::size_t>(s.matching.rowBToA[r])), s.b.task(r));
}

// A count and its sentence: the singular only for exactly one.
std::string countNote(std::int64_t n, std::string_view one, std::string_view many)
{
    // Both wordings start with their own space, so nothing is put between the number and the text.
    // Zero takes the plural, but callers skip the note in that case.
    return std::to_string(n) + std::string(n == 1 ? one : many);
}

}  // namespace

char const* matchMethodName(MatchMethod m)
{
    switch (m) {
    case MatchMethod::Uid: return "uid";
    case MatchMethod::ActivityId: return "activityId";
    case MatchMethod::OutlinePathAndName: break;
    }
    // Outline matching leaves the switch to arrive here, so the function returns a name for every
    // value, even one outside the enum.
    return "outlinePathAndName";
}

char const* changeCategoryName(ChangeCategory c)
{
    static char const* const names[kChangeCategoryCount] = {
        "added",
        "removed",
        "datesMoved",
        "durationChanged",
        "linksChanged",
        "progressChanged",
        "constraintChanged",
        "renamed",
        "movedInOutline",
        "floatChanged",
        "criticalChanged",
        "assignmentsChanged",
    };
    // Looked up by the enum's value, so the names must stay in the order in which the enum is
    // declared. An entry left out at the end would come back as a null pointer.
    return names[static_cast<std::size_t>(c)];
}

// An order of its own, apart from the enum's: field changes come first, added and removed last. It
// is a list to walk and must not be indexed by category. A category missing from it would be
// skipped, and value 0 would fill the free slot.
std::array<ChangeCategory, kChangeCategoryCount> const changeCategoryOrder = {
    ChangeCategory::datesMoved,
    ChangeCategory::durationChanged,
    ChangeCategory::linksChanged,
    ChangeCategory::constraintChanged,
    ChangeCategory::renamed,
    ChangeCategory::movedInOutline,
    ChangeCategory::assignmentsChanged,
    ChangeCategory::floatChanged,
    ChangeCategory::criticalChanged,
    ChangeCategory::progressChanged,
    ChangeCategory::added,
    ChangeCategory::removed,
};

char const* fieldChangeName(TaskFieldChange const& change)
{
    struct Namer {
        // One change type covers both dates, so the flag decides the name; every other type has
        // exactly one.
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
    return std::visit(Namer {}, change);
}

std::vector<ChangeCategory> changeCategoriesOf(TaskChange const& change)
{
    std::vector<ChangeCategory> out;
    // Goes through the same function that compareVersions counts with, so the categories listed
    // for a task and the totals in the result agree.
    forEachCategory(change, [&](ChangeCategory c) { out.push_back(c); });
    return out;
}

bool hasActivityIds(Project const& project)
{
    for (auto const& t : project.tasks)
        if (!t.activityId.empty()) return true;
    return false;
}

MatchMethod defaultMatchMethod(Project const& other, Project const& current)
{
    // Both plans need IDs, since with IDs on one side only nothing could match. One task with an
    // ID on each side is enough. Outline matching is never chosen here; compareVersions merely
    // suggests it when the match rate is low.
    return hasActivityIds(other) && hasActivityIds(current) ? MatchMethod::ActivityId : MatchMethod::Uid;
}

std::unordered_map<Text, Text, TextHash> rowMatches(
    Project const& other, Project const& current, CompareOptions const& options)
{
    // Maps from this version's uid to the other version's. If a uid repeats in this version,
    // emplace keeps the first matched row's entry.
    std::unordered_map<Text, Text, TextHash> out;
    forEachRowMatch(
        other, current, options.match, [&](ProjectTask const& a, ProjectTask const& b) { out.emplace(b.uid, a.uid); });
    return out;
}

std::unordered_map<Text, DaySpan, TextHash> comparedSpans(
    Project const& other, Project const& current, CompareOptions const& options)
{
    std::unordered_map<Text, DaySpan, TextHash> out;
    // The dates come from the other version while the key is this version's uid, so a caller can
    // look up where one of its own tasks used to lie. Matches without a usable span get no entry.
    forEachRowMatch(other, current, options.match, [&](ProjectTask const& a, ProjectTask const& b) {
        if (auto const span = dateSpanOf(a.start, a.finish, a.isMilestone)) out.emplace(b.uid, *span);
    });
    return out;
}

ComparisonResult compareVersions(Project const& other, Project const& current, CompareOptions const& options)
{
    Scratch& s = scratch();
    Side& a = s.a;
    Side& b = s.b;
    // Both reads have to come before everything below: the resource names need the plan and its
    // uid index, and matching needs outlines and identities. Drivers are read for both versions,
    // because saved dates are checked against them on either side.
    a.read(other, options.match, true);
    b.read(current, options.match, true);
    a.collectResourceNames(s.pairs);
    b.collectResourceNames(s.pairs);
    // Held in a local for the whole call, because the comparer only gets the raw pointer.
    // Distances for both versions are measured in this version's calendar.
    CalendarRef const calendar = engineCalendar(current);
    Matching& m = s.matching;
    matchTasks(m, a, b, options.match);
    Skipped skipped;
    ComparisonResult result;
    result.notComparable = notComparableFields(options, skipped);
    Comparer const comparer {a, b, m, skipped, calendar.get(), {}, {}};

    // Each leaf of this version and its match are read in row order; both
    // records, wherever they lie, are fetched a few leaves ahead (their
    // first three lines: the dates, the links and the name).
    constexpr std::size_t kAhead = 8;
    auto fetch = [](ProjectTask const* record) {
        // The addresses may run past a short record; a prefetch is only a hint and does not fault.
        auto const* p = reinterpret_cast<char const*>(record);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
        __builtin_prefetch(p + 128);
    };
    s.movedOrNew.assign(b.size(), 0);
    std::int64_t becameSummary = 0;
    // Each change is counted as it is made, while it is in cache: a large
    // comparison's list of changes is megabytes, and a walk over it afterwards
    // would read it all back.
    auto count = [&](TaskChange const& change) {
        forEachCategory(change, [&](ChangeCategory c) { ++result.counts[static_cast<std::size_t>(c)]; });
    };
    std::vector<TaskFieldChange>& changes = s.changes;
    for (std::size_t i = 0; i < b.leaves.size(); ++i) {
        if (i + kAhead < b.leaves.size()) {
            std::uint32_t const ahead = b.leaves[i + kAhead];
            fetch(b.records[ahead]);
            if (std::int32_t const match = m.bToA[ahead]; match >= 0) fetch(a.records[static_cast<std::size_t>(match)]);
        }
        std::size_t const rb = b.leaves[i];
        ProjectTask const& tb = b.task(rb);
        // The order of these tests matters. A matched leaf is compared, an ambiguous one is left
        // to the ambiguous list, and one whose identity the other side still holds has changed
        // between leaf and summary. Only what remains is new. Under outline matching the third
        // test always fails, so such a task is reported as added or removed.
        if (m.bToA[rb] >= 0) {
            auto const ra = static_cast<std::size_t>(m.bToA[rb]);
            comparer.fields(ra, rb, changes);
            if (changes.empty()) continue;
            TaskChange& change = result.tasks.emplace_back();
            // The elements are moved out and the working vector keeps its memory for the next
            // pair, while the stored list gets just the room it needs.
            change.changes.assign(std::make_move_iterator(changes.begin()), std::make_move_iterator(changes.end()));
            change.kind = TaskChangeKind::changed;
            change.uid = tb.uid;
            change.aUid = a.task(ra).uid;
            change.name = tb.name;
            change.matchedBy = m.method;
            addDisagreements(change, a, ra, b, rb);
            // Remembers the tasks that may have moved the finish: those with a new start or
            // finish, and further down the added ones. Other changes, such as a new name, do not
            // put a task on the driving path list.
            for (auto const& f : change.changes)
                if (std::holds_alternative<DateFieldChange>(f)) s.movedOrNew[rb] = 1;
            count(change);
        } else if (m.ambiguousB[rb]) {
            continue;
        } else if (m.inA(rb)) {
            ++becameSummary;
        } else {
            TaskChange& change = result.tasks.emplace_back();
            change.kind = TaskChangeKind::added;
            change.uid = tb.uid;
            change.name = tb.name;
            change.matchedBy = m.method;
            s.movedOrNew[rb] = 1;
            count(change);
        }
    }
    // The mirror image for tasks of the other version. Only leaves are walked on either side, so a
    // task that was a leaf and is now a summary is counted here, and the reverse case in the loop
    // above, never both.
    for (std::size_t ra : a.leaves) {
        if (m.aToB[ra] >= 0 || m.ambiguousA[ra]) continue;
        if (m.inB(ra)) {
            ++becameSummary;
            continue;
        }
        TaskChange& change = result.tasks.emplace_back();
        change.kind = TaskChangeKind::removed;
        change.uid = a.task(ra).uid;
        change.name = a.task(ra).name;
        change.matchedBy = m.method;
        count(change);
    }

    result.a = summarize(a);
    result.b = summarize(b);

    result.finish.a = result.a.finish;
    result.finish.b = result.b.finish;
    // Both differences run from the other version to this one, so a later finish gives a positive
    // number of calendar days: day 100 to day 103 is 3. With either finish missing, both stay
    // unset.
    if (result.finish.a && result.finish.b) {
        result.finish.workingDays = workingDaysApart(*result.finish.a, *result.finish.b, calendar.get());
        result.finish.calendarDays = static_cast<std::int64_t>(*result.finish.b) - *result.finish.a;
    }
    if (b.latest >= 0) {
        // The tasks the latest leaf's start hangs on, over driving links.
        std::int64_t const start = b.driveOf(static_cast<std::size_t>(b.latest));
        // The flags in onPath are by engine position and not by row, which is why every row goes
        // through driveOf before it is looked up. Without a start they have to be cleared, as they
        // would otherwise be those of an earlier comparison.
        if (start >= 0)
            drivingPredecessorsOf(b.engine, b.drives, static_cast<std::size_t>(start), s.onPath);
        else
            s.onPath.clear();
        for (std::size_t rb : b.leaves) {
            if (!s.movedOrNew[rb]) continue;
            // The latest leaf counts as on the path by definition, even when it has no drive and
            // the predecessors could not be worked out.
            bool onPath = static_cast<std::int64_t>(rb) == b.latest;
            if (std::int64_t const at = b.driveOf(rb);
                !onPath && at >= 0 && static_cast<std::size_t>(at) < s.onPath.size())
                onPath = s.onPath[static_cast<std::size_t>(at)] != 0;
            if (onPath) result.finish.onDrivingPath.push_back(b.task(rb).uid);
        }
    }

    if (!skipped.critical) {
        // Written once for both directions: `side` is the version whose critical tasks are listed,
        // `otherSide` the one they are checked against. A matched task counts if it is not
        // critical over there; an unmatched one counts only if it is really new or gone, and not
        // when it is ambiguous or turned into a summary.
        auto collect = [](Side const& side, Side const& otherSide, std::vector<std::int32_t> const& toOther,
                           std::vector<char> const& ambiguous, auto const& foundByIdentity, std::vector<Text>& out) {
            for (std::size_t r : side.leaves) {
                if (!side.critical(r)) continue;
                bool const counts = toOther[r] >= 0 ? !otherSide.critical(static_cast<std::size_t>(toOther[r]))
                                                    : !ambiguous[r] && !foundByIdentity(r);
                if (counts) out.push_back(side.task(r).uid);
            }
        };
        collect(
            b, a, m.bToA, m.ambiguousB, [&](std::size_t r) { return m.inA(r); }, result.criticalPath.joined);
        collect(
            a, b, m.aToB, m.ambiguousA, [&](std::size_t r) { return m.inB(r); }, result.criticalPath.left);
    }

    MatchingSummary& ms = result.matching;
    ms.method = m.method;
    ms.matched = m.matched;
    // These are plain remainders, so they include ambiguous tasks and those that changed between
    // leaf and summary. They can be higher than the numbers of added and removed tasks.
    ms.unmatchedA = static_cast<std::int64_t>(a.leaves.size()) - m.matched;
    ms.unmatchedB = static_cast<std::int64_t>(b.leaves.size()) - m.matched;
    ms.ambiguous = m.ambiguous;
    std::size_t const larger = std::max(a.leaves.size(), b.leaves.size());
    // Measured against the larger plan, so a small plan fully contained in a big one does not look
    // like a good match: 80 matched out of 100 and 160 leaves give 0.5. Two plans without leaves
    // count as a full match.
    ms.matchRate = larger == 0 ? 1.0 : static_cast<double>(m.matched) / static_cast<double>(larger);
    // Not suggested when outline matching is already in use, nor when one plan has no leaves,
    // where no method could find a match.
    ms.fallbackSuggested = m.method != MatchMethod::OutlinePathAndName && !a.leaves.empty() && !b.leaves.empty() &&
        ms.matchRate < MATCH_FALLBACK_RATE;
    ms.activityIds = a.activityIds && b.activityIds;

    result.calendarChanged = !sameWorkingCalendar(other, current);

    if (m.method == MatchMethod::OutlinePathAndName)
        result.notes.push_back("Tasks were matched by outline path and name, because their IDs did not line up.");
    if (auto const n = static_cast<std::int64_t>(m.ambiguous.size()); n > 0) {
        // The count covers both versions: an ID held by two tasks there and one here makes "3
        // tasks share".
        std::string const what = m.method == MatchMethod::ActivityId ? "an Activity ID" : "an outline path and name";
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
