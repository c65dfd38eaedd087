#pragma once
// What a view must draw again when the plan it shows is replaced by another
// value (an edit, an undo): the rows whose records changed, told by record
// identity, which a plan shares for every task an edit left alone. A change
// of the rows themselves (added, removed, moved, indented) is told as such,
// since every listed row and row number may then differ.

#include "model/plan.h"

#include <cstddef>
#include <vector>

namespace vx {

struct PlanChanges {
    bool same = false;  // the very same plan value
    bool structure = false;  // rows added, removed, moved or re-levelled
    bool fields = false;  // the plan's custom fields changed
    bool resources = false;  // its resources changed (names or kinds)
    bool plan = false;  // its own fields changed (name, dates, calendar, ...)
    // Rows of `after` whose shown values changed; empty when `structure`.
    std::vector<std::size_t> rows;
};

PlanChanges planChanges(Project const& before, Project const& after);

// The same rows (uids and levels, in order), each row having or lacking its
// start and finish as before: a view lists the same rows when only values
// changed. Reads only the records that changed.
bool sameRowsAndDates(Project const& before, Project const& after);

}  // namespace vx
