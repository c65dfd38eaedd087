// The date drivers across the boundary: worked out once for a plan value and
// held, so that each selection asks only for the task path around one task.
// The path is held too, and read one task at a time: the page asks only for
// the rows it draws, never for a whole plan's roles.

#include "boundary.h"
#include "plan_drivers.h"

#include "analysis/date_drivers.h"
#include "model/plan.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace vx;
using namespace vx::wasm;

namespace {

// The roles of every drive around one task, by drive position: 0 for none,
// else the role's number plus one.
struct TaskPath {
    std::shared_ptr<DateDrivers const> drivers;
    std::vector<std::uint8_t> roles;
    std::uint32_t count = 0;
};

}  // namespace

extern "C" {

// The date drivers of a plan, held: the same value the details dialog and
// the tooltips read of this plan, worked out once for all of them.
EMSCRIPTEN_KEEPALIVE Handle vx_plan_date_drivers(Handle plan)
{
    auto const project = held<Project>(plan);
    if (!project) return refuse(kPlanNoLongerOpen);
    return hold(sharedDateDrivers(project));
}

// The task path around `uid`, held; a task without a drive (a summary, an
// unknown uid) has an empty path.
EMSCRIPTEN_KEEPALIVE Handle vx_drivers_task_path(Handle drivers, char const* uid, std::uint32_t size)
{
    auto const d = held<DateDrivers>(drivers);
    if (!d) return refuse(kPlanNoLongerOpen);
    auto path = std::make_shared<TaskPath>();
    path->drivers = d;
    std::vector<std::optional<PathRole>> const roles = pathRolesByPosition(*d, input(uid, size));
    path->roles.assign(roles.size(), 0);
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (!roles[i]) continue;
        path->roles[i] = static_cast<std::uint8_t>(static_cast<int>(*roles[i]) + 1);
        ++path->count;
    }
    return hold(std::shared_ptr<TaskPath const>(std::move(path)));
}

// How many tasks have a role on the path.
EMSCRIPTEN_KEEPALIVE std::uint32_t vx_task_path_count(Handle path)
{
    auto const p = held<TaskPath>(path);
    return p ? p->count : 0;
}

// The role of one task on the path: 0 for none, else 1 drivingPredecessor,
// 2 predecessor, 3 drivenSuccessor, 4 successor; -1 when the path is gone.
EMSCRIPTEN_KEEPALIVE int vx_task_path_role(Handle path, char const* uid, std::uint32_t size)
{
    auto const p = held<TaskPath>(path);
    if (!p) return -1;
    std::int64_t const at = p->drivers->positionOf(input(uid, size));
    if (at < 0 || static_cast<std::size_t>(at) >= p->roles.size()) return 0;
    return p->roles[static_cast<std::size_t>(at)];
}

}  // extern "C"
