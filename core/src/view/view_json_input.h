#pragma once
// The views' values as the page sends them (JSON): the display switches, the
// task filter and a column's filter. Read without exceptions; what is
// missing or of another type takes its default. Include only from .cpp files.

#include "base/json_input.h"
#include "view/gantt_look.h"
#include "view/task_filter.h"
#include "view/task_query.h"

#include <optional>

namespace vx {

ViewFlags viewFlagsOf(json::Value const& value);
TaskFilter taskFilterOf(json::Value const& value);
// Nothing for a kind that is not text, number or date.
std::optional<ColumnFilter> columnFilterOf(json::Value const& value);

}  // namespace vx
