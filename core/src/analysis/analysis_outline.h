#pragma once
// The outline of a plan as rows, found in one pass: each row's parent, the end
// of its subtree and whether it is a leaf. The analyses walk up from tasks and
// ask whether a leaf lies under a summary many times per plan; with these
// tables each question costs nothing, however flat or deep the outline.
//
// The analyses read each record once: the outline is fed row by row from that
// same pass (`walkRecords`), so it never walks the records of its own.

#include "model/plan.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vx {

struct AnalysisOutline {
    std::vector<std::int32_t> parent;  // row of the nearest earlier row with a lower level, -1 at the top
    std::vector<std::uint32_t> end;  // row just past the subtree
    std::vector<char> leaf;  // the next row is not deeper

    // Row by row: after `add` of row r the rows before r are settled (whether
    // r - 1 is a leaf is known once r is added); `finish` closes the rest.
    // The tables keep their memory from one plan to the next.
    void start(std::size_t rows)
    {
        parent.resize(rows);
        end.resize(rows);
        leaf.resize(rows);
        open_.clear();
        levels_.clear();
        next_ = 0;
    }
    void add(int level)
    {
        auto const row = static_cast<std::uint32_t>(next_++);
        while (!open_.empty() && levels_.back() >= level) {
            end[open_.back()] = row;
            open_.pop_back();
            levels_.pop_back();
        }
        parent[row] = open_.empty() ? -1 : static_cast<std::int32_t>(open_.back());
        if (!open_.empty()) leaf[open_.back()] = 0;
        leaf[row] = 1;
        open_.push_back(row);
        levels_.push_back(level);
    }
    void finish()
    {
        for (std::uint32_t r : open_) end[r] = static_cast<std::uint32_t>(next_);
        open_.clear();
        levels_.clear();
    }

    std::size_t size() const { return leaf.size(); }

    // The leaf at `inner` is one of the leaves of the row `outer`, or is it.
    bool leafUnder(std::size_t outer, std::size_t inner) const
    {
        if (!leaf[inner]) return false;
        return inner == outer || (inner > outer && inner < end[outer]);
    }

private:
    std::vector<std::uint32_t> open_;  // rows whose subtree is still running
    std::vector<int> levels_;
    std::size_t next_ = 0;
};

// Calls visit(row, record) for every row in order. Records lie wherever they
// were made, so in a large plan each would wait on memory in turn: the lines
// holding the bytes at `fields` (offsets in the record of the fields the walk
// reads, one for each line they span) are fetched two strides ahead, and
// with `links` the record's link list one stride ahead, once the record's
// own line has come in. A walk names only the fields it reads: in a large
// plan every line fetched is streamed from memory. A record need not begin
// on a line, so the lines are found from the fields' own addresses.
// `records` is the caller's working memory (the records' addresses).
template <class Visit>
void walkRecords(TaskList const& tasks, std::vector<ProjectTask const*>& records,
    std::initializer_list<std::size_t> fields, bool links, Visit&& visit)
{
    constexpr std::size_t kAhead = 8;
    records.clear();
    records.reserve(tasks.size());
    // The chunks of the list first: a dense walk that does not touch records.
    for (auto it = tasks.begin(); it != tasks.end(); ++it) records.push_back(it.operator->());
    std::size_t const n = records.size();
    for (std::size_t r = 0; r < n; ++r) {
        if (r + 2 * kAhead < n) {
            auto const* p = reinterpret_cast<char const*>(records[r + 2 * kAhead]);
            for (std::size_t field : fields) __builtin_prefetch(p + field);
        }
        if (links && r + kAhead < n) __builtin_prefetch(records[r + kAhead]->predecessorLinks.begin());
        visit(r, *records[r]);
    }
}

// Looks the keys of `count` items up in `index`, calling found(i, position)
// in item order (position -1 for an absent key). The keys are hashed in a
// pass of their own and each one's slot is fetched a few look-ups ahead, so
// a run of look-ups in a large index does not wait on each in turn.
// `hashes` is the caller's working memory.
template <class KeyOf, class Found>
void findEach(TextIndex const& index, std::size_t count, std::vector<std::size_t>& hashes, KeyOf&& keyOf, Found&& found)
{
    constexpr std::size_t kAhead = 8;
    hashes.resize(count);
    for (std::size_t i = 0; i < count; ++i) hashes[i] = hashText(keyOf(i));
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) index.prefetch(hashes[i + kAhead]);
        found(i, index.find(keyOf(i), hashes[i]));
    }
}

// Calls visit(row, resource) for each assignment, in order, whose task the
// plan has (its row, by `uids`, the plan's uid index) and whose resource it
// lists (its position in the plan's resources); the others are left out.
template <class Visit>
void forEachAssignment(Project const& plan, TextIndex const& uids, std::vector<std::size_t>& hashes, Visit&& visit)
{
    std::vector<std::string_view> resourceUids;
    resourceUids.reserve(plan.resources.size());
    for (auto const& r : plan.resources) resourceUids.push_back(r.uid.view());
    TextIndex const resources(resourceUids);
    List<Assignment> const& assignments = plan.assignments;
    findEach(
        uids, assignments.size(), hashes, [&](std::size_t i) { return assignments[i].taskUid.view(); },
        [&](std::size_t i, std::int64_t row) {
            if (row < 0) return;
            std::int64_t const resource = resources.find(assignments[i].resourceUid);
            if (resource >= 0) visit(static_cast<std::size_t>(row), static_cast<std::size_t>(resource));
        });
}

}  // namespace vx
