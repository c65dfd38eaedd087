#include "plan_drivers.h"

namespace vx::wasm {

std::shared_ptr<DateDrivers const> sharedDateDrivers(ProjectRef const& plan)
{
    // The plan is watched, not held: the drivers must not keep a plan alive
    // that every holder let go of.
    static std::weak_ptr<Project const> last;
    static std::shared_ptr<DateDrivers const> drivers;
    if (!drivers || last.lock() != plan) {
        drivers.reset();  // the old plan's go before the new ones take room
        drivers = std::make_shared<DateDrivers const>(analyzeDateDrivers(*plan));
        last = plan;
    }
    return drivers;
}

}  // namespace vx::wasm
