/*
 * Moves an editing session from state to state: each change builds a new session value and leaves
 * the one passed in as it was, so callers must keep the returned ref. An edit goes through
 * applyEdit, then a reschedule if it can move dates, then a new chart model, while the plan before
 * it goes onto the past list. Undo and redo shift entries between the past list, newest last, and
 * the future list, next redo first. When nothing changes, the functions mostly answer the very
 * same session. Plans are compared by ref, which is how no-op edits, unsaved changes and undo
 * targets are recognised.
 */
#include "edit/edit_session.h"

#include "schedule/calendar.h"

#include <type_traits>
#include <utility>

namespace vx {
namespace {

// A day set on the session wins over the clock, which keeps results repeatable when one is given.
Day currentDay(EditSession const& session)
{
    if (session.today) return *session.today;
    return currentUtcDay();
}

std::shared_ptr<EditSession> copyOf(EditSession const& session)
{
    return std::make_shared<EditSession>(session);
}

std::optional<std::string> dayText(std::optional<Day> day)
{
    if (!day) return std::nullopt;
    return dayKey(*day);
}

// Takes the state of an entry, handing the current state to the other list.
EditSessionRef step(EditSession const& session, bool back)
{
    // The list taken from must not be empty; undoSession and redoSession check that before
    // calling.
    auto next = copyOf(session);
    std::vector<HistoryEntry>& from = back ? next->past : next->future;
    std::vector<HistoryEntry>& to = back ? next->future : next->past;
    HistoryEntry entry = back ? std::move(from.back()) : std::move(from.front());
    if (back)
        from.pop_back();
    else
        from.erase(from.begin());
    // The label names the edit between the two states, so it travels with the entry. With past [a,
    // b], undo takes b, stores the current plan under label b at the front of future, and
    // redoLabel then answers b.
    HistoryEntry current {entry.label, session.project, session.schedule};
    if (back)
        to.insert(to.begin(), std::move(current));
    else
        to.push_back(std::move(current));
    next->project = std::move(entry.project);
    // The session passed in still holds the state being left, so its plan and model go in as the
    // matching earlier pair.
    next->model = buildChartModel(*next->project, *session.project, session.model);
    next->schedule = std::move(entry.schedule);
    next->moved.clear();
    next->refusal.reset();
    next->focusUid.reset();
    return next;
}

// The session with an optional field emptied; the same session when it is.
EditSessionRef withCleared(EditSessionRef const& session, std::optional<std::string> EditSession::*field)
{
    if (!((*session).*field)) return session;
    auto next = copyOf(*session);
    ((*next).*field).reset();
    return next;
}

// Collects the uids of existing tasks an operation names, descending into batches. A kind without
// a branch here adds nothing, so its tasks may be reported as moved.
void addEditedUids(EditOperation const& operation, UidSet& out)
{
    std::visit(
        [&](auto const& edit) {
            using T = std::decay_t<decltype(edit)>;
            if constexpr (std::is_same_v<T, BatchEdit>) {
                for (auto const& e : edit.edits) addEditedUids(e, out);
            } else if constexpr (std::is_same_v<T, AddLinkEdit> || std::is_same_v<T, RemoveLinkEdit>) {
                // A link counts as an edit of its successor only; if the predecessor's dates
                // change, it is still listed as moved.
                out.insert(Text(edit.successorUid));
            } else if constexpr (std::is_same_v<T, RenameEdit> || std::is_same_v<T, SetDurationEdit> ||
                std::is_same_v<T, SetStartEdit> || std::is_same_v<T, SetFinishEdit> ||
                std::is_same_v<T, SetPercentCompleteEdit> || std::is_same_v<T, SetPredecessorsEdit> ||
                std::is_same_v<T, SetConstraintEdit> || std::is_same_v<T, SetDeadlineEdit> ||
                std::is_same_v<T, SetMilestoneEdit> || std::is_same_v<T, SetNotesEdit> ||
                std::is_same_v<T, SetCustomValueEdit> || std::is_same_v<T, DeleteEdit> ||
                std::is_same_v<T, IndentEdit> || std::is_same_v<T, OutdentEdit> || std::is_same_v<T, MoveEdit>) {
                out.insert(Text(edit.uid));
            }
            // Inserts, resources and custom fields edit no task directly.
        },
        operation.kind);
}

}  // namespace

EditSessionRef createEditSession(
    ProjectRef const& project, ChartModelRef model, std::optional<ProjectRef> saved, std::optional<Day> today)
{
    auto session = std::make_shared<EditSession>();
    session->project = project;
    // A null model means the caller has none yet, so one is built from scratch.
    session->model = model ? std::move(model) : buildChartModel(*project);
    session->minutesPerDay = minutesPerDayOf(*project);
    // Without a separate saved plan the session starts clean; with a different one it starts
    // dirty.
    session->saved = saved ? std::move(*saved) : project;
    std::vector<Text> uids;
    uids.reserve(project->tasks.size());
    for (auto const& task : project->tasks) uids.push_back(task.uid);
    session->usedUids = std::make_shared<UidSet const>(std::move(uids));
    session->today = today;
    return session;
}

EditSessionRef applySessionEdit(EditSessionRef const& session, EditOperation const& operation)
{
    EditSession const& s = *session;
    EditContext context;
    context.minutesPerDay = s.minutesPerDay;
    context.reservedUids = s.usedUids;
    ProjectRef const current = s.project;
    // The lambda holds its own ref to the plan before the edit, and the calendar is worked out
    // only if applyEdit calls it.
    context.calendar = [current] { return engineCalendar(*current); };
    // Read once, so the edit and the reschedule use the same day even if midnight passes between
    // them.
    Day const today = currentDay(s);
    context.today = today;

    EditResult result = applyEdit(s.project, operation, context);
    if (!result.ok()) return refuseSessionEdit(session, std::move(result).refusal().sentence);
    AppliedEdit& applied = result.value();
    // The edit changed nothing: no undo step is added and redo stays available, but an earlier
    // refusal is cleared.
    if (applied.project == s.project) {
        if (!s.refusal) return session;
        auto next = copyOf(s);
        next->refusal.reset();
        return next;
    }

    // Starts from an empty session rather than a copy, which drops the redo list, the old refusal
    // and the old moved list.
    auto next = std::make_shared<EditSession>();
    ProjectRef plan = std::move(applied.project);
    next->schedule = s.schedule;
    if (editReschedules(operation)) {
        // The plan before is nearly always the one the last reschedule answered:
        // only what the edit replaced is read again.
        RescheduleResult rescheduled = rescheduleProject(plan, today, RescheduleReach::changedRecords);
        plan = std::move(rescheduled.project);
        next->schedule = std::make_shared<RescheduleSummary const>(std::move(rescheduled.summary));
        // Compares with the plan before the edit and leaves out the edited tasks, so the list
        // shows only knock-on moves.
        next->moved = movedTasks(*s.project, *plan, editedTaskUids(operation));
    }
    next->project = plan;
    next->model = buildChartModel(*plan, *s.project, s.model);
    next->usedUids = s.usedUids;
    if (!applied.createdUids.empty()) {
        // Older sessions share the set, so it is copied before it grows. Undo keeps the grown set,
        // so the uid of an undone insert is not handed out again.
        auto used = std::make_shared<UidSet>(*s.usedUids);
        used->insert(applied.createdUids.begin(), applied.createdUids.end());
        next->usedUids = std::move(used);
    }
    next->past.reserve(std::min(s.past.size() + 1, MAX_UNDO_STEPS));
    // Drops the oldest entries to make room for the new one. With a limit of 3 and 3 entries, 3 +
    // 1 - 3 = 1 is dropped; the test first keeps the unsigned subtraction from wrapping.
    std::size_t const drop = s.past.size() + 1 > MAX_UNDO_STEPS ? s.past.size() + 1 - MAX_UNDO_STEPS : 0;
    next->past.assign(s.past.begin() + static_cast<std::ptrdiff_t>(drop), s.past.end());
    next->past.push_back({std::move(applied.label), s.project, s.schedule});
    next->focusUid = std::move(applied.focusUid);
    next->minutesPerDay = s.minutesPerDay;
    next->saved = s.saved;
    next->today = s.today;
    return next;
}

EditSessionRef refuseSessionEdit(EditSessionRef const& session, std::string reason)
{
    auto next = copyOf(*session);
    next->refusal = std::move(reason);
    return next;
}

EditSessionRef undoSession(EditSessionRef const& session)
{
    return session->past.empty() ? session : step(*session, true);
}

EditSessionRef redoSession(EditSessionRef const& session)
{
    return session->future.empty() ? session : step(*session, false);
}

// Searches the past only; a plan found nowhere there, even one in the redo list, leaves the
// session unchanged.
EditSessionRef undoSessionTo(EditSessionRef const& session, ProjectRef const& project)
{
    if (session->project == project) return session;
    bool held = false;
    for (auto const& entry : session->past) held = held || entry.project == project;
    if (!held) return session;
    // One step at a time, as the user would, but with the chart model built
    // only for the state that stays.
    auto next = copyOf(*session);
    // The check above guarantees a match, so the past list cannot run empty here. From plan P2
    // with past [P0, P1], going back to P0 leaves future as [P1, P2], ready to redo in order.
    while (next->project != project) {
        HistoryEntry entry = std::move(next->past.back());
        next->past.pop_back();
        next->future.insert(next->future.begin(), HistoryEntry {entry.label, next->project, next->schedule});
        next->project = std::move(entry.project);
        next->schedule = std::move(entry.schedule);
    }
    next->model = buildChartModel(*next->project, *session->project, session->model);
    next->moved.clear();
    next->refusal.reset();
    next->focusUid.reset();
    return next;
}

std::optional<std::string> undoLabel(EditSession const& session)
{
    if (session.past.empty()) return std::nullopt;
    return session.past.back().label;
}

std::optional<std::string> redoLabel(EditSession const& session)
{
    if (session.future.empty()) return std::nullopt;
    return session.future.front().label;
}

bool isSessionDirty(EditSession const& session)
{
    // Undoing back to the saved plan makes the session clean again, since the history keeps the
    // same ref.
    return session.project != session.saved;
}

EditSessionRef markSessionSaved(EditSessionRef const& session)
{
    return markSessionSaved(session, session->project);
}

// Takes the plan that was actually written, which may be older than the current one; the session
// then stays dirty.
EditSessionRef markSessionSaved(EditSessionRef const& session, ProjectRef const& written)
{
    if (session->saved == written) return session;
    auto next = copyOf(*session);
    next->saved = written;
    return next;
}

EditSessionRef clearSessionRefusal(EditSessionRef const& session)
{
    return withCleared(session, &EditSession::refusal);
}

EditSessionRef clearSessionFocus(EditSessionRef const& session)
{
    return withCleared(session, &EditSession::focusUid);
}

// Lists tasks whose start or finish day differs, in the row order of the later plan. Summary tasks
// and the excluded uids are skipped, and a change of time within the same day does not count.
std::vector<MovedTask> movedTasks(Project const& before, Project const& after, UidSet const& excluded)
{
    std::vector<MovedTask> out;
    std::optional<TaskUidIndex> index;
    std::size_t row = 0;
    for (auto it = after.tasks.begin(); it != after.tasks.end(); ++it, ++row) {
        // The same record in the same row has not moved: the common case,
        // decided without a lookup.
        if (row < before.tasks.size() && before.tasks.ref(row) == it.ref()) continue;
        ProjectTask const& task = *it;
        if (task.isSummary || excluded.contains(task.uid)) continue;
        // Rows rarely shift under a reschedule: the same row is tried first.
        std::int64_t was = -1;
        if (row < before.tasks.size() && before.tasks[row].uid == task.uid) {
            was = static_cast<std::int64_t>(row);
        } else {
            // Built at most once, and only when some row no longer lines up, for example after an
            // insert shifts the rows below it.
            if (!index) index.emplace(before.tasks);
            was = index->find(task.uid);
        }
        // A task absent from the earlier plan is new, not moved.
        if (was < 0) continue;
        ProjectTask const& old = before.tasks[static_cast<std::size_t>(was)];
        std::optional<Day> const fromStart = old.start.day();
        std::optional<Day> const toStart = task.start.day();
        std::optional<Day> const fromFinish = old.finish.day();
        std::optional<Day> const toFinish = task.finish.day();
        // Two missing dates are equal, while gaining or losing a date counts as a move.
        if (fromStart == toStart && fromFinish == toFinish) continue;
        out.push_back(
            {task.uid, task.name, dayText(fromStart), dayText(toStart), dayText(fromFinish), dayText(toFinish)});
    }
    return out;
}

UidSet editedTaskUids(EditOperation const& operation)
{
    UidSet out;
    addEditedUids(operation, out);
    return out;
}

}  // namespace vx
