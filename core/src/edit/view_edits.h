#pragma once
// The edits the views build from what the user does on the chart and in the
// table: drawing and deleting links, moving and inserting rows, dragging and
// resizing bars and their progress, indenting, outdenting and deleting the
// selection; and the small readings of what the table's cells hold. Pure:
// each answers the edits to send (none when the action asks for nothing).

#include "edit/edit_operations.h"
#include "model/plan.h"
#include "schedule/calendar.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// A link drawn from one bar to another; the type is a link code, FS when
// missing or unknown.
std::optional<EditOperation> addLinkEdit(
    std::string_view sourceUid, std::string_view targetUid, std::string_view linkType);
// A link deleted by its id ("<pred>-><succ>:<type>"), only when it is one of
// the links shown.
std::optional<EditOperation> removeLinkEdit(std::string_view linkId, std::vector<std::string> const& shownLinkIds);

enum class Progress { inProgress, final };
// A row dragged onto another: before, after or into it.
std::optional<EditOperation> moveTaskEdit(
    std::string_view uid, std::string_view targetUid, std::string_view mode, Progress progress);
// A task added next to (or under) a row, or at the end without one.
EditOperation insertTaskEdit(std::optional<std::string> const& targetUid, std::string_view mode, std::string_view text);

// The end of a bar drag, or a value changed on the chart.
struct TaskUpdate {
    std::string uid;
    Progress progress = Progress::final;
    std::optional<std::string> text;
    std::optional<double> percent;
    std::optional<Day> start;
    std::optional<Day> end;  // exclusive
    std::optional<double> diff;  // units the bar moved, when the dates are the old ones
};

// The row the update is about, as the chart shows it.
struct ShownTaskRow {
    std::string text;
    int pct = 0;
    bool isSummary = false;
    bool isMilestone = false;
    Day start = 0;
    Day finish = 0;  // the finish day (a milestone's start)
    std::optional<double> durDays;
};

// rename, setPercentComplete, setStart and setDuration, each only when it
// changes something; a summary takes only a rename. `lengthUnit` is the
// chart's unit of `diff`: day, week, month, quarter or year.
std::vector<EditOperation> taskUpdateEdits(
    TaskUpdate const& update, ShownTaskRow const* row, EngineCalendar const* calendar, std::string_view lengthUnit);

// The day itself when it works; else the working day before it (direction
// below 0) or after it.
Day snapToWorkingDay(Day day, int direction, EngineCalendar const* calendar);

// Selections.
std::vector<std::string> selectedInPlanOrder(TaskList const& tasks, std::vector<std::string> const& uids);
// Of those, each one not inside the subtree of one kept before it.
std::vector<std::string> topLevelSelection(TaskList const& tasks, std::vector<std::string> const& uids);
// "<n> task" for 1, else "<n> tasks".
std::string taskCountText(std::int64_t n);
enum class IndentKind { indent, outdent };
std::optional<EditOperation> indentOutdentEdit(
    TaskList const& tasks, IndentKind kind, std::vector<std::string> const& uids);
std::optional<EditOperation> deleteTasksEdit(TaskList const& tasks, std::vector<std::string> const& uids);
bool sameOrder(std::vector<std::string> const& a, std::vector<std::string> const& b);

// A number typed into a cell: "" stays "", a comma between digits reads as
// a decimal point, and the rest must be an optional minus and digits with at
// most one point; the number's shortest text, or nothing.
std::optional<std::string> parseCellNumber(std::string_view text);
// The text without any character but digits, ".", "," and "-".
std::string keepNumberChars(std::string_view text);

}  // namespace vx
