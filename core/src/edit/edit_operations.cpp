/*
 * Applies one edit operation to a plan and answers with the new plan and a label, or with a
 * sentence of refusal. applyEdit opens a PlanDraft and applyTo dispatches on the kind; the draft
 * is finished only after the whole operation was accepted, so a batch counts fully or not at all.
 * Kinds that alter one task run in changeOneTask through changeTaskAt, while insert, delete,
 * indent, outdent and move build a new task list, renumber it and hand it to the draft. Link,
 * field and resource kinds go to their own apply functions. editReschedules separately tells
 * whether an operation can move dates.
 */
#include "edit/edit_operations.h"

#include "base/utf8_text.h"
#include "edit/custom_fields.h"
#include "edit/plan_draft.h"
#include "edit/resources.h"
#include "edit/task_links.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <unordered_set>

namespace vx {
namespace {

// Seconds after midnight: 28800 is 08:00 and 61200 below is 17:00. Starts and start constraints
// take the first, finishes, finish constraints and deadlines the second.
constexpr int kStartSeconds = 8 * 3600;
constexpr int kFinishSeconds = 17 * 3600;

constexpr char const* kInvalidDate = "Enter a date as YYYY-MM-DD.";
constexpr char const* kDurationReason = "Its duration comes from its subtasks.";
constexpr char const* kDatesReason = "Its dates come from its subtasks.";
constexpr char const* kPercentReason = "Its percent complete comes from its subtasks.";

// What one edit did: refused, or accepted with an optional task to focus.
using Outcome = Result<std::optional<std::string>>;

// Success with no task to focus, which is not the same as a refusal.
Outcome unfocused()
{
    return Outcome(std::nullopt);
}

std::string summaryRefusal(ProjectTask const& task, char const* reason)
{
    return quoted(task.name) + " is a summary task. " + reason;
}

// The text is checked before it is converted. An empty answer leaves the wording of the refusal to
// the caller.
std::optional<Day> validDay(std::string_view date)
{
    if (!isValidDateText(date)) return std::nullopt;
    return dateOnlyDay(date);
}

// A day given in the context wins over the clock, so with one the result does not depend on when
// the edit runs.
Day todayUtc(EditContext const& context)
{
    if (context.today) return *context.today;
    return currentUtcDay();
}

// The top level is whatever the shallowest task has, not necessarily 1: levels 2, 3, 2 give 2. An
// empty list answers 1, because the starting maximum would otherwise become the level of the first
// task inserted.
int smallestLevel(TaskList const& tasks)
{
    int smallest = std::numeric_limits<int>::max();
    for (auto const& task : tasks) smallest = std::min(smallest, task.outlineLevel);
    return tasks.empty() ? 1 : smallest;
}

// Refuses rows [first, last) of a new task list, named by `name`, that lie
// deeper below its top level than a plan may hold (a file holding them would
// be refused): the outline stays within what every reader of it takes.
Result<> deeperThanAllowed(TaskList const& tasks, std::size_t first, std::size_t last, std::string_view name)
{
    // An empty range leaves the minimum here and passes the test below.
    int deepest = std::numeric_limits<int>::min();
    for (std::size_t row = first; row < last; ++row) deepest = std::max(deepest, tasks[row].outlineLevel);
    // Widened to 64 bits because the difference of two int levels could overflow. The top level is
    // taken from the new list, and a row exactly kMaxOutlineDepth below it is still allowed.
    if (std::int64_t(deepest) - smallestLevel(tasks) <= kMaxOutlineDepth) return {};
    return refused(quoted(name) + " cannot go there: tasks lie at most " + std::to_string(kMaxOutlineDepth) +
        " levels below the top level.");
}

// Copies of rows [first, last) with their levels shifted.
std::vector<TaskRef> shiftedRows(TaskList const& tasks, std::size_t first, std::size_t last, int delta)
{
    std::vector<TaskRef> out;
    out.reserve(last - first);
    for (std::size_t row = first; row < last; ++row) {
        // With no shift the existing record is reused as it is, so a move within the same level
        // copies no task.
        if (delta == 0) {
            out.push_back(tasks.ref(row));
            continue;
        }
        ProjectTask copy = tasks[row];
        copy.outlineLevel += delta;
        out.push_back(makeTask(std::move(copy)));
    }
    return out;
}

// Depends on the template argument, so the static_assert fires only when a kind really reaches the
// last else branch.
template <class>
[[maybe_unused]] constexpr bool kAlwaysFalse = false;

// --- Task kinds -----------------------------------------------------------
// Each changes a copy of one task's record (changeTaskAt stores it when it
// differs) or answers a refusal.

// Durations, dates and progress of a summary come from its subtasks.
Result<> refuseSummary(PlanDraft& draft, std::size_t row, ProjectTask const& task, char const* reason)
{
    if (hasSubtasks(draft.outline(), row)) return refused(summaryRefusal(task, reason));
    return {};
}

// Surrounding white space does not count, so a name made of blanks is refused as empty.
Result<> rename(ProjectTask& task, RenameEdit const& edit)
{
    std::string_view const name = trimWhiteSpace(edit.name);
    if (name.empty()) return refused("A task needs a name.");
    task.name = Text(name);
    return {};
}

// The duration also decides the milestone flag: 0 days sets it and any longer duration clears it.
Result<> setDuration(PlanDraft& draft, std::size_t row, ProjectTask& task, SetDurationEdit const& edit)
{
    if (Result<> step = refuseSummary(draft, row, task, kDurationReason); !step.ok()) return step;
    // std::isfinite also catches the not-a-number value that stands for a missing or unreadable
    // "days".
    if (!std::isfinite(edit.days) || edit.days < 0)
        return refused("A duration is a number of working days, 0 or more.");
    // Kept to hundredths of a day, so 1.256 becomes 1.26. Rounding comes before the test for 0,
    // which means that 0.004 days also makes a milestone.
    double const days = roundHalf(edit.days * 100) / 100;
    task.isMilestone = days == 0;
    // Working days become hours through the length of the plan's day: 2.5 days of 480 minutes are
    // 20 hours.
    task.estimatedHours = days == 0 ? 0.0 : days * draft.minutesPerDay() / 60;
    return {};
}

Result<> setStart(PlanDraft& draft, std::size_t row, ProjectTask& task, SetStartEdit const& edit)
{
    if (Result<> step = refuseSummary(draft, row, task, kDatesReason); !step.ok()) return step;
    std::optional<Day> const given = validDay(edit.date);
    if (!given) return refused(kInvalidDate);

    // A started task starts on a working day; any other takes the day given.
    bool const started = task.percentComplete > 0 && !task.isMilestone;
    EngineCalendar const* calendar = draft.calendar();
    // On a Monday to Friday calendar a Saturday becomes Monday for a started task, while a task
    // not yet started keeps the Saturday. `day` and `*given` can differ from here on.
    Day const day = started ? nextWorkingDay(*given, calendar) : *given;
    // Both old dates are read before the start is overwritten below, because the lengths are
    // measured between them.
    std::optional<Day> const oldStart = task.start.day();
    std::optional<Day> const oldFinish = task.finish.day();

    // A finished task keeps its length in working days.
    std::optional<Day> finishDay;
    if (started && task.percentComplete >= 100 && oldStart && oldFinish) {
        // Monday to Wednesday is a length of 3, so a new start on Thursday adds 2 working days and
        // finishes on Monday. The maximum keeps a span without working days from stepping
        // backwards.
        std::int64_t const length = inclusiveWorkingDays(*oldStart, *oldFinish, calendar);
        finishDay = addWorkingDays(day, std::max<std::int64_t>(0, length - 1), calendar);
    }
    // Without a duration of its own the task keeps its current length when
    // the reschedule moves its finish.
    if (!task.estimatedHours && !task.isMilestone && !finishDay && oldStart && oldFinish && *oldStart <= *oldFinish) {
        // Monday to Friday is 5 working days, which at 480 minutes a day stores 40 hours.
        std::int64_t const length = inclusiveWorkingDays(*oldStart, *oldFinish, calendar);
        task.estimatedHours = static_cast<double>(length) * draft.minutesPerDay() / 60;
    }

    task.start = withDate(task.start, day, kDefaultStartTime);
    // An actual start is moved along but never invented for a task that has none.
    if (!task.actualStart.empty()) task.actualStart = withDate(task.actualStart, day, kDefaultStartTime);
    // A milestone never counts as started, so its start above took the given day too and both
    // dates agree.
    if (task.isMilestone) finishDay = *given;
    // With no finish day worked out, the old finish stays for the reschedule to move.
    if (finishDay) {
        task.finish = withDate(task.finish, *finishDay, kDefaultFinishTime);
        if (!task.actualFinish.empty()) task.actualFinish = withDate(task.actualFinish, *finishDay, kDefaultFinishTime);
    }
    // MSO is kept; any other constraint, or none, is replaced by SNET, so that the reschedule has
    // the chosen start to respect.
    task.constraintType = task.constraintType == Constraint::MSO ? Constraint::MSO : Constraint::SNET;
    // Holds the day the user gave, even when the start itself went to the next working day.
    task.constraintDate = DateText::ofDayTime(*given, kStartSeconds);
    return {};
}

// Unlike setStart, this moves a day off to an earlier working day, and it clears the stored
// duration instead of keeping the length.
Result<> setFinish(PlanDraft& draft, std::size_t row, ProjectTask& task, SetFinishEdit const& edit)
{
    if (Result<> step = refuseSummary(draft, row, task, kDatesReason); !step.ok()) return step;
    std::optional<Day> const given = validDay(edit.date);
    if (!given) return refused(kInvalidDate);
    EngineCalendar const* calendar = draft.calendar();
    // On a Monday to Friday calendar a given Sunday becomes the Friday before it.
    Day const day = isWorkingDay(*given, calendar) ? *given : addWorkingDays(*given, -1, calendar);

    // The start of a milestone follows its finish, so the two stay on one day.
    if (task.isMilestone) {
        task.start = withDate(task.start, day, kDefaultStartTime);
        if (!task.actualStart.empty()) task.actualStart = withDate(task.actualStart, day, kDefaultStartTime);
    } else {
        std::optional<Day> const start = task.start.day();
        // Compares the day after it was moved back, not the one given. A finish on the start day
        // is allowed, and a task without a start is not tested.
        if (start && day < *start) return refused("A task cannot finish before it starts.");
        // The reschedule takes the length from the start to the new finish.
        task.estimatedHours.reset();
    }
    task.finish = withDate(task.finish, day, kDefaultFinishTime);
    if (!task.actualFinish.empty()) task.actualFinish = withDate(task.actualFinish, day, kDefaultFinishTime);
    // MFO is kept and any other constraint becomes FNET. The date below is the working day found,
    // where setStart records the day as given.
    task.constraintType = task.constraintType == Constraint::MFO ? Constraint::MFO : Constraint::FNET;
    task.constraintDate = DateText::ofDayTime(day, kFinishSeconds);
    return {};
}

Result<> setPercentComplete(PlanDraft& draft, std::size_t row, ProjectTask& task, SetPercentCompleteEdit const& edit)
{
    if (Result<> step = refuseSummary(draft, row, task, kPercentReason); !step.ok()) return step;
    if (!std::isfinite(edit.percent) || edit.percent < 0 || edit.percent > 100)
        return refused("Percent complete is a number from 0 to 100.");
    // Rounded before the two tests below: 0.4 counts as 0 and drops the actual start, and 99.6
    // counts as 100 and keeps the actual finish. Actual dates are only cleared here, not filled
    // in.
    task.percentComplete = roundHalf(edit.percent);
    if (task.percentComplete == 0) task.actualStart = DateText();
    if (task.percentComplete < 100) task.actualFinish = DateText();
    return {};
}

// Built from constraintTypes, so the refusal that quotes it follows that list without an edit
// here.
std::string constraintCodeList()
{
    std::string out;
    for (Constraint const c : constraintTypes) {
        if (!out.empty()) out += ", ";
        out += constraintCode(c);
    }
    return out;
}

Result<> setConstraint(PlanDraft& draft, std::size_t row, ProjectTask& task, SetConstraintEdit const& edit)
{
    // An edit without a type means ASAP, which is how a constraint is removed.
    Constraint type = Constraint::ASAP;
    if (edit.constraintType) {
        std::optional<Constraint> const known = constraintFromCode(*edit.constraintType);
        if (!known)
            return refused(
                quoted(*edit.constraintType) + " is not a constraint type. Use one of " + constraintCodeList() + ".");
        type = *known;
    }
    // ASAP is let through for a summary, so a constraint it already carries can still be taken
    // off.
    if (type != Constraint::ASAP && hasSubtasks(draft.outline(), row))
        return refused(quoted(task.name) + " is a summary task. Constraints go on its subtasks.");
    task.constraintType = type;
    // Cleared first so that an undated type does not keep the date of the earlier constraint; a
    // date sent along with such a type is ignored.
    task.constraintDate = DateText();
    if (isDatedConstraint(type)) {
        // A refusal here comes after the type and date were overwritten. That does no harm because
        // `task` is a copy, which is not stored when the edit is refused.
        std::optional<Day> const day = edit.constraintDate ? validDay(*edit.constraintDate) : std::nullopt;
        if (!day) return refused(std::string("A ") + constraintCode(type) + " constraint needs a date, as YYYY-MM-DD.");
        task.constraintDate = DateText::ofDayTime(*day, isFinishConstraint(type) ? kFinishSeconds : kStartSeconds);
    }
    return {};
}

Result<> setDeadline(ProjectTask& task, SetDeadlineEdit const& edit)
{
    // Summaries are not refused here, since a deadline does not come from the subtasks. Without a
    // date in the edit, this line is the whole change.
    task.deadline = DateText();
    if (edit.date) {
        std::optional<Day> const day = validDay(*edit.date);
        if (!day) return refused(kInvalidDate);
        task.deadline = DateText::ofDayTime(*day, kFinishSeconds);
    }
    return {};
}

Result<> setMilestone(PlanDraft& draft, std::size_t row, ProjectTask& task, SetMilestoneEdit const& edit)
{
    if (hasSubtasks(draft.outline(), row))
        return refused(quoted(task.name) + " is a summary task, so it cannot be a milestone.");
    // Only a real change of the flag touches the duration, so repeating the edit does not reset a
    // task's own hours. A milestone turned back into a task gets one working day, 8 hours at 480
    // minutes.
    if (task.isMilestone != edit.isMilestone) {
        task.isMilestone = edit.isMilestone;
        task.estimatedHours = edit.isMilestone ? 0.0 : draft.minutesPerDay() / 60;
    }
    return {};
}

// Cuts white space at the end only; indentation at the start of the notes is kept.
Result<> setNotes(ProjectTask& task, SetNotesEdit const& edit)
{
    std::string_view const notes =
        std::string_view(edit.notes).substr(0, edit.notes.size() - trailingWhiteSpace(edit.notes));
    // The same text leaves notesOriginal untouched, and a different one empties it, as it belongs
    // to the notes being replaced.
    if (!(task.notes == notes)) {
        task.notes = Text(notes);
        task.notesOriginal = Text();
    }
    return {};
}

Result<> setCustomValue(PlanDraft& draft, ProjectTask& task, SetCustomValueEdit const& edit)
{
    auto const& fields = draft.plan().extendedAttributes;
    bool const defined = std::any_of(
        fields.begin(), fields.end(), [&](ExtendedAttribute const& f) { return f.fieldId == edit.fieldId; });
    if (!defined) return refused(kFieldNotDefined);
    std::string_view const value = trimWhiteSpace(edit.value);
    // Stays empty when the task has no value for the field, so clearing a field that is not set
    // counts as no change.
    std::string_view current;
    for (auto const& v : task.extendedValues) {
        if (v.fieldId == edit.fieldId) {
            current = v.value;
            break;
        }
    }
    if (current == value) return {};
    std::vector<ExtendedValue> values;
    values.reserve(task.extendedValues.size() + 1);
    // Drops every entry of the field before adding the new value at the end, so duplicates shrink
    // to one. An empty value adds nothing and thereby removes the field from the task.
    for (auto const& v : task.extendedValues) {
        if (!(v.fieldId == edit.fieldId)) values.push_back(v);
    }
    if (!value.empty()) values.push_back({Text(edit.fieldId), Text(value)});
    task.extendedValues = List<ExtendedValue>(std::move(values));
    return {};
}

// One task's kind on its row.
template <class T>
Result<> changeOneTask(PlanDraft& draft, std::size_t row, ProjectTask& task, T const& edit)
{
    if constexpr (std::is_same_v<T, RenameEdit>)
        return rename(task, edit);
    else if constexpr (std::is_same_v<T, SetDurationEdit>)
        return setDuration(draft, row, task, edit);
    else if constexpr (std::is_same_v<T, SetStartEdit>)
        return setStart(draft, row, task, edit);
    else if constexpr (std::is_same_v<T, SetFinishEdit>)
        return setFinish(draft, row, task, edit);
    else if constexpr (std::is_same_v<T, SetPercentCompleteEdit>)
        return setPercentComplete(draft, row, task, edit);
    else if constexpr (std::is_same_v<T, SetConstraintEdit>)
        return setConstraint(draft, row, task, edit);
    else if constexpr (std::is_same_v<T, SetDeadlineEdit>)
        return setDeadline(task, edit);
    else if constexpr (std::is_same_v<T, SetMilestoneEdit>)
        return setMilestone(draft, row, task, edit);
    else if constexpr (std::is_same_v<T, SetNotesEdit>)
        return setNotes(task, edit);
    else if constexpr (std::is_same_v<T, SetCustomValueEdit>)
        return setCustomValue(draft, task, edit);
    else
        static_assert(kAlwaysFalse<T>, "an edit kind without a handler");
}

// --- Structure kinds ------------------------------------------------------

Outcome insertTask(PlanDraft& draft, InsertEdit const& edit)
{
    TaskList const& tasks = draft.tasks();
    // Without an anchor the task goes to the end of the list at the top level, and the mode plays
    // no part.
    std::size_t at = tasks.size();
    int level = smallestLevel(tasks);
    if (edit.anchorUid) {
        std::int64_t const anchor = draft.rowOf(*edit.anchorUid);
        if (anchor < 0) return refused(kTaskNotFound);
        auto const row = static_cast<std::size_t>(anchor);
        level = tasks[row].outlineLevel;
        // "After" and "child" both go behind the anchor's whole subtree and differ in level only.
        // For an anchor in row 2 at level 1 with subtasks in rows 3 and 4, "before" gives row 2,
        // "after" row 5 at level 1, and "child" row 5 at level 2.
        at = edit.mode == Placement::before ? row : subtreeEnd(tasks, row);
        if (edit.mode == Placement::child) ++level;
    }
    std::string_view const trimmed = edit.name ? trimWhiteSpace(*edit.name) : std::string_view();
    std::string const name = trimmed.empty() ? "New task" : std::string(trimmed);
    Text const uid = draft.takeNewTaskUid();
    ProjectTask task = newTask(draft.plan(), uid.str(), level, name, draft.context());
    TaskList inserted = tasks.insert(at, {makeTask(std::move(task))});
    // Checked on the new list before the draft takes it, as only the inserted row can have become
    // too deep.
    if (Result<> step = deeperThanAllowed(inserted, at, at + 1, name); !step.ok()) return std::move(step).refusal();
    draft.replaceTasks(renumberTasks(inserted));
    return Outcome(uid.str());
}

// Removes the task with its whole subtree, then the links that other tasks had to any of those
// rows, then their resource assignments.
Outcome deleteTask(PlanDraft& draft, std::size_t row)
{
    TaskList const& tasks = draft.tasks();
    std::size_t const end = subtreeEnd(tasks, row);
    std::unordered_set<std::string_view> removed;
    for (std::size_t r = row; r < end; ++r) removed.insert(tasks[r].uid.view());
    TaskList remaining = tasks.erase(row, end);

    // Links from the removed tasks go from every task that stays.
    TaskList::Editor editor(remaining);
    // Counts along with the iterator because the editor is addressed by row.
    std::size_t r = 0;
    for (auto it = remaining.begin(); it != remaining.end(); ++it, ++r) {
        auto const& links = it->predecessorLinks;
        bool const touched = std::any_of(links.begin(), links.end(),
            [&](PredecessorLink const& l) { return removed.count(l.predecessorUid.view()) != 0; });
        // Tasks without such a link keep their record; just the others are copied and replaced.
        if (!touched) continue;
        ProjectTask copy = *it;
        std::vector<PredecessorLink> kept;
        for (auto const& l : links) {
            if (removed.count(l.predecessorUid.view()) == 0) kept.push_back(l);
        }
        copy.predecessorLinks = List<PredecessorLink>(std::move(kept));
        editor.set(r, makeTask(std::move(copy)));
    }
    draft.replaceTasks(renumberTasks(editor.finish()));

    auto const& assignments = draft.plan().assignments;
    bool const anyAssigned = std::any_of(assignments.begin(), assignments.end(),
        [&](Assignment const& a) { return removed.count(a.taskUid.view()) != 0; });
    // The plan is opened for update only when an assignment really goes.
    if (anyAssigned) {
        std::vector<Assignment> kept;
        for (auto const& a : assignments) {
            if (removed.count(a.taskUid.view()) == 0) kept.push_back(a);
        }
        draft.planForUpdate().assignments = List<Assignment>(std::move(kept));
    }
    return unfocused();
}

Outcome indentTask(PlanDraft& draft, std::size_t row)
{
    TaskList const& tasks = draft.tasks();
    int const level = tasks[row].outlineLevel;
    // Climbs over deeper rows to the nearest one at the same level or above. With levels 1, 2, 3,
    // 2 the last row skips the 3 and finds the 2, which becomes its summary.
    std::int64_t above = static_cast<std::int64_t>(row) - 1;
    while (above >= 0 && tasks[static_cast<std::size_t>(above)].outlineLevel > level) --above;
    // Running off the top, or meeting a shallower row first, means there is no earlier sibling.
    // With levels 1, 2 the second row meets its own summary and is refused.
    if (above < 0 || tasks[static_cast<std::size_t>(above)].outlineLevel < level)
        return refused(quoted(tasks[row].name) +
            " is the first task under its summary, so there is nothing above it to indent it under.");
    std::size_t const end = subtreeEnd(tasks, row);
    TaskList indented = tasks.splice(row, end, shiftedRows(tasks, row, end, 1));
    // The whole subtree sank by one level, so its deepest row decides and not just the task named.
    if (Result<> step = deeperThanAllowed(indented, row, end, tasks[row].name); !step.ok())
        return std::move(step).refusal();
    draft.replaceTasks(renumberTasks(indented));
    return unfocused();
}

// Rows keep their places, so later siblings end up below the task: outdenting the middle row of
// levels 1, 2, 2 gives 1, 1, 2, and the last row becomes its subtask.
Outcome outdentTask(PlanDraft& draft, std::size_t row)
{
    TaskList const& tasks = draft.tasks();
    if (tasks[row].outlineLevel <= smallestLevel(tasks))
        return refused(quoted(tasks[row].name) + " is already at the top level.");
    std::size_t const end = subtreeEnd(tasks, row);
    // No depth check is needed, since these levels only fall and do not pass above the top level.
    draft.replaceTasks(renumberTasks(tasks.splice(row, end, shiftedRows(tasks, row, end, -1))));
    return unfocused();
}

Outcome moveTask(PlanDraft& draft, std::size_t row, MoveEdit const& edit)
{
    std::int64_t const targetRow = draft.rowOf(edit.targetUid);
    if (targetRow < 0) return refused(kTaskNotFound);
    TaskList const& tasks = draft.tasks();
    auto const target = static_cast<std::size_t>(targetRow);
    std::size_t const end = subtreeEnd(tasks, row);
    // Covers the task itself as well as its subtasks; past this point the target is sure to be
    // among the remaining rows.
    if (target >= row && target < end) return refused("A task cannot be moved inside itself.");

    TaskList const remaining = tasks.erase(row, end);
    // Taking out the subtree shifts the rows behind it: moving rows 1 and 2 with the target in row
    // 5 finds the target in row 3. A target above the subtree keeps its row.
    std::size_t const targetInRemaining = target < row ? target : target - (end - row);
    int level = remaining[targetInRemaining].outlineLevel;
    // Counts rows in the list without the moved subtree, and that is the list the rows are
    // inserted into below.
    std::size_t at = edit.mode == Placement::before ? targetInRemaining : subtreeEnd(remaining, targetInRemaining);
    if (edit.mode == Placement::child) ++level;
    // One shift for the whole subtree, so its inner outline keeps its shape.
    int const delta = level - tasks[row].outlineLevel;
    if (delta == 0 && at == row) return unfocused();  // the same records in the same rows
    TaskList moved = remaining.insert(at, shiftedRows(tasks, row, end, delta));
    if (Result<> step = deeperThanAllowed(moved, at, at + (end - row), tasks[row].name); !step.ok())
        return std::move(step).refusal();
    draft.replaceTasks(renumberTasks(moved));
    return unfocused();
}

// --- Dispatch -------------------------------------------------------------

Outcome applyTo(PlanDraft& draft, EditOperation const& operation, bool inBatch);

// Edits run in order on the same draft, so a later one sees the rows and tasks the earlier ones
// left. The first refusal ends the batch. The focus of an inner insert is dropped, so a batch
// focuses no task.
Outcome applyBatch(PlanDraft& draft, BatchEdit const& batch)
{
    if (batch.edits.empty()) return refused("There is nothing to apply.");
    for (auto const& edit : batch.edits) {
        if (std::holds_alternative<BatchEdit>(edit.kind)) return refused("A batch cannot hold another batch.");
        Outcome outcome = applyTo(draft, edit, true);
        if (!outcome.ok()) return outcome;
    }
    return unfocused();
}

// Fits the steps that answer only accepted or refused to the answer applyTo gives.
Outcome asOutcome(Result<> step)
{
    if (!step.ok()) return std::move(step).refusal();
    return unfocused();
}

Outcome applyTo(PlanDraft& draft, EditOperation const& operation, bool inBatch)
{
    return std::visit(
        [&](auto const& edit) -> Outcome {
            using T = std::decay_t<decltype(edit)>;
            if constexpr (std::is_same_v<T, BatchEdit>) {
                if (inBatch) return refused("A batch cannot hold another batch.");
                return applyBatch(draft, edit);
            } else if constexpr (std::is_same_v<T, InsertEdit>) {
                return insertTask(draft, edit);
            } else if constexpr (std::is_same_v<T, AddLinkEdit>) {
                return asOutcome(applyAddLink(draft, edit));
            } else if constexpr (std::is_same_v<T, RemoveLinkEdit>) {
                return asOutcome(applyRemoveLink(draft, edit));
            } else if constexpr (std::is_same_v<T, SetPredecessorsEdit>) {
                return asOutcome(applySetPredecessors(draft, edit));
            } else if constexpr (std::is_same_v<T, AddCustomFieldEdit>) {
                return asOutcome(applyAddCustomField(draft, edit));
            } else if constexpr (std::is_same_v<T, RenameCustomFieldEdit>) {
                return asOutcome(applyRenameCustomField(draft, edit));
            } else if constexpr (std::is_same_v<T, RemoveCustomFieldEdit>) {
                return asOutcome(applyRemoveCustomField(draft, edit));
            } else if constexpr (std::is_same_v<T, AddResourceEdit>) {
                return asOutcome(applyAddResource(draft, edit.name));
            } else if constexpr (std::is_same_v<T, UpdateResourceEdit>) {
                return asOutcome(applyUpdateResource(draft, edit.resourceUid, edit.patch));
            } else if constexpr (std::is_same_v<T, DeleteResourceEdit>) {
                return asOutcome(applyDeleteResource(draft, edit.resourceUid));
            } else if constexpr (std::is_same_v<T, SetTaskResourcesEdit>) {
                return asOutcome(applySetTaskResources(draft, edit.uid, edit.names));
            } else {
                // Every other kind needs its task.
                std::int64_t const found = draft.rowOf(edit.uid);
                // The row is looked up at the moment the edit runs, so in a batch it already
                // accounts for rows that earlier edits moved. A task deleted earlier in the batch
                // is no longer found.
                if (found < 0) return refused(kTaskNotFound);
                auto const row = static_cast<std::size_t>(found);
                // These four rebuild the task list; the remaining kinds change one record through
                // changeTaskAt.
                if constexpr (std::is_same_v<T, DeleteEdit>)
                    return deleteTask(draft, row);
                else if constexpr (std::is_same_v<T, IndentEdit>)
                    return indentTask(draft, row);
                else if constexpr (std::is_same_v<T, OutdentEdit>)
                    return outdentTask(draft, row);
                else if constexpr (std::is_same_v<T, MoveEdit>)
                    return moveTask(draft, row, edit);
                else
                    return asOutcome(changeTaskAt(
                        draft, row, [&](ProjectTask& task) { return changeOneTask(draft, row, task, edit); }));
            }
        },
        operation.kind);
}

}  // namespace

EditResult applyEdit(ProjectRef const& project, EditOperation const& operation, EditContext const& context)
{
    PlanDraft draft(project, context);
    Outcome outcome = applyTo(draft, operation, false);
    if (!outcome.ok()) return std::move(outcome).refusal();
    // The focused uid is set for a single insert and empty for the other kinds.
    return AppliedEdit {draft.finish(), editLabel(operation), std::move(outcome).value(), draft.handedOut()};
}

// A milestone edit is named by the direction it goes, and a batch by its own label, which is empty
// if the JSON gave none. A new kind without a label does not compile.
std::string editLabel(EditOperation const& operation)
{
    return std::visit(
        [](auto const& edit) -> std::string {
            using T = std::decay_t<decltype(edit)>;
            if constexpr (std::is_same_v<T, RenameEdit>)
                return "Rename";
            else if constexpr (std::is_same_v<T, SetDurationEdit>)
                return "Change duration";
            else if constexpr (std::is_same_v<T, SetStartEdit>)
                return "Change start";
            else if constexpr (std::is_same_v<T, SetFinishEdit>)
                return "Change finish";
            else if constexpr (std::is_same_v<T, SetPercentCompleteEdit>)
                return "Change percent complete";
            else if constexpr (std::is_same_v<T, SetPredecessorsEdit>)
                return "Change predecessors";
            else if constexpr (std::is_same_v<T, AddLinkEdit>)
                return "Link tasks";
            else if constexpr (std::is_same_v<T, RemoveLinkEdit>)
                return "Unlink tasks";
            else if constexpr (std::is_same_v<T, SetConstraintEdit>)
                return "Change constraint";
            else if constexpr (std::is_same_v<T, SetDeadlineEdit>)
                return "Change deadline";
            else if constexpr (std::is_same_v<T, SetMilestoneEdit>)
                return edit.isMilestone ? "Make milestone" : "Make task";
            else if constexpr (std::is_same_v<T, SetNotesEdit>)
                return "Change notes";
            else if constexpr (std::is_same_v<T, SetCustomValueEdit>)
                return "Change custom field";
            else if constexpr (std::is_same_v<T, AddCustomFieldEdit>)
                return "Add field";
            else if constexpr (std::is_same_v<T, RenameCustomFieldEdit>)
                return "Rename field";
            else if constexpr (std::is_same_v<T, RemoveCustomFieldEdit>)
                return "Remove field";
            else if constexpr (std::is_same_v<T, InsertEdit>)
                return "Insert task";
            else if constexpr (std::is_same_v<T, DeleteEdit>)
                return "Delete task";
            else if constexpr (std::is_same_v<T, IndentEdit>)
                return "Indent";
            else if constexpr (std::is_same_v<T, OutdentEdit>)
                return "Outdent";
            else if constexpr (std::is_same_v<T, MoveEdit>)
                return "Move task";
            else if constexpr (std::is_same_v<T, AddResourceEdit>)
                return "Add resource";
            else if constexpr (std::is_same_v<T, UpdateResourceEdit>)
                return "Change resource";
            else if constexpr (std::is_same_v<T, DeleteResourceEdit>)
                return "Delete resource";
            else if constexpr (std::is_same_v<T, SetTaskResourcesEdit>)
                return "Assign resources";
            else if constexpr (std::is_same_v<T, BatchEdit>)
                return edit.label;
            else
                static_assert(kAlwaysFalse<T>, "an edit kind without a label");
        },
        operation.kind);
}

// Lists the kinds that cannot move dates, so a new kind counts as rescheduling until it is added
// there. One rescheduling edit is enough for a batch, and an empty batch answers false.
bool editReschedules(EditOperation const& operation)
{
    return std::visit(
        [](auto const& edit) -> bool {
            using T = std::decay_t<decltype(edit)>;
            if constexpr (std::is_same_v<T, BatchEdit>) {
                return std::any_of(
                    edit.edits.begin(), edit.edits.end(), [](EditOperation const& e) { return editReschedules(e); });
            } else {
                // Names, notes, custom fields and resources cannot move dates.
                return !(std::is_same_v<T, RenameEdit> || std::is_same_v<T, SetNotesEdit> ||
                    std::is_same_v<T, SetCustomValueEdit> || std::is_same_v<T, AddCustomFieldEdit> ||
                    std::is_same_v<T, RenameCustomFieldEdit> || std::is_same_v<T, RemoveCustomFieldEdit> ||
                    std::is_same_v<T, AddResourceEdit> || std::is_same_v<T, UpdateResourceEdit> ||
                    std::is_same_v<T, DeleteResourceEdit> || std::is_same_v<T, SetTaskResourcesEdit>);
            }
        },
        operation.kind);
}

// Sets up what the other methods rely on: the uids are sorted and each occurs once. std::unique
// removes equal neighbours only, so the sort has to come first.
UidSet::UidSet(std::vector<Text> uids)
    : uids_(std::move(uids))
{
    std::sort(uids_.begin(), uids_.end());
    uids_.erase(std::unique(uids_.begin(), uids_.end()), uids_.end());
}

bool UidSet::contains(std::string_view uid) const
{
    // The binary search compares as text, where "10" comes before "9"; this order has to agree
    // with the one used for sorting.
    auto const it = std::lower_bound(
        uids_.begin(), uids_.end(), uid, [](Text const& t, std::string_view u) { return t.view() < u; });
    return it != uids_.end() && it->view() == uid;
}

// Inserts at the sorted position, so no new sort is needed. A uid that is already there is
// ignored.
void UidSet::insert(Text uid)
{
    auto const it = std::lower_bound(uids_.begin(), uids_.end(), uid);
    if (it == uids_.end() || !(*it == uid)) uids_.insert(it, std::move(uid));
}

// Counts up from the first candidate until neither a task nor the reserved set has the number: if
// "7" is reserved and "8" is free everywhere, the answer is "8". Nothing is recorded, so the same
// arguments give the same uid again. `reserved` may be null.
std::string nextTaskUid(TaskList const& tasks, UidSet const* reserved)
{
    // Built once, so each candidate costs a lookup instead of a pass over the tasks.
    TaskUidIndex const index(tasks);
    for (std::int64_t n = firstUidCandidate(tasks);; ++n) {
        std::string candidate = std::to_string(n);
        if (index.find(candidate) < 0 && !(reserved && reserved->contains(candidate))) return candidate;
    }
}

ProjectTask newTask(Project const& project, std::string const& uid, int outlineLevel, std::string const& name,
    EditContext const& context)
{
    std::optional<Day> day = project.startDate.day();
    // The first task can lack a start as well, which is why the day is tested again before falling
    // back to today.
    if (!day && !project.tasks.empty()) day = project.tasks[0].start.day();
    if (!day) day = todayUtc(context);
    ProjectTask task;
    task.uid = Text(uid);
    task.id = Text("0");
    task.name = Text(name);
    task.start = DateText::ofDayTime(*day, kStartSeconds);
    // Start and finish fall on the same day, matching the one working day of hours set below. No
    // calendar is asked, so the day may be a day off.
    task.finish = DateText::ofDayTime(*day, kFinishSeconds);
    task.percentComplete = 0;
    task.priority = 500;
    task.outlineLevel = outlineLevel;
    task.estimatedHours = context.minutesPerDay / 60;
    return task;
}

}  // namespace vx
