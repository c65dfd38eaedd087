/*
 * Turns one form for many selected tasks into a single batch edit. splitSummaries sorts the
 * selection into summaries and leaves, commonValues finds what the tasks share, and startingForm
 * fills the form from that. collectBulkChanges then compares the form with the common values and
 * gathers changes and problems, which bulkEdits writes out as edits task by task. A value missing
 * inside CommonValues means mixed, while an empty string is a real shared value, and fieldChanged
 * relies on that difference. Summaries take only deadline, custom field and constraint-clearing
 * edits.
 */
#include "details/bulk_edit.h"

#include "base/lenient_number.h"
#include "base/utf8_text.h"
#include "base/values.h"
#include "edit/custom_fields.h"
#include "edit/resources.h"
#include "edit/view_edits.h"
#include "view/gantt_look.h"

#include <cmath>
#include <unordered_set>

namespace vx {

namespace {

// The prefix keeps field ids apart from the built-in keys in the same map: a field with the id
// "start" is stored as "cf:start" and cannot overwrite the start date.
std::string customKey(Text const& fieldId)
{
    return "cf:" + fieldId.str();
}

std::string dayText(DateText const& date)
{
    // A date that gives no day becomes an empty string, so tasks that all lack a deadline still
    // share a value instead of counting as mixed.
    std::optional<Day> const day = date.day();
    return day ? dayKey(*day) : std::string();
}

// The task's working days as the Duration field shows them.
std::string durationText(ProjectTask const& task, double minutesPerDay)
{
    if (task.isMilestone) return "0";
    if (!task.estimatedHours) return {};
    // With 480 minutes a day, 12 hours is 720 / 480 = 1.5 days. A day length of zero or less falls
    // back to 480, which also avoids dividing by zero.
    double const days = *task.estimatedHours * 60 / (minutesPerDay > 0 ? minutesPerDay : 480);
    // Rounds to a tenth of a day: 9 hours at 480 minutes is 1.125, shown as 1.1. Tasks are
    // compared by this text, so differences that vanish in the rounding do not make a selection
    // mixed.
    return shortestNumberText(roundHalf(days * 10) / 10);
}

std::string customText(ProjectTask const& task, ExtendedAttribute const& field)
{
    std::string const value = customValueOf(task, field.fieldId);
    // An unset checkbox stays empty rather than becoming "No", so unset and unchecked tasks count
    // as different.
    if (field.fieldType != FieldType::CHECKBOX || value.empty()) return value;
    return isCheckedValue(value) ? "Yes" : "No";
}

// The value every row shares, or nothing when they differ or there are none.
template <class Read>
std::optional<std::string> shared(TaskList const& tasks, std::vector<std::size_t> const& rows, Read read)
{
    if (rows.empty()) return std::nullopt;
    std::string first = read(tasks[rows.front()]);
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (read(tasks[rows[i]]) != first) return std::nullopt;
    return first;
}

bool isFinishType(Constraint type)
{
    return constraintAnchor(type) == ConstraintAnchor::finish;
}

std::optional<Constraint> chosenType(BulkForm const& form)
{
    return constraintFromCode(form.text("ctype"));
}

bool choosesOwnDate(BulkForm const& form)
{
    std::optional<Constraint> const type = chosenType(form);
    // Any mode other than "one" means own dates, including a missing entry, because text() returns
    // an empty string for it.
    return type && isDatedConstraint(*type) && form.text("cmode") != "one";
}

// A number typed into a field, when it reads and is 0 or more.
std::optional<double> typedAmount(std::string_view text)
{
    std::optional<std::string> const number = parseCellNumber(trimWhiteSpace(text));
    // A blank field gives nothing rather than 0, so emptying the duration is reported as a problem
    // and does not set zero days.
    if (!number || number->empty()) return std::nullopt;
    std::optional<double> const read = readScriptNumber(*number);
    if (!read) return std::nullopt;
    double const value = *read;
    // NaN fails this comparison too and is refused along with negative numbers.
    return value >= 0 ? std::optional<double>(value) : std::nullopt;
}

// `movesStartOrWork`: the same apply changes the start, the duration or the
// milestone flag, which would move the finish an own-finish pin keeps.
void collectConstraint(BulkForm const& form, bool movesStartOrWork, BulkCollection& out)
{
    std::string const ctype = form.text("ctype");
    if (ctype == kClearConstraint) {
        // A BulkConstraint without a type stands for clearing; bulkConstraintEdit treats it like
        // ASAP.
        out.changes.constraint = BulkConstraint {};
        return;
    }
    std::optional<Constraint> const type = constraintFromCode(ctype);
    if (!type) return;  // the "Mixed" entry
    if (!isDatedConstraint(*type)) {
        out.changes.constraint = BulkConstraint {*type, std::nullopt, false};
        return;
    }
    if (choosesOwnDate(form)) {
        // Own finishes are read from the task as it is before the batch. If a task ends on Friday
        // and the same apply adds two days of work, the pin would still name that Friday. Start
        // pins need no such check, since ownConstraintDate takes the new start.
        if (isFinishType(*type) && movesStartOrWork) {
            out.problems["constraint"] = "Pin each task to its own finish in a separate change from moving its "
                                         "start or its work, so the finish it keeps is the one you see.";
            return;
        }
        // The date stays empty here because it differs per task; ownConstraintDate looks it up
        // when the edits are built.
        out.changes.constraint = BulkConstraint {*type, std::nullopt, true};
        return;
    }
    // The date is checked even if only the type was changed, since a dated type cannot be applied
    // without one.
    std::string const date(trimWhiteSpace(form.text("cdate")));
    if (!isValidDateText(date)) {
        out.problems["constraint"] = std::string(constraintLabel(*type)) + " needs a date.";
        return;
    }
    out.changes.constraint = BulkConstraint {*type, date, false};
}

void collectCustom(Project const& project, CommonValues const& common, BulkForm const& form, BulkCollection& out)
{
    for (ExtendedAttribute const& field : project.extendedAttributes) {
        std::string const key = customKey(field.fieldId);
        if (!fieldChanged(form, common, key)) continue;
        std::string value(trimWhiteSpace(form.text(key)));
        // Empty text skips the number and date checks, so clearing a field is passed on as a
        // change to an empty value.
        if (field.fieldType == FieldType::NUMBER && !value.empty()) {
            std::optional<std::string> const number = parseCellNumber(value);
            if (!number) {
                out.problems[key] = field.name.str() + " takes a number.";
                continue;
            }
            // Stores the parsed form of the number, not the text as typed.
            value = *number;
        }
        if (field.fieldType == FieldType::DATE && !value.empty() && !isValidDateText(value)) {
            out.problems[key] = "Enter a date, or clear it.";
            continue;
        }
        out.changes.custom.emplace_back(field.fieldId.str(), value);
    }
}

}  // namespace

SummarySplit splitSummaries(Project const& project, std::vector<std::string> const& uids)
{
    TaskList const& tasks = project.tasks;
    std::unordered_set<std::string_view> const wanted(uids.begin(), uids.end());
    SummarySplit out;
    std::size_t row = 0;
    // Walking the tasks instead of the uids gives results in row order, drops unknown uids and
    // lists a repeated uid once. The row counter must advance with the iterator, as hasSubtasks
    // and the later lookups work by row.
    for (auto it = tasks.begin(); it != tasks.end(); ++it, ++row) {
        if (!wanted.contains(it->uid.view())) continue;
        out.rows.push_back(row);
        if (hasSubtasks(tasks, row)) {
            out.summaries.push_back(it->uid.str());
        } else {
            out.tasks.push_back(it->uid.str());
            out.taskRows.push_back(row);
        }
    }
    return out;
}

CommonValues commonValues(
    Project const& project, SummarySplit const& selection, double minutesPerDay, AssignedNames const& resourcesOf)
{
    TaskList const& tasks = project.tasks;
    // Fields that only leaves can change are compared over leaves alone, so a summary's rolled-up
    // dates do not make them mixed. Deadline and custom fields are compared over all selected
    // rows, matching what bulkEdits writes. If only summaries are selected, the leaf fields come
    // out with no value.
    std::vector<std::size_t> const& leaves = selection.taskRows;
    CommonValues out;
    out["duration"] = shared(tasks, leaves, [&](ProjectTask const& t) { return durationText(t, minutesPerDay); });
    out["start"] = shared(tasks, leaves, [](ProjectTask const& t) { return dayText(t.start); });
    out["percent"] = shared(tasks, leaves, [](ProjectTask const& t) { return shortestNumberText(t.percentComplete); });
    out["milestone"] = shared(tasks, leaves, [](ProjectTask const& t) { return t.isMilestone ? "yes" : "no"; });
    out["ctype"] = shared(tasks, leaves, [](ProjectTask const& t) { return constraintCode(t.constraintType); });
    // A shared date means little under differing constraint types, so it is reported as mixed
    // unless the type is shared as well.
    out["cdate"] = out["ctype"] ? shared(tasks, leaves, [](ProjectTask const& t) { return dayText(t.constraintDate); })
                                : std::nullopt;
    out["resources"] = shared(tasks, leaves, [&](ProjectTask const& t) { return resourcesOf.of(t.uid); });
    out["deadline"] = shared(tasks, selection.rows, [](ProjectTask const& t) { return dayText(t.deadline); });
    for (ExtendedAttribute const& field : project.extendedAttributes)
        out[customKey(field.fieldId)] =
            shared(tasks, selection.rows, [&](ProjectTask const& t) { return customText(t, field); });
    return out;
}

std::string BulkForm::text(std::string_view key) const
{
    auto const found = texts.find(key);
    return found != texts.end() ? found->second : std::string();
}

BulkForm startingForm(CommonValues const& common)
{
    BulkForm form;
    // Mixed values and shared empty ones both show as empty text here. Only the CommonValues can
    // still tell them apart, so fieldChanged needs them next to the form.
    for (auto const& [key, value] : common) form.texts[key] = value.value_or("");
    auto const cdate = common.find("cdate");
    // The single-date mode is preselected only when all leaves share a valid constraint date;
    // otherwise each task starts out with its own.
    bool const oneDate = cdate != common.end() && cdate->second && isValidDateText(*cdate->second);
    form.texts["cmode"] = oneDate ? "one" : "own";
    return form;
}

bool fieldChanged(BulkForm const& form, CommonValues const& common, std::string_view key)
{
    if (!form.touched.contains(key)) return false;
    auto const found = common.find(key);
    bool const mixed = found != common.end() && !found->second;
    // Once touched, a mixed field counts as changed whatever it holds. Touching a mixed deadline
    // and leaving it blank therefore clears it on every selected task.
    if (mixed) return true;
    // The mode has no entry in the common values, so its starting value is worked out again from
    // startingForm. For other fields, a percent of 40 that was edited and put back to 40 is no
    // change.
    std::string const start = key == "cmode" ? startingForm(common).text("cmode")
        : found != common.end()              ? *found->second
                                             : std::string();
    return form.text(key) != start;
}

BulkCollection collectBulkChanges(Project const& project, CommonValues const& common, BulkForm const& form)
{
    BulkCollection out;
    // Each field is judged separately, so one bad entry adds a problem without stopping the rest
    // from being collected.
    auto changed = [&](std::string_view key) { return fieldChanged(form, common, key); };
    if (changed("duration")) {
        std::optional<double> const days = typedAmount(form.text("duration"));
        if (days)
            out.changes.durationDays = *days;
        else
            out.problems["duration"] = "A duration is a number of working days, 0 or more.";
    }
    if (changed("start")) {
        std::string const start(trimWhiteSpace(form.text("start")));
        if (isValidDateText(start))
            out.changes.start = start;
        else
            out.problems["start"] = "Enter a start date.";
    }
    if (changed("percent")) {
        std::optional<double> const percent = typedAmount(form.text("percent"));
        // The limit applies before rounding: 99.6 becomes 100, but 100.4 is refused.
        if (percent && *percent <= 100)
            out.changes.percent = roundHalf(*percent);
        else
            out.problems["percent"] = "Percent complete is a number from 0 to 100.";
    }
    if (changed("milestone") && (form.text("milestone") == "yes" || form.text("milestone") == "no"))
        out.changes.milestone = form.text("milestone") == "yes";
    // Type, mode and date form one constraint, so a change to any of them collects all three
    // again. The milestone must be collected before this point, because its presence, whether yes
    // or no, counts as moving the work.
    if (changed("ctype") || changed("cmode") || changed("cdate"))
        collectConstraint(form, changed("start") || changed("duration") || out.changes.milestone, out);
    if (changed("deadline")) {
        std::string const deadline(trimWhiteSpace(form.text("deadline")));
        // An empty inner value inside a set outer one means "remove the deadline", as distinct
        // from leaving the deadline alone.
        if (deadline.empty())
            out.changes.deadline = std::optional<std::string>();
        else if (isValidDateText(deadline))
            out.changes.deadline = deadline;
        else
            out.problems["deadline"] = "Enter a date, or clear it.";
    }
    if (changed("resources")) out.changes.resources = splitResourceNames(form.text("resources"));
    collectCustom(project, common, form, out);
    return out;
}

std::optional<std::string> ownConstraintDate(ProjectTask const& task, Constraint type, BulkChanges const& changes)
{
    // A start constraint follows the start set in the same apply, so the task is pinned where it
    // is going and not where it was. This also gives a date to tasks that had no start.
    if (constraintAnchor(type) == ConstraintAnchor::start && changes.start) return changes.start;
    return constraintDateFor(task, type);
}

std::optional<EditOperation> bulkConstraintEdit(ProjectTask const& task, BulkChanges const& changes)
{
    if (!changes.constraint) return std::nullopt;
    BulkConstraint const& c = *changes.constraint;
    if (!c.type || *c.type == Constraint::ASAP) {
        // A task already at ASAP gets no edit, so clearing a selection without constraints adds
        // nothing to the batch.
        if (task.constraintType == Constraint::ASAP) return std::nullopt;
        return SetConstraintEdit {task.uid.str(), std::nullopt, std::nullopt};
    }
    std::string const code = constraintCode(*c.type);
    if (!isDatedConstraint(*c.type)) return SetConstraintEdit {task.uid.str(), code, std::nullopt};
    std::optional<std::string> const date = c.ownDate ? ownConstraintDate(task, *c.type, changes) : c.date;
    // A task with no date to pin to keeps its present constraint; constraintSkipCount counts these
    // tasks in advance.
    if (!date) return std::nullopt;
    return SetConstraintEdit {task.uid.str(), code, *date};
}

std::optional<EditOperation> bulkEdits(
    Project const& project, SummarySplit const& selection, BulkChanges const& changes)
{
    TaskList const& tasks = project.tasks;
    bool const clears =
        changes.constraint && (!changes.constraint->type || *changes.constraint->type == Constraint::ASAP);
    std::vector<EditOperation> edits;
    // Rows are positions in the task list, so the selection must come from splitSummaries on the
    // same, unchanged list.
    for (std::size_t row : selection.rows) {
        ProjectTask const& task = tasks[row];
        std::string const uid = task.uid.str();
        if (hasSubtasks(tasks, row)) {
            if (clears && task.constraintType != Constraint::ASAP)
                edits.push_back(SetConstraintEdit {uid, std::nullopt, std::nullopt});
        } else {
            if (changes.milestone) edits.push_back(SetMilestoneEdit {uid, *changes.milestone});
            // Turning a task into a milestone drops the duration edit. The test passes when the
            // flag is unset or being turned off, so those tasks still get their new duration.
            if (changes.durationDays && changes.milestone != true)
                edits.push_back(SetDurationEdit {uid, *changes.durationDays});
            if (changes.start) edits.push_back(SetStartEdit {uid, *changes.start});
            if (changes.percent) edits.push_back(SetPercentCompleteEdit {uid, *changes.percent});
            // Comes after the start edit, so a pin to the new start is applied once the start has
            // been set.
            if (auto constraint = bulkConstraintEdit(task, changes)) edits.push_back(std::move(*constraint));
            if (changes.resources) edits.push_back(SetTaskResourcesEdit {uid, *changes.resources});
        }
        if (changes.deadline) edits.push_back(SetDeadlineEdit {uid, *changes.deadline});
        for (auto const& [fieldId, value] : changes.custom) edits.push_back(SetCustomValueEdit {uid, fieldId, value});
    }
    // Returns nothing instead of an empty batch, for example when clearing constraints on tasks
    // that have none.
    if (edits.empty()) return std::nullopt;
    return BatchEdit {"Change " + taskCountText(static_cast<std::int64_t>(selection.size())), std::move(edits)};
}

std::int64_t constraintSkipCount(Project const& project, SummarySplit const& selection, BulkForm const& form)
{
    if (!choosesOwnDate(form)) return 0;
    // The dereference relies on choosesOwnDate having returned true, which requires a type.
    Constraint const type = *chosenType(form);
    BulkChanges changes;
    std::string const start(trimWhiteSpace(form.text("start")));
    // Only the start is filled in, as it is the one change ownConstraintDate reads. With a valid
    // new start and a start constraint, no leaf is skipped and the count is 0.
    if (form.touched.contains("start") && isValidDateText(start)) changes.start = start;
    std::int64_t skipped = 0;
    for (std::size_t row : selection.taskRows)
        if (!ownConstraintDate(project.tasks[row], type, changes)) ++skipped;
    return skipped;
}

std::optional<std::string> constraintSkipNote(std::int64_t skipped, BulkForm const& form)
{
    // The form is tested again because the wording below needs a chosen type.
    if (skipped <= 0 || !choosesOwnDate(form)) return std::nullopt;
    char const* side = isFinishType(*chosenType(form)) ? "finish" : "start";
    if (skipped == 1) return taskCountText(skipped) + " has no " + side + " and will keep its constraint as it is.";
    return taskCountText(skipped) + " have no " + side + " and will keep their constraint as it is.";
}

std::optional<std::string> bulkSummaryNote(std::size_t summaries, std::size_t total)
{
    if (summaries == 0) return std::nullopt;
    // Testing for all summaries first means a single selected summary gets this text and not "1 of
    // these 1".
    if (summaries == total)
        return "These are all summary tasks. Their dates and work come from the tasks inside them, so only the "
               "deadline, custom fields and clearing a constraint change here.";
    std::string const k = std::to_string(summaries);
    std::string const n = std::to_string(total);
    std::string const lead =
        summaries == 1 ? k + " of these " + n + " is a summary task." : k + " of these " + n + " are summary tasks.";
    return lead +
        " Their dates and work come from the tasks inside them, so only the deadline, custom fields and "
        "clearing a constraint change on them.";
}

}  // namespace vx
