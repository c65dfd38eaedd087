// Plans across the boundary: the page reads the rows it shows and the plan's
// own fields, never the whole plan on every change.

#include "boundary.h"

#include "model/plan_json.h"

#include <emscripten/emscripten.h>

#include <algorithm>

using namespace vx;
using namespace vx::wasm;

extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint32_t vx_plan_task_count(Handle plan)
{
    auto const project = held<Project>(plan);
    return project ? static_cast<std::uint32_t>(project->tasks.size()) : 0;
}

// Rows [from, from + count) of the task table as a JSON array (fewer at the
// end of the plan).
EMSCRIPTEN_KEEPALIVE char const* vx_plan_tasks_json(Handle plan, std::uint32_t from, std::uint32_t count)
{
    auto const project = held<Project>(plan);
    if (!project) {
        refuse(kPlanNoLongerOpen);
        return nullptr;
    }
    std::size_t const size = project->tasks.size();
    std::size_t const first = std::min<std::size_t>(from, size);
    std::size_t const last = std::min<std::size_t>(first + count, size);
    std::string out = "[";
    auto row = project->tasks.at(first);
    for (std::size_t i = first; i < last; ++i, ++row) {
        if (i > first) out.push_back(',');
        appendTaskJson(*row, out);
    }
    out.push_back(']');
    return answer(std::move(out));
}

// The plan's own fields (with its tasks only when asked) as JSON.
EMSCRIPTEN_KEEPALIVE char const* vx_plan_json(Handle plan, int withTasks)
{
    auto const project = held<Project>(plan);
    if (!project) {
        refuse(kPlanNoLongerOpen);
        return nullptr;
    }
    std::string out;
    appendProjectJson(*project, out, withTasks != 0);
    return answer(std::move(out));
}
}
