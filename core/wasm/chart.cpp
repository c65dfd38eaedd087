// Chart models across the boundary: what the views draw of a plan, read by
// the rows a view shows.

#include "boundary.h"

#include "view/chart_model.h"

#include <emscripten/emscripten.h>

using namespace vx;
using namespace vx::wasm;

extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint32_t vx_model_task_count(Handle model)
{
    auto const m = held<ChartModel>(model);
    return m ? static_cast<std::uint32_t>(m->tasks.size()) : 0;
}
}
