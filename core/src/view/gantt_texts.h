#pragma once
// The words around the chart: a bar's tooltip, the status bar's sentence
// about the plan, the note on the tasks an edit moved, and the facts about a
// model the legend and the editor's notes depend on. Dates stay days
// (core_text.h): the page writes them in the user's locale.

#include "edit/edit_session.h"
#include "view/chart_model.h"
#include "view/core_text.h"
#include "view/gantt_rows.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct TooltipRow {
    std::string label;
    CoreText value;
    bool operator==(TooltipRow const&) const = default;
};

struct FloatCard {
    std::string color;
    std::string headline;
    std::string detail;
    bool operator==(FloatCard const&) const = default;
};

struct TooltipModel {
    std::string title;
    std::vector<TooltipRow> rows;
    std::optional<FloatCard> floatCard;
    std::optional<std::string> note;
    std::optional<std::string> baseline;
    std::optional<std::string> why;
};

// A bar's tooltip. `baselineName` names a compared version (empty: the
// plan's own baseline); `why` is the task's date reason, when known.
TooltipModel barTooltip(GanttTaskRow const& row, bool editable, std::string_view baselineName, std::string_view why);
// A link's tooltip; an empty name reads "A task" (first) or "a task".
TooltipModel linkTooltip(std::string_view sourceName, std::string_view targetName, LinkType type);

// "<n> days" ("1 day"), the number as written in its shortest form.
std::string daysText(double n);

// "12 tasks, 2 milestones, 5 on the critical path." and, when the finish is
// known, " Finishes <date>.".
CoreText planStatusSentence(ChartModel const& model);

struct MovedNote {
    std::string label;  // "3 tasks moved"
    std::vector<CoreText> lines;  // the title, line by line
};
std::optional<MovedNote> movedTasksNote(std::vector<MovedTask> const& moved, std::size_t limit = 20);

bool hasFloatData(ChartModel const& model);
bool hasBaselineSpans(ChartModel const& model);
// Some task has no float left (0 or less) but is not on the critical path.
bool hasOffPathZeroFloat(ChartModel const& model);
std::size_t countCompletedDatedTasks(ChartModel const& model);
// The day after the latest baseline finish, or nothing.
std::optional<Day> baselineFinishMarkerDate(ChartModel const& model);
// The plan has a calendar with at least one working weekday.
bool hasWorkCalendar(Project const& project);

}  // namespace vx
