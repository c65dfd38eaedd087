#pragma once
// What a chart export draws, taken from the editor's view: the rows the view
// lists under its filters and sort with every summary open, the links between
// them, the plan's calendar and the date style of the view; and the export
// options as the page sends them (JSON).

#include "export/chart_layout.h"
#include "view/row_view.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct ChartInput {
    std::vector<GanttTaskRow> rows;
    std::vector<GanttLink> links;
    // The rows the chart would show with completed tasks shown.
    std::size_t rowsWithCompletedShown = 0;
};

ChartInput chartInputOf(RowView const& view);

enum class ChartOutput : std::uint8_t { pages, picture };

struct ChartRequest {
    ChartOutput output = ChartOutput::pages;
    ChartOptions options;
};

// The request the page sends: {output: "pdf" | "png", paper, orientation,
// margins, pagesWide, scale, from, to, showDates, showLinks, content, title,
// today, siteUrl, totalRows, undrawnBaseline, purpose}. What is missing or
// unreadable takes its default; a text that is not a JSON object is refused.
std::optional<ChartRequest> chartRequestFromJson(std::string_view text, std::string* reason);

// The layout of a view for a request: the view's calendar and date style, and
// the rows with completed tasks shown when the request gives no count.
ChartLayout layoutChart(RowViewRef const& view, ChartRequest request);

}  // namespace vx
