#pragma once

// A plan as a compact run of bytes, and back. The parse worker reads a file
// into a plan in its own copy of the core, then hands the plan to the page's
// core as a snapshot in a transferred buffer: the page adopts the plan without
// parsing the XML a second time. The format is private to one build of the
// core (worker and page always load the same module), so it carries a version
// only to catch a mismatch, not to stay readable across builds.

#include "base/result.h"
#include "model/plan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

struct TaskTexts;

// Appends the snapshot of the plan to `out`.
void writePlanSnapshot(Project const& project, std::string& out);

// Writes a snapshot while a plan is being read, so that the plan need not be
// built first: the plan's own fields, then its tasks one by one while each is
// fresh in the cache, then its warnings (known only once every task was read).
// A task goes as its record, or as the texts it was read from (task_texts.h),
// which the adopting side converts: reading them yields the plan that
// writePlanSnapshot writes for the finished plan.
//
// With a part handler, every time the bytes not yet handed on reach
// `partSize` at the end of a task, they are handed on as a part (a view into
// the output, valid for the call) and the output keeps only what follows:
// the parse worker sends parts to the page while it reads on, and the page
// adopts them meanwhile (PlanSnapshotAdoption).
class PlanSnapshotStream {
public:
    using PartHandler = void (*)(void* context, std::string_view part);

    explicit PlanSnapshotStream(std::string& out)
        : out_(out)
    {
    }
    void onPart(PartHandler handler, void* context, std::size_t partSize);
    // Everything but the tasks and the warnings (whatever `plan` holds of them).
    void begin(Project const& plan, std::size_t expectedTasks = 0);
    void task(ProjectTask const& task);
    void taskTexts(TaskTexts const& texts);
    void finish(List<Text> const& warnings);

private:
    void endTask(std::size_t pos);

    std::string& out_;
    std::size_t start_ = 0;  // where this snapshot's bytes not yet handed on begin
    std::size_t pos_ = 0;  // where the next byte goes; out_ may run past it until finish()
    PartHandler handler_ = nullptr;
    void* context_ = nullptr;
    std::size_t partSize_ = 0;
};

// The plan, or Unreadable when the bytes are not a snapshot of this build.
using PlanSnapshotRead = Result<ProjectRef>;

PlanSnapshotRead readPlanSnapshot(std::string_view bytes);

// Adopts a snapshot that arrives in parts, as PlanSnapshotStream hands them
// on: each part is read as it comes, and the last one finishes the plan.
class PlanSnapshotAdoption {
public:
    PlanSnapshotAdoption();
    ~PlanSnapshotAdoption();
    PlanSnapshotAdoption(PlanSnapshotAdoption const&) = delete;
    PlanSnapshotAdoption& operator=(PlanSnapshotAdoption const&) = delete;

    // A part before the last; false once the bytes so far are not a snapshot
    // of this build (finish then tells why).
    bool add(std::string_view part);
    PlanSnapshotRead finish(std::string_view lastPart);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vx
