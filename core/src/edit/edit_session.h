#pragma once
// The edit session: the open plan with everything editing needs around it:
// the chart model the views draw, the last reschedule's summary, the tasks
// the last edit moved, undo and redo (at most 100 steps), the refusal of the
// last rejected edit, the task to focus, and the plan as last saved. A
// session is an immutable value like the plan: every function answers a new
// session, or the very same one when nothing changes.

#include "edit/edit_operations.h"
#include "model/plan.h"
#include "schedule/reschedule.h"
#include "view/chart_model.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx {

inline constexpr std::size_t MAX_UNDO_STEPS = 100;

// A leaf task the last edit's reschedule moved (days as YYYY-MM-DD).
struct MovedTask {
    Text uid;
    Text name;
    std::optional<std::string> fromStart;
    std::optional<std::string> toStart;
    std::optional<std::string> fromFinish;
    std::optional<std::string> toFinish;
    bool operator==(MovedTask const&) const = default;
};

using ScheduleRef = std::shared_ptr<RescheduleSummary const>;

// A state to step back (or forward) to. It keeps no chart model: the model
// is a function of the plan and is rebuilt when the step is taken, so a full
// history holds only plan values, which share nearly all their records.
struct HistoryEntry {
    std::string label;
    ProjectRef project;
    ScheduleRef schedule;
};

struct EditSession {
    ProjectRef project;
    ChartModelRef model;
    ScheduleRef schedule;  // null before the first reschedule
    std::vector<MovedTask> moved;  // by the last edit's reschedule
    std::vector<HistoryEntry> past;  // oldest first, at most MAX_UNDO_STEPS
    std::vector<HistoryEntry> future;  // next redo first
    std::optional<std::string> refusal;
    std::optional<std::string> focusUid;
    double minutesPerDay = 480;  // fixed when the session starts
    ProjectRef saved;  // null: never saved
    std::shared_ptr<UidSet const> usedUids;  // every task uid the session has held
    std::optional<Day> today;  // a fixed current day (tests); else the clock's
};

using EditSessionRef = std::shared_ptr<EditSession const>;

// A new session. Without a model the plan's is built; `saved` absent means
// the plan itself is saved, a null plan that it never was (a recovery copy).
EditSessionRef createEditSession(ProjectRef const& project, ChartModelRef model = nullptr,
    std::optional<ProjectRef> saved = std::nullopt, std::optional<Day> today = std::nullopt);

EditSessionRef applySessionEdit(EditSessionRef const& session, EditOperation const& operation);
// The session with an edit refused before it reached the plan (an edit whose
// own text already refuses it): as a refused edit, only the refusal changes.
EditSessionRef refuseSessionEdit(EditSessionRef const& session, std::string reason);
EditSessionRef undoSession(EditSessionRef const& session);
EditSessionRef redoSession(EditSessionRef const& session);
// Steps back until `project` is current; the same session when it already is
// or no past entry holds it.
EditSessionRef undoSessionTo(EditSessionRef const& session, ProjectRef const& project);

std::optional<std::string> undoLabel(EditSession const& session);
std::optional<std::string> redoLabel(EditSession const& session);
// Dirty is identity: undoing back to the saved plan reads clean again.
bool isSessionDirty(EditSession const& session);
EditSessionRef markSessionSaved(EditSessionRef const& session);
// Marks saved the plan that was written, which may be older than the current
// one: an edit made while the save was under way stays unsaved.
EditSessionRef markSessionSaved(EditSessionRef const& session, ProjectRef const& written);
EditSessionRef clearSessionRefusal(EditSessionRef const& session);
EditSessionRef clearSessionFocus(EditSessionRef const& session);

// The leaf tasks (by their isSummary field) of `after` whose start or finish
// day differs from `before`, other than the excluded uids.
std::vector<MovedTask> movedTasks(Project const& before, Project const& after, UidSet const& excluded);

// The uids an operation edits directly.
UidSet editedTaskUids(EditOperation const& operation);

}  // namespace vx
