#pragma once
// Edit operations: every change a user makes to a plan is one EditOperation.
// The views only build operations; applyEdit is the one place that checks an
// operation against the plan and derives the new plan, or refuses it with one
// sentence for the user. Nothing here throws; a refused edit leaves the plan
// untouched, and an edit that changes nothing answers the very same plan.

#include "base/result.h"
#include "model/plan.h"
#include "schedule/calendar.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vx {

// Where an inserted or moved task goes relative to its anchor.
enum class Placement { before, after, child };

struct RenameEdit {
    std::string uid;
    std::string name;
};
struct SetDurationEdit {
    std::string uid;
    double days = 0;
};
struct SetStartEdit {
    std::string uid;
    std::string date;  // YYYY-MM-DD
};
struct SetFinishEdit {
    std::string uid;
    std::string date;  // YYYY-MM-DD
};
struct SetPercentCompleteEdit {
    std::string uid;
    double percent = 0;
};
struct SetPredecessorsEdit {
    std::string uid;
    std::vector<PredecessorLink> links;
};
struct AddLinkEdit {
    std::string predecessorUid;
    std::string successorUid;
    std::string linkType;  // "FS", "SS", "FF" or "SF"
    std::optional<std::int64_t> lagMinutes;  // 0 when absent
};
struct RemoveLinkEdit {
    std::string predecessorUid;
    std::string successorUid;
    std::string linkType;
};
struct SetConstraintEdit {
    std::string uid;
    std::optional<std::string> constraintType;  // a code, or nothing for ASAP
    std::optional<std::string> constraintDate;  // YYYY-MM-DD
};
struct SetDeadlineEdit {
    std::string uid;
    std::optional<std::string> date;  // YYYY-MM-DD, or nothing to clear
};
struct SetMilestoneEdit {
    std::string uid;
    bool isMilestone = false;
};
struct SetNotesEdit {
    std::string uid;
    std::string notes;
};
struct SetCustomValueEdit {
    std::string uid;
    std::string fieldId;
    std::string value;
};
struct AddCustomFieldEdit {
    std::string name;
    std::string fieldType;  // "TEXT", "NUMBER", "DATE", "CHECKBOX" or "DROPDOWN"
    std::vector<std::string> choices;
};
struct RenameCustomFieldEdit {
    std::string fieldId;
    std::string name;
};
struct RemoveCustomFieldEdit {
    std::string fieldId;
};
struct InsertEdit {
    std::optional<std::string> anchorUid;  // nothing: at the end
    Placement mode = Placement::after;
    std::optional<std::string> name;
};
struct DeleteEdit {
    std::string uid;
};
struct IndentEdit {
    std::string uid;
};
struct OutdentEdit {
    std::string uid;
};
struct MoveEdit {
    std::string uid;
    std::string targetUid;
    Placement mode = Placement::after;
};

// A resource change: every field optional; an absent field leaves the
// resource's value alone. maxUnits and standardRate may also ask to remove
// the value (maxUnits null; standardRate null or 0).
struct ResourcePatch {
    std::optional<std::string> name = std::nullopt;
    std::optional<ResourceType> kind = std::nullopt;
    std::optional<std::string> materialLabel = std::nullopt;
    std::optional<std::string> initials = std::nullopt;
    std::optional<std::string> group = std::nullopt;
    std::optional<std::string> email = std::nullopt;
    std::optional<std::optional<double>> maxUnits = std::nullopt;  // a fraction, 1 = 100 %
    std::optional<std::optional<double>> standardRate = std::nullopt;
};

struct AddResourceEdit {
    std::optional<std::string> name;
};
struct UpdateResourceEdit {
    std::string resourceUid;
    ResourcePatch patch;
};
struct DeleteResourceEdit {
    std::string resourceUid;
};
struct SetTaskResourcesEdit {
    std::string uid;
    std::vector<std::string> names;
};

struct EditOperation;
struct BatchEdit {
    std::string label;
    std::vector<EditOperation> edits;
};

struct EditOperation {
    using Kind = std::variant<RenameEdit, SetDurationEdit, SetStartEdit, SetFinishEdit, SetPercentCompleteEdit,
        SetPredecessorsEdit, AddLinkEdit, RemoveLinkEdit, SetConstraintEdit, SetDeadlineEdit, SetMilestoneEdit,
        SetNotesEdit, SetCustomValueEdit, AddCustomFieldEdit, RenameCustomFieldEdit, RemoveCustomFieldEdit, InsertEdit,
        DeleteEdit, IndentEdit, OutdentEdit, MoveEdit, AddResourceEdit, UpdateResourceEdit, DeleteResourceEdit,
        SetTaskResourcesEdit, BatchEdit>;
    Kind kind;

    template <class T>
    EditOperation(T edit)
        : kind(std::move(edit))
    {
    }
};

// A set of task uids, held sorted: a session keeps every uid it has ever
// held, and a sorted list costs a third of a hash set's memory. Insertion is
// linear, which suits sets that grow only by the few uids an insert creates.
class UidSet {
public:
    UidSet() = default;
    UidSet(std::initializer_list<Text> uids)
        : UidSet(std::vector<Text>(uids))
    {
    }
    explicit UidSet(std::vector<Text> uids);
    bool contains(std::string_view uid) const;
    void insert(Text uid);
    template <class It>
    void insert(It first, It last)
    {
        for (; first != last; ++first) insert(*first);
    }
    std::size_t size() const { return uids_.size(); }
    std::vector<Text>::const_iterator begin() const { return uids_.begin(); }
    std::vector<Text>::const_iterator end() const { return uids_.end(); }

private:
    std::vector<Text> uids_;
};

struct EditContext {
    double minutesPerDay = 480;
    std::shared_ptr<UidSet const> reservedUids;  // may be null: nothing reserved
    // The working calendar of the plan being edited, built only when an edit
    // needs it; when empty, the plan's own (engineCalendar).
    std::function<CalendarRef()> calendar;
    // Today's UTC day, for new tasks of a plan without any date; nothing
    // means the clock's.
    std::optional<Day> today;
};

// An edit that went through. A refused one answers one sentence for the user.
struct AppliedEdit {
    ProjectRef project;  // the new plan, or the given one when nothing changed
    std::string label;
    std::optional<std::string> focusUid;  // the task the views should select
    // Task uids the edit handed out, including any a later edit of the same
    // batch removed again, so the session never hands them out twice.
    std::vector<Text> createdUids;
};
using EditResult = Result<AppliedEdit>;

// The answer of the resource and custom-field functions that the views call
// directly: the new plan (the same value when nothing changed) or a refusal.
using ProjectEditResult = Result<ProjectRef>;

EditResult applyEdit(ProjectRef const& project, EditOperation const& operation, EditContext const& context);

// The operation's undo label.
std::string editLabel(EditOperation const& operation);

// Whether the operation can move dates and so needs a reschedule.
bool editReschedules(EditOperation const& operation);

// The largest uid that reads as a whole number (decimal digits within 64
// bits), plus 1 (1 when none does), counted up past every uid of the list
// and of the reserved set.
std::string nextTaskUid(TaskList const& tasks, UidSet const* reserved);

// The record of a new task at a level, placed on the plan's start day (else
// the first task's, else today) for one working day.
ProjectTask newTask(Project const& project, std::string const& uid, int outlineLevel, std::string const& name,
    EditContext const& context);

}  // namespace vx
