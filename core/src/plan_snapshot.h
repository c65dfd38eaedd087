#pragma once

// A plan as a compact run of bytes, and back. The parse worker reads a file
// into a plan in its own copy of the core, then hands the plan to the page's
// core as a snapshot in a transferred buffer: the page adopts the plan without
// parsing the XML a second time. The format is private to one build of the
// core (worker and page always load the same module), so it carries a version
// only to catch a mismatch, not to stay readable across builds.

#include "plan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Appends the snapshot of the plan to `out`.
void writePlanSnapshot(Project const& project, std::string& out);

// Writes a snapshot while a plan is being read, so that the plan need not be
// built first: the plan's own fields, then its tasks one by one while each is
// fresh in the cache, then its warnings (known only once every task was read).
// The bytes are those writePlanSnapshot writes for the finished plan.
class PlanSnapshotStream {
public:
    explicit PlanSnapshotStream(std::string& out) : out_(out) {}
    // Everything but the tasks and the warnings (whatever `plan` holds of them).
    void begin(Project const& plan, std::size_t expectedTasks = 0);
    void task(ProjectTask const& task);
    void finish(List<Text> const& warnings);

private:
    std::string& out_;
    std::size_t pos_ = 0;      // where the next byte goes; out_ may run past it until finish()
    std::size_t countAt_ = 0;  // where the task count goes
    std::uint32_t count_ = 0;
};

struct PlanSnapshotRead {
    ProjectRef project;  // null when the bytes are not a snapshot of this build
    std::string error;
};

PlanSnapshotRead readPlanSnapshot(std::string_view bytes);

}
