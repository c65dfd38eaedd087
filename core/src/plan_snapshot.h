#pragma once

// A plan as a compact run of bytes, and back. The parse worker reads a file
// into a plan in its own copy of the core, then hands the plan to the page's
// core as a snapshot in a transferred buffer: the page adopts the plan without
// parsing the XML a second time. The format is private to one build of the
// core (worker and page always load the same module), so it carries a version
// only to catch a mismatch, not to stay readable across builds.

#include "plan.h"

#include <string>
#include <string_view>

namespace vx {

// Appends the snapshot of the plan to `out`.
void writePlanSnapshot(Project const& project, std::string& out);

struct PlanSnapshotRead {
    ProjectRef project;  // null when the bytes are not a snapshot of this build
    std::string error;
};

PlanSnapshotRead readPlanSnapshot(std::string_view bytes);

}
