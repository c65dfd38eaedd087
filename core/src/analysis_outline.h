#pragma once
// The outline of a plan as rows, found in one pass: each row's parent, the end
// of its subtree and whether it is a leaf. The analyses walk up from tasks and
// ask whether a leaf lies under a summary many times per plan; with these
// tables each question costs nothing, however flat or deep the outline.

#include "plan.h"

#include <cstdint>
#include <vector>

namespace vx {

struct AnalysisOutline {
    std::vector<std::int64_t> parent;  // row of the nearest earlier row with a lower level, -1 at the top
    std::vector<std::size_t> end;      // row just past the subtree
    std::vector<char> leaf;            // the next row is not deeper

    explicit AnalysisOutline(TaskList const& tasks)
    {
        std::size_t const n = tasks.size();
        parent.assign(n, -1);
        end.assign(n, 0);
        leaf.assign(n, 1);
        std::vector<std::size_t> open;  // rows whose subtree is still running
        std::vector<int> levels;
        std::size_t row = 0;
        for (auto it = tasks.begin(); it != tasks.end(); ++it, ++row) {
            int const level = it->outlineLevel;
            while (!open.empty() && levels.back() >= level) {
                end[open.back()] = row;
                open.pop_back();
                levels.pop_back();
            }
            if (!open.empty()) {
                parent[row] = static_cast<std::int64_t>(open.back());
                leaf[open.back()] = 0;
            }
            open.push_back(row);
            levels.push_back(level);
        }
        for (std::size_t r : open) end[r] = n;
    }

    std::size_t size() const { return leaf.size(); }

    // The leaf at `inner` is one of the leaves of the row `outer`, or is it.
    bool leafUnder(std::size_t outer, std::size_t inner) const
    {
        if (!leaf[inner]) return false;
        return inner == outer || (inner > outer && inner < end[outer]);
    }
};

}  // namespace vx
