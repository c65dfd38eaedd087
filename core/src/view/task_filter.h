#pragma once
// The editor's task filter: critical tasks only, one phase (a summary and
// what lies inside it), outline levels down to a depth, and a date window;
// and the filters by resource and by a set of tasks. Every filter keeps the
// ancestors of the rows it keeps, so a kept task is always shown under its
// summaries, and counts only the rows that passed themselves.

#include "view/chart_model.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vx {

struct TaskFilter {
    bool criticalOnly = false;
    std::string phaseId;  // uid of a summary; empty for none
    int maxLevel = 0;  // 0 for all
    std::string from;  // YYYY-MM-DD or empty
    std::string to;
    bool operator==(TaskFilter const&) const = default;
};
inline TaskFilter const emptyTaskFilter {};

bool isTaskFilterActive(TaskFilter const& filter);

struct PhaseChoice {
    std::string id;
    std::string name;
    int level = 1;
    bool operator==(PhaseChoice const&) const = default;
};
std::vector<PhaseChoice> phaseChoices(ChartModel const& model);
// The deepest outline level of the model's tasks, at least 1.
int outlineDepth(ChartModel const& model);
// Drops a phase that is not among the choices and a depth that would hide
// nothing.
TaskFilter normalizeTaskFilter(TaskFilter const& filter, std::vector<PhaseChoice> const& phases, int depth);

// Rows are model rows in the order a view lists them.
struct FilterResult {
    std::vector<std::size_t> rows;
    std::size_t matchCount = 0;
    bool operator==(FilterResult const&) const = default;
};

FilterResult keepMatchesWithAncestors(
    std::vector<std::size_t> const& rows, ChartModel const& model, std::function<bool(std::size_t)> const& test);
FilterResult applyTaskFilter(std::vector<std::size_t> const& rows, ChartModel const& model, TaskFilter const& filter);

struct ResourceChoice {
    std::string uid;
    std::string name;
    std::size_t tasks = 0;
    bool operator==(ResourceChoice const&) const = default;
};
std::vector<ResourceChoice> resourcesWithTaskCounts(ChartModel const& model);
FilterResult filterRowsByResource(
    std::vector<std::size_t> const& rows, ChartModel const& model, std::string_view resourceUid);
// Without a set, every row; else the rows whose uid is in the set.
FilterResult filterRowsByIds(std::vector<std::size_t> const& rows, ChartModel const& model,
    std::optional<std::set<std::string, std::less<>>> const& ids);

}  // namespace vx
