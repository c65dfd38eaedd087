#pragma once

// The date drivers of a plan value (why each leaf starts when it does), shared
// by every area that asks about the same plan: the details dialog and the
// tooltips' sentences, and the task path's handle. The analysis is costly on
// a large plan (a tenth of a second at 100k tasks), so it runs only when
// something asks, and once per plan value, never as part of an edit.

#include "analysis/date_drivers.h"
#include "model/plan.h"

#include <memory>

namespace vx::wasm {

// The drivers of `plan`, worked out on the first question about this plan
// value and answered again, the very same value, while it is the plan last
// asked about. They are kept only for that one plan: an edit's new plan
// replaces them when it is asked about, and the plans of the undo history
// hold none.
std::shared_ptr<DateDrivers const> sharedDateDrivers(ProjectRef const& plan);

}  // namespace vx::wasm
