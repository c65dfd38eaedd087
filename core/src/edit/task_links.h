#pragma once
// Links between tasks and the text form of a task's predecessors. A link is
// stored on its successor. Links that make no sense in an outline are
// refused: a task on itself, a summary and its own subtasks, and loops, where
// a link from or to a summary stands for links between all their leaves.

#include "edit/edit_operations.h"
#include "model/plan.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Whether a new link from the first task to the second is refused, and why.
Result<> linkRefusal(TaskList const& tasks, std::string_view predecessorUid, std::string_view successorUid);

// Whether this whole list of predecessor links for the task is refused, and
// why; a later link that would close a loop through an earlier one of
// the same list is refused too.
Result<> checkPredecessorList(
    TaskList const& tasks, std::string_view taskUid, std::vector<PredecessorLink> const& links);

// Row number text (a task's id) to uid, and back.
using RowNumberToUid = std::map<std::string, std::string, std::less<>>;
using UidToRowNumber = std::map<std::string, std::string, std::less<>>;

// Reads a predecessors cell such as "3, 5SS-1d; 7ff+4h" into its links, in
// text order. Outline rules and loops are checked by the edit that stores
// the links.
Result<std::vector<PredecessorLink>> parsePredecessorText(
    std::string_view text, RowNumberToUid const& rowNumberToUid, double minutesPerDay);

// The cell text of a task's links: "3", "3SS", "3FS+2d", joined with ", ";
// links from tasks without a row number are left out.
std::string formatPredecessors(
    std::vector<PredecessorLink> const& links, UidToRowNumber const& uidToRowNumber, double minutesPerDay);
std::string formatPredecessors(
    List<PredecessorLink> const& links, UidToRowNumber const& uidToRowNumber, double minutesPerDay);

// The lag part of that text: "+2d", "-0.5d", "+0.33d".
std::string formatLag(std::int64_t lagMinutes, double minutesPerDay);

// Minutes per unit of a lag unit word (case-insensitive; "" is days), or
// nothing when the word is not a unit.
std::optional<double> lagUnitMinutes(std::string_view unit, double minutesPerDay);

}  // namespace vx
