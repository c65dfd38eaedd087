/*
 * Checks, applies, reads and writes the predecessor links between tasks. A cell's text goes
 * through parsePredecessorText, which resolves row numbers to uids, and the resulting links are
 * checked only when they are applied to a draft. Every added link passes two tests in order: the
 * outline test for missing, identical or nested tasks, then a walk of LeafLinkGraph that looks for
 * a loop. The formatting functions turn stored links back into the text the parser reads.
 */
#include "edit/task_links.h"

#include "base/ascii.h"
#include "base/utf8_text.h"
#include "edit/plan_draft.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace vx {
namespace {

// linkTypeOf casts the index in this table straight to LinkType, so the order here must match the
// order of the enumerators.
constexpr char const* kLinkTypes[] = {"FS", "SS", "FF", "SF"};

// Who waits on whom, between leaves: a link from or to a summary binds all
// its leaves. Built once per check; the walk never recurses, since the
// WebAssembly stack is small and chains can be long.
class LeafLinkGraph {
public:
    // `override` replaces the links of the task at `overrideRow`.
    LeafLinkGraph(TaskList const& tasks, std::int64_t overrideRow, std::vector<PredecessorLink> const* override)
        : tasks_(tasks)
        , parent_(tasks.size(), -1)
    {
        // The stack holds the open ancestors of the current row. Levels 1, 2, 3, 2 give the
        // parents none, row 0, row 1 and row 0: the last row pops rows 2 and 1 before it looks at
        // the top.
        std::vector<std::size_t> stack;
        std::size_t row = 0;
        for (auto it = tasks.begin(); it != tasks.end(); ++it, ++row) {
            while (!stack.empty() && tasks[stack.back()].outlineLevel >= it->outlineLevel) stack.pop_back();
            if (!stack.empty()) parent_[row] = static_cast<std::int64_t>(stack.back());
            stack.push_back(row);
            auto addLinks = [&](auto const& links) {
                // The keys are views into the uids of the tasks and of the override links, so both
                // must outlive the graph and stay unchanged while it is used.
                for (auto const& link : links) successorsOf_[link.predecessorUid.view()].push_back(row);
            };
            // A caller with nothing to replace passes -1 and a null pointer; no row equals -1, so
            // the pointer is never read.
            if (static_cast<std::int64_t>(row) == overrideRow)
                addLinks(*override);
            else
                addLinks(it->predecessorLinks);
        }
    }

    // Whether a leaf of the task at `to` already waits, through links, on a
    // leaf of the task at `from`.
    bool reaches(std::size_t from, std::size_t to) const
    {
        std::size_t const n = tasks_.size();
        std::size_t const toEnd = subtreeEnd(tasks_, to);
        // Each flag array stops one kind of repeated work: a leaf is queued once, a subtree is
        // expanded once, and the links naming a row are followed once. This also ends the walk
        // when the plan already contains a loop.
        std::vector<char> leafSeen(n, 0);
        std::vector<char> expanded(n, 0);
        std::vector<char> walkedUp(n, 0);
        std::vector<std::size_t> pending;
        auto pushLeaves = [&](std::size_t row) {
            if (expanded[row]) return;
            expanded[row] = 1;
            std::size_t const end = subtreeEnd(tasks_, row);
            for (std::size_t r = row; r < end; ++r) {
                if (!hasSubtasks(tasks_, r) && !leafSeen[r]) {
                    leafSeen[r] = 1;
                    pending.push_back(r);
                }
            }
        };
        pushLeaves(from);
        while (!pending.empty()) {
            std::size_t const leaf = pending.back();
            pending.pop_back();
            // The subtree of `to` is the row range from `to` up to toEnd, so reaching any leaf in
            // it is enough.
            if (leaf >= to && leaf < toEnd) return true;
            // Links name the leaf itself or any summary above it.
            for (std::int64_t a = static_cast<std::int64_t>(leaf); a >= 0; a = parent_[static_cast<std::size_t>(a)]) {
                auto const row = static_cast<std::size_t>(a);
                if (walkedUp[row]) break;  // its ancestors were walked with it
                walkedUp[row] = 1;
                auto const it = successorsOf_.find(tasks_[row].uid.view());
                if (it == successorsOf_.end()) continue;
                // A successor that is a summary makes all its leaves wait. If A precedes summary S
                // with leaves B and C, and C precedes D, then reaches(A, D) goes from A to B and
                // C, and from C to D.
                for (std::size_t successor : it->second) pushLeaves(successor);
            }
        }
        return false;
    }

private:
    TaskList const& tasks_;
    std::vector<std::int64_t> parent_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> successorsOf_;
};

// Rows come straight from uid lookups, so -1 stands for an unknown task and must be refused before
// the casts to an unsigned index. Links between a task and its own summary are refused in both
// directions.
Result<> outlineRefusal(TaskList const& tasks, std::int64_t predecessor, std::int64_t successor)
{
    if (predecessor < 0 || successor < 0) return refused(kTaskNotFound);
    if (predecessor == successor) return refused("A task cannot depend on itself.");
    auto const p = static_cast<std::size_t>(predecessor);
    auto const s = static_cast<std::size_t>(successor);
    std::string const pName = quoted(tasks[p].name);
    std::string const sName = quoted(tasks[s].name);
    if (isInsideSubtree(tasks, p, s)) return refused(sName + " is inside " + pName + ", so it cannot depend on it.");
    if (isInsideSubtree(tasks, s, p)) return refused(pName + " is inside " + sName + ", so it cannot come before it.");
    return {};
}

Result<> refusalWithGraph(
    TaskList const& tasks, std::int64_t predecessor, std::int64_t successor, LeafLinkGraph const& graph)
{
    // The outline test must come first: with nested tasks the walk would begin on a leaf already
    // inside its target and report a loop instead of the nesting.
    if (Result<> step = outlineRefusal(tasks, predecessor, successor); !step.ok()) return step;
    auto const p = static_cast<std::size_t>(predecessor);
    auto const s = static_cast<std::size_t>(successor);
    // The new link makes s wait on p, so it closes a loop exactly when p already waits on s. The
    // walk therefore starts at s and looks for p.
    if (graph.reaches(s, p))
        return refused(
            "That would create a loop: " + quoted(tasks[p].name) + " already waits on " + quoted(tasks[s].name) + ".");
    return {};
}

// Checks the list as a replacement for the links of the task at `row`, adding one link at a time.
// A predecessor may appear twice if the types differ, so 3FS with 3SS passes this test.
Result<> checkLinks(TaskList const& tasks, std::int64_t row, std::vector<PredecessorLink> const& links)
{
    TaskUidIndex const index(tasks);
    std::vector<PredecessorLink> accepted;
    for (auto const& link : links) {
        bool const twice = std::any_of(accepted.begin(), accepted.end(),
            [&](PredecessorLink const& l) { return l.predecessorUid == link.predecessorUid && l.type == link.type; });
        if (twice) return refused("The same predecessor is listed twice with the same type.");
        // Built anew for each link, because it must hold the links accepted so far in place of the
        // task's old ones, and because push_back may move the strings its keys point into.
        LeafLinkGraph const graph(tasks, row, &accepted);
        if (Result<> step = refusalWithGraph(tasks, index.find(link.predecessorUid), row, graph); !step.ok())
            return step;
        accepted.push_back(link);
    }
    return {};
}

// Matches upper-case codes only; readPiece raises the case of typed text before asking.
std::optional<LinkType> linkTypeOf(std::string_view code)
{
    for (std::size_t i = 0; i < 4; ++i) {
        if (code == kLinkTypes[i]) return static_cast<LinkType>(i);
    }
    return std::nullopt;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// One predecessor piece: digits, spaces, an optional type, spaces, and an
// optional lag of a sign, spaces, a number and a unit word.
struct Piece {
    // The views point into the text given to readPiece, so a Piece must not outlive it. The amount
    // has no sign of its own; `negative` carries it.
    std::string_view rowNumber;
    std::string type = "FS";
    bool hasLag = false;
    bool negative = false;
    double amount = 0;
    std::string_view unit;
};

// Reads "3FS+2d" as row "3", type FS, amount 2 and unit "d"; "12ss - 1.5 h" works too. The row
// number stays text because it is used as a lookup key, so leading zeros are kept.
std::optional<Piece> readPiece(std::string_view text)
{
    Piece piece;
    std::size_t pos = 0;
    auto skipSpaces = [&] { pos += leadingWhiteSpace(text.substr(pos)); };
    while (pos < text.size() && isAsciiDigit(text[pos])) ++pos;
    if (pos == 0) return std::nullopt;
    piece.rowNumber = text.substr(0, pos);
    skipSpaces();
    if (pos + 2 <= text.size()) {
        std::string const type = upper(text.substr(pos, 2));
        // Two characters that are no type are not consumed, so in "3+2d" the "+2" is left for the
        // lag step, and in "3XY" the leftover fails the final length check.
        if (linkTypeOf(type)) {
            piece.type = type;
            pos += 2;
            skipSpaces();
        }
    }
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        piece.hasLag = true;
        piece.negative = text[pos] == '-';
        ++pos;
        skipSpaces();
        std::size_t const start = pos;
        while (pos < text.size() && isAsciiDigit(text[pos])) ++pos;
        if (pos == start) return std::nullopt;
        if (pos < text.size() && text[pos] == '.') {
            std::size_t const dot = ++pos;
            while (pos < text.size() && isAsciiDigit(text[pos])) ++pos;
            if (pos == dot) return std::nullopt;
        }
        // Only the range scanned above is handed over, so no exponent or sign can slip into the
        // number. In "+2e5" the amount is 2, "e" is taken as the unit, and the remaining 5 makes
        // the whole piece fail.
        fast_float::from_chars(text.data() + start, text.data() + pos, piece.amount);
        skipSpaces();
        std::size_t const unitStart = pos;
        while (pos < text.size() && isAsciiLetter(text[pos])) ++pos;
        piece.unit = text.substr(unitStart, pos - unitStart);
    }
    if (pos != text.size()) return std::nullopt;
    return piece;
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

template <class Links>
std::string formatLinks(Links const& links, UidToRowNumber const& uidToRowNumber, double minutesPerDay)
{
    std::string out;
    for (auto const& link : links) {
        auto const row = uidToRowNumber.find(link.predecessorUid.view());
        // A predecessor without a row number in the map is left out of the text, and no separator
        // is written for it.
        if (row == uidToRowNumber.end()) continue;
        // Minutes win when both forms are stored; the day value is converted only without them, so
        // 0.5 days of 480 minutes become 240.
        std::int64_t const lag =
            link.lagMinutes ? *link.lagMinutes : clampToInt64(roundHalf(link.lagDays * minutesPerDay));
        if (!out.empty()) out += ", ";
        out += row->second;
        // FS without lag is the parser's default and is written as the bare row number, such as
        // "3". With a lag the type is spelled out, as in "3FS+2d".
        if (!(link.type == LinkType::FS && lag == 0)) out += linkTypeCode(link.type);
        if (lag != 0) out += formatLag(lag, minutesPerDay);
    }
    return out;
}

}  // namespace

Result<> linkRefusal(TaskList const& tasks, std::string_view predecessorUid, std::string_view successorUid)
{
    TaskUidIndex const index(tasks);
    std::int64_t const p = index.find(predecessorUid);
    std::int64_t const s = index.find(successorUid);
    // Asked before the graph is built, so a link refused by the outline alone does not cost a pass
    // over all tasks.
    if (Result<> step = outlineRefusal(tasks, p, s); !step.ok()) return step;
    return refusalWithGraph(tasks, p, s, LeafLinkGraph(tasks, -1, nullptr));
}

Result<> checkPredecessorList(
    TaskList const& tasks, std::string_view taskUid, std::vector<PredecessorLink> const& links)
{
    std::int64_t const row = TaskUidIndex(tasks).find(taskUid);
    if (row < 0) return refused(kTaskNotFound);
    return checkLinks(tasks, row, links);
}

Result<> applyAddLink(PlanDraft& draft, AddLinkEdit const& edit)
{
    return changeTask(draft, edit.successorUid, [&](ProjectTask& task) -> Result<> {
        std::optional<LinkType> const type = linkTypeOf(edit.linkType);
        if (!type) return refused(quoted(edit.linkType) + " is not a link type.");
        auto const& links = task.predecessorLinks;
        bool const exists = std::any_of(links.begin(), links.end(),
            [&](PredecessorLink const& l) { return l.predecessorUid == edit.predecessorUid && l.type == *type; });
        if (exists) return refused("Those tasks are already linked that way.");
        // tasks() writes pending records into the list first, so the loop check sees links that
        // earlier edits of the same batch added. The plain outline() list would miss them.
        TaskList const& tasks = draft.tasks();
        if (Result<> step = refusalWithGraph(tasks, draft.rowOf(edit.predecessorUid), draft.rowOf(edit.successorUid),
                LeafLinkGraph(tasks, -1, nullptr));
            !step.ok())
            return step;
        std::int64_t const lag = edit.lagMinutes.value_or(0);
        // The lag is stored both in days and in minutes, and the two must agree: 960 minutes with
        // 480 per day is stored as 2 days.
        task.predecessorLinks =
            links.pushed({Text(edit.predecessorUid), *type, static_cast<double>(lag) / draft.minutesPerDay(), lag});
        return {};
    });
}

Result<> applyRemoveLink(PlanDraft& draft, RemoveLinkEdit const& edit)
{
    return changeTask(draft, edit.successorUid, [&](ProjectTask& task) -> Result<> {
        std::vector<PredecessorLink> kept;
        for (auto const& link : task.predecessorLinks) {
            if (!(link.predecessorUid == edit.predecessorUid && linkTypeCode(link.type) == edit.linkType))
                kept.push_back(link);
        }
        // An unchanged count means nothing matched both the predecessor and the type. Other links
        // between the same two tasks are kept, and no loop check is needed because removing a link
        // cannot create one.
        if (kept.size() == task.predecessorLinks.size()) return refused("Those tasks are not linked.");
        task.predecessorLinks = List<PredecessorLink>(std::move(kept));
        return {};
    });
}

Result<> applySetPredecessors(PlanDraft& draft, SetPredecessorsEdit const& edit)
{
    return changeTask(draft, edit.uid, [&](ProjectTask& task) -> Result<> {
        // An empty list passes and clears the predecessors. A list equal to the current one also
        // passes, and changeTaskAt then leaves the draft as it was.
        if (Result<> step = checkLinks(draft.tasks(), draft.rowOf(edit.uid), edit.links); !step.ok()) return step;
        task.predecessorLinks = List<PredecessorLink>(edit.links);
        return {};
    });
}

// Resolves text only: a link to the task itself or one that closes a loop still parses, and is
// refused when the list is applied. The first bad piece refuses the whole text.
Result<std::vector<PredecessorLink>> parsePredecessorText(
    std::string_view text, RowNumberToUid const& rowNumberToUid, double minutesPerDay)
{
    std::vector<PredecessorLink> links;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t const end = std::min(text.find_first_of(",;", start), text.size());
        std::string_view const raw = trimWhiteSpace(text.substr(start, end - start));
        // Advanced before any `continue`, or a blank piece as in "3,,4" would be read forever.
        start = end + 1;
        if (raw.empty()) continue;
        std::optional<Piece> const piece = readPiece(raw);
        if (!piece) {
            return refused(quoted(raw) +
                " is not a predecessor. Use the row number, an optional type (FS, SS, FF, SF) and an "
                "optional lag, like 3FS+2d.");
        }
        auto const uid = rowNumberToUid.find(piece->rowNumber);
        if (uid == rowNumberToUid.end()) {
            return refused("No task has the row number " + std::string(piece->rowNumber) + ".");
        }
        std::int64_t lag = 0;
        if (piece->hasLag) {
            std::optional<double> const perUnit = lagUnitMinutes(piece->unit, minutesPerDay);
            if (!perUnit) {
                return refused(quoted(piece->unit) + " is not a lag unit. Use d, h, w or m.");
            }
            // The sign is applied after rounding, so "+" and "-" with the same amount give lags of
            // equal size. "-1.5h" is 1.5 times 60, then negated to -90.
            lag = clampToInt64(roundHalf(piece->amount * *perUnit));
            if (piece->negative) lag = -lag;
        }
        // Always holds a value, since readPiece stores either the default FS or a code that
        // linkTypeOf accepted.
        LinkType const type = *linkTypeOf(piece->type);
        bool const repeated = std::any_of(links.begin(), links.end(),
            [&](PredecessorLink const& l) { return l.predecessorUid == uid->second && l.type == type; });
        // Unlike checkLinks, a repeat is skipped quietly and the first one wins: "3FS+1d, 3" keeps
        // the lag of one day.
        if (repeated) continue;
        links.push_back({Text(uid->second), type, static_cast<double>(lag) / minutesPerDay, lag});
    }
    return links;
}

std::string formatPredecessors(
    std::vector<PredecessorLink> const& links, UidToRowNumber const& uidToRowNumber, double minutesPerDay)
{
    return formatLinks(links, uidToRowNumber, minutesPerDay);
}

std::string formatPredecessors(
    List<PredecessorLink> const& links, UidToRowNumber const& uidToRowNumber, double minutesPerDay)
{
    return formatLinks(links, uidToRowNumber, minutesPerDay);
}

std::string formatLag(std::int64_t lagMinutes, double minutesPerDay)
{
    double const days = static_cast<double>(lagMinutes) / minutesPerDay;
    // Rounded to hundredths of a day, with the sign taken from the minutes: at 480 minutes a day,
    // -240 gives "-0.5d" and 100 gives "+0.21d".
    double const size = roundHalf(std::abs(days) * 100) / 100;
    return (lagMinutes < 0 ? "-" : "+") + shortestNumberText(size) + "d";
}

std::optional<double> lagUnitMinutes(std::string_view unit, double minutesPerDay)
{
    std::string const word = lowerAscii(unit);
    // A lag without a unit counts in days. Days and weeks scale with the working day, so a week at
    // 480 minutes is 2400, while hours and minutes are fixed; "m" means minutes, not months.
    if (word.empty() || word == "d" || word == "day" || word == "days") return minutesPerDay;
    if (word == "h" || word == "hr" || word == "hrs" || word == "hour" || word == "hours") return 60.0;
    if (word == "w" || word == "wk" || word == "wks" || word == "week" || word == "weeks") return 5 * minutesPerDay;
    if (word == "m" || word == "min" || word == "mins" || word == "minute" || word == "minutes") return 1.0;
    return std::nullopt;
}

}  // namespace vx
