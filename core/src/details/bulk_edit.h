#pragma once
// Bulk edit: one change applied to every selected task as one batch edit, so
// one Undo takes it all back. The dialog starts each field at the value the
// selected tasks share (or "Mixed"), the user touches some fields, and only
// the fields changed are applied; every other value stays each task's own.
// Summary tasks take only what a summary can take: the deadline, custom
// fields, and clearing a constraint.
//
// The dialog's fields are named by keys: "duration", "start", "percent",
// "milestone", "ctype", "cmode", "cdate", "deadline", "resources", and
// "cf:<fieldId>" for each custom field.

#include "details/task_details.h"
#include "edit/edit_operations.h"
#include "model/plan.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

// The text a differing field shows, and the value of the "Clear constraint"
// choice.
inline constexpr char const* MIXED = "Mixed";
inline constexpr char const* kClearConstraint = "__clear";

// The selection in plan order, split into summaries (tasks with subtasks by
// outline) and the other tasks.
struct SummarySplit {
    std::vector<std::string> tasks;
    std::vector<std::string> summaries;
    std::vector<std::size_t> taskRows;  // the rows of `tasks`
    std::vector<std::size_t> rows;  // every selected row, in plan order
    std::size_t size() const { return tasks.size() + summaries.size(); }
    bool allSummaries() const { return tasks.empty(); }
};
SummarySplit splitSummaries(Project const& project, std::vector<std::string> const& uids);

// Each field's shared value; nothing for a field whose values differ or that
// has nothing to compare ("Mixed").
using CommonValues = std::map<std::string, std::optional<std::string>, std::less<>>;
CommonValues commonValues(
    Project const& project, SummarySplit const& selection, double minutesPerDay, AssignedNames const& resourcesOf);

// The dialog's state: one text per field, and the fields the user touched.
struct BulkForm {
    std::map<std::string, std::string, std::less<>> texts;
    std::set<std::string, std::less<>> touched;
    std::string text(std::string_view key) const;
};
// Every field at its shared value (empty when mixed); the constraint's date
// choice is "one" when the tasks share a constraint date, else "own".
BulkForm startingForm(CommonValues const& common);
// Touched, and either mixed or no longer the text it started with.
bool fieldChanged(BulkForm const& form, CommonValues const& common, std::string_view key);

struct BulkConstraint {
    std::optional<Constraint> type;  // nothing clears
    std::optional<std::string> date;
    bool ownDate = false;  // each task's own start or finish
};

// What an apply collects, each only when its field changed.
struct BulkChanges {
    std::optional<double> durationDays;
    std::optional<std::string> start;
    std::optional<double> percent;
    std::optional<bool> milestone;
    std::optional<BulkConstraint> constraint;
    std::optional<std::optional<std::string>> deadline;  // nothing inside clears
    std::optional<std::vector<std::string>> resources;
    std::vector<std::pair<std::string, std::string>> custom;  // fieldId, value; in the plan's field order
};

// The changes of the changed fields, or the problem of each field that
// cannot be applied (by field key; "constraint" for the constraint's).
struct BulkCollection {
    BulkChanges changes;
    std::map<std::string, std::string, std::less<>> problems;
};
BulkCollection collectBulkChanges(Project const& project, CommonValues const& common, BulkForm const& form);

// The batch "Change <n tasks>" of every edit the changes make, in plan order,
// or nothing when they make none.
std::optional<EditOperation> bulkEdits(
    Project const& project, SummarySplit const& selection, BulkChanges const& changes);
std::optional<EditOperation> bulkConstraintEdit(ProjectTask const& task, BulkChanges const& changes);
std::optional<std::string> ownConstraintDate(ProjectTask const& task, Constraint type, BulkChanges const& changes);

// How many selected tasks have no date of their own to pin the chosen type to
// (a touched, whole new start counts for the start-pinning types); 0 unless a
// dated type is chosen with each task's own date.
std::int64_t constraintSkipCount(Project const& project, SummarySplit const& selection, BulkForm const& form);
// "<k tasks> have no start and will keep their constraint as it is."
std::optional<std::string> constraintSkipNote(std::int64_t skipped, BulkForm const& form);

// The note on summaries in the selection, or nothing without any.
std::optional<std::string> bulkSummaryNote(std::size_t summaries, std::size_t total);

}  // namespace vx
