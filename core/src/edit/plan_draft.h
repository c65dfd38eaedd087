#pragma once
// A plan being edited: the working copy an edit, or a whole batch of edits,
// is applied to before it becomes a new plan value. Records that an edit
// replaces are kept aside and written into the task list once at the end,
// copying each touched chunk once, so a batch of thousands of edits never
// copies the task list per edit. Internal to the edit modules.

#include "edit/edit_operations.h"
#include "model/plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx {

class PlanDraft {
public:
    PlanDraft(ProjectRef base, EditContext const& context);

    EditContext const& context() const { return context_; }
    double minutesPerDay() const { return context_.minutesPerDay; }
    // The plan's working calendar, built on first use.
    EngineCalendar const* calendar();

    // Everything but the tasks, as edited so far.
    Project const& plan() const { return plan_; }
    Project& planForUpdate()
    {
        changed_ = true;
        return plan_;
    }

    // Tasks. Rows, uids and outline levels change only through
    // replaceTasks, so the outline and the uid index hold across setTask.
    std::size_t taskCount() const { return plan_.tasks.size(); }
    ProjectTask const& task(std::size_t row) const;
    TaskList const& outline() const { return plan_.tasks; }
    std::int64_t rowOf(std::string_view uid);
    void setTask(std::size_t row, ProjectTask task);
    // The task list with every pending record written in.
    TaskList const& tasks();
    // A structure edit: a new list (rows, levels or uids changed).
    void replaceTasks(TaskList tasks);

    // A uid never held in the session: past the reserved set and every uid
    // this draft handed out.
    Text takeNewTaskUid();
    std::vector<Text> const& handedOut() const { return handedOut_; }

    bool changed() const { return changed_; }
    // The plan value: the base itself when nothing changed.
    ProjectRef finish();

private:
    void flush();

    ProjectRef base_;
    EditContext const& context_;
    Project plan_;
    std::unordered_map<std::size_t, TaskRef> pending_;
    std::optional<TaskUidIndex> index_;
    bool scanned_ = false;  // a lookup was answered by a scan
    CalendarRef calendar_;
    std::vector<Text> handedOut_;
    std::optional<std::int64_t> nextUid_;  // where the next uid search starts
    bool changed_ = false;
};

// Refusal sentences shared by the edit modules.
inline constexpr char const* kTaskNotFound = "That task is not in this schedule.";
inline constexpr char const* kFieldNotDefined = "That field is not one this plan defines.";

// A name in double quotes, as refusals quote tasks, resources and fields.
std::string quoted(std::string_view name);

// A uid of decimal digits that fits in 64 bits; anything else (a 20-digit
// uid included) does not read as a number, so nothing wraps around.
std::optional<std::int64_t> uidNumber(std::string_view uid);

// Where the search for a new task uid starts: one past the largest uid of the
// list that reads as a whole number (decimal digits within 64 bits), or 1.
std::int64_t firstUidCandidate(TaskList const& tasks);

// The edits of the link, custom-field and resource modules, on a draft; each
// answers its refusal, or done when it was applied (or changed nothing).
Result<> applyAddLink(PlanDraft& draft, AddLinkEdit const& edit);
Result<> applyRemoveLink(PlanDraft& draft, RemoveLinkEdit const& edit);
Result<> applySetPredecessors(PlanDraft& draft, SetPredecessorsEdit const& edit);
Result<> applyAddCustomField(PlanDraft& draft, AddCustomFieldEdit const& edit);
Result<> applyRenameCustomField(PlanDraft& draft, RenameCustomFieldEdit const& edit);
Result<> applyRemoveCustomField(PlanDraft& draft, RemoveCustomFieldEdit const& edit);
Result<> applyAddResource(PlanDraft& draft, std::optional<std::string> const& name);
Result<> applyUpdateResource(PlanDraft& draft, std::string_view resourceUid, ResourcePatch const& patch);
Result<> applyDeleteResource(PlanDraft& draft, std::string_view resourceUid);
Result<> applySetTaskResources(PlanDraft& draft, std::string_view taskUid, std::vector<std::string> const& names);

// Changes a copy of the task's record; `change` answers a refusal or nothing.
// A record that comes out equal to the old one leaves the plan as it was.
template <class Change>
Result<> changeTaskAt(PlanDraft& draft, std::size_t row, Change&& change)
{
    ProjectTask task = draft.task(row);
    if (Result<> step = change(task); !step.ok()) return step;
    if (!(task == draft.task(row))) draft.setTask(row, std::move(task));
    return {};
}

template <class Change>
Result<> changeTask(PlanDraft& draft, std::string_view uid, Change&& change)
{
    std::int64_t const row = draft.rowOf(uid);
    if (row < 0) return refused(kTaskNotFound);
    return changeTaskAt(draft, static_cast<std::size_t>(row), std::forward<Change>(change));
}

// Runs one module edit on a plan value, for the modules' own entry points
// (which the views call to show a refusal at once).
template <class Apply>
ProjectEditResult runOnPlan(ProjectRef const& project, Apply&& apply)
{
    EditContext context;
    context.minutesPerDay = minutesPerDayOf(*project);
    PlanDraft draft(project, context);
    if (Result<> step = apply(draft); !step.ok()) return std::move(step).refusal();
    return draft.finish();
}

}  // namespace vx
