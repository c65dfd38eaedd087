#pragma once
// The views' values as JSON for the page: rows, tooltips, columns, notes and
// the chart model's tasks. Days are numbers (days since 1970-01-01) and
// texts with dates are arrays of parts (core_text.h), for the page to write
// in the user's locale.

#include "base/json_writer.h"
#include "edit/edit_session.h"
#include "view/chart_model.h"
#include "view/gantt_look.h"
#include "view/gantt_rows.h"
#include "view/gantt_texts.h"
#include "view/task_columns.h"
#include "view/task_filter.h"

namespace vx {

void writeGanttRow(JsonWriter& j, GanttTaskRow const& row, ChartModel const& model);
void writeChartTask(JsonWriter& j, ChartTask const& task, ChartModel const& model);
void writeTooltip(JsonWriter& j, TooltipModel const& tip);
void writeColumns(JsonWriter& j, std::vector<ColumnDef> const& columns);
void writeColumnWidths(JsonWriter& j, ColumnWidths const& widths);
void writeTexts(JsonWriter& j, std::vector<std::string> const& texts);
void writeMovedNote(JsonWriter& j, std::optional<MovedNote> const& note);
void writeLegend(JsonWriter& j, std::vector<LegendEntry> const& entries);
void writePhaseChoices(JsonWriter& j, std::vector<PhaseChoice> const& phases);
void writeResourceChoices(JsonWriter& j, std::vector<ResourceChoice> const& resources);
void writeEdits(JsonWriter& j, std::vector<EditOperation> const& edits);
void writeOptionalEdit(JsonWriter& j, std::optional<EditOperation> const& edit);
// The chart's fixed look: row height, colours, bands, rings, zoom limits,
// scales, constraint labels and menus.
void writeLook(JsonWriter& j);

}  // namespace vx
