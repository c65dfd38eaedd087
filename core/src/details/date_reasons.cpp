/*
 * Puts the computed explanation of a task's dates into words; no date is worked out here. The long
 * form starts at whyTheseDates, which takes one TaskDateExplanation and fills each part of the
 * dialog section from its own sentence builder. The short form starts at dateReasonSentences,
 * which runs over the drives and keeps one tooltip sentence for each task that has one. Both forms
 * branch on the same DriveReason, so a new reason needs a case in both switches. They share one
 * TaskNames, which must be built from the plan the explanation describes.
 */
#include "details/date_reasons.h"

#include "base/unicode_text.h"
#include "view/gantt_look.h"

#include <unordered_set>

namespace vx {

// Keeps a reference to the plan's task list, so the plan must outlive this object. The index is
// built once here, so share one TaskNames between sentences instead of making one for each task.
TaskNames::TaskNames(Project const& project)
    : tasks_(project.tasks)
    , index_(project.tasks)
{
}

std::string TaskNames::nameOf(std::string_view uid) const
{
    // A negative row means the uid is not in the plan, and that test has to come before the
    // subscript. An absent or unnamed task "7" becomes "Task 7".
    std::int64_t const row = index_.find(uid);
    if (row >= 0 && !tasks_[static_cast<std::size_t>(row)].name.empty())
        return tasks_[static_cast<std::size_t>(row)].name.str();
    return "Task " + std::string(uid);
}

std::string workingDaysText(std::int64_t n)
{
    return countText(n, "working day", "working days");
}

std::string joinWithAnd(std::vector<std::string> const& items)
{
    if (items.empty()) return {};
    std::string out = items.front();
    // Only the last item gets " and ": for a, b, c, i = 1 adds ", b" and i = 2 adds " and c". A
    // single item skips the loop.
    for (std::size_t i = 1; i < items.size(); ++i) out += (i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

namespace {

char const* linkTypeWords(LinkType type)
{
    switch (type) {
    case LinkType::SS: return "start to start";
    case LinkType::FF: return "finish to finish";
    case LinkType::SF: return "start to finish";
    // FS shares the return after the switch, so a value outside the four types also reads as
    // finish to start.
    case LinkType::FS: break;
    }
    return "finish to start";
}

// The names of the first `shown` uids, each once, plus "<k> more" for the rest.
std::string namesWithMore(std::vector<Text> const& uids, std::size_t shown, TaskNames const& names)
{
    // Repeats are not dropped here. Callers pass what distinctUids returns, which keeps the count
    // of the rest a count of tasks and not of links.
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < uids.size() && i < shown; ++i) parts.push_back(names.nameOf(uids[i]));
    // The rest joins as one more item, so the "and" lands before it: five uids with three shown
    // give "a, b, c and 2 more".
    if (uids.size() > shown) parts.push_back(std::to_string(uids.size() - shown) + " more");
    return joinWithAnd(parts);
}

// Two links from the same task name it once.
template <class Links, class Keep>
std::vector<Text> distinctUids(Links const& links, Keep keep)
{
    std::vector<Text> out;
    // Holds views into the uids of the links, so the links must stay unchanged while the loop
    // runs.
    std::unordered_set<std::string_view> seen;
    // The filter runs before the uid is marked as seen. If a task's first link fails it and the
    // second passes, the task is still listed; the other order would lose it.
    for (auto const& link : links)
        if (keep(link) && seen.insert(link.uid.view()).second) out.push_back(link.uid);
    return out;
}

CoreText summarySentence(TaskDateExplanation const& e, TaskNames const& names)
{
    if (!e.span) return CoreText("A summary task spans its subtasks, and none of them has dates yet.");
    // One subtask can set both ends of the span; naming it once avoids "starts when A starts and
    // finishes when A finishes".
    if (e.span->firstUid == e.span->lastUid)
        return CoreText(
            "A summary task spans its subtasks, so its dates are those of " + names.nameOf(e.span->firstUid) + ".");
    return CoreText("A summary task spans its subtasks: it starts when " + names.nameOf(e.span->firstUid) +
        " starts and finishes when " + names.nameOf(e.span->lastUid) + " finishes.");
}

CoreText constraintSentence(TaskDateExplanation const& e)
{
    if (!e.constraint) return CoreText("Its constraint sets its start.");
    CoreText out("Its constraint, ");
    out.add(lowerCaseText(constraintLabel(e.constraint->type)));
    if (e.constraint->date) out.add(" ").add(*e.constraint->date, DateStyle::label);
    return out.add(", sets its start.");
}

// Serves two reasons, and whatever is not `later` reads as earlier, so call it for those two
// alone. The words carry the direction; gapDays is printed as it comes.
CoreText gapSentence(TaskDateExplanation const& e)
{
    bool const later = e.reason == DriveReason::later;
    CoreText out("It starts " + workingDaysText(e.gapDays));
    out.add(later ? " later than its links and constraints need" : " earlier than its links allow");
    if (e.allowedStart) out.add(later ? " (they allow " : " (").add(*e.allowedStart, DateStyle::label).add(")");
    return out.add(later ? ". The file sets this date: it may have been levelled, or typed in by hand."
                         : ". The file was saved without rescheduling, and an edit that moves a date reschedules the "
                           "plan.");
}

// Phrases are made for each link, not each task: two driving links from one predecessor name it
// twice, each with its own type and lag. The tooltip names it once.
std::string drivingLinksSentence(TaskDateExplanation const& e, TaskNames const& names)
{
    std::vector<std::string> phrases;
    for (DriveLink const& link : e.predecessors)
        if (link.driving) phrases.push_back(linkPhrase(link, names));
    return "Its start is set by " + joinWithAnd(phrases) + ".";
}

}  // namespace

std::string linkPhrase(DriveLink const& link, TaskNames const& names)
{
    std::vector<std::string> parts {linkTypeWords(link.type)};
    if (link.lagDays > 0) parts.push_back(workingDaysText(link.lagDays) + " lag");
    // The sign picks the word, and the negation keeps the number positive: -2 reads "2 working
    // days lead". A lag of zero adds nothing.
    if (link.lagDays < 0) parts.push_back(workingDaysText(-link.lagDays) + " lead");
    if (!link.through.empty()) {
        std::vector<std::string> through;
        for (Text const& uid : link.through) through.push_back(names.nameOf(uid));
        parts.push_back("through " + joinWithAnd(through));
    }
    std::string out = names.nameOf(link.uid) + " (";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out + ")";
}

CoreText whyTheseDatesLines(TaskDateExplanation const& e, TaskNames const& names)
{
    switch (e.reason) {
    case DriveReason::summary: return summarySentence(e, names);
    case DriveReason::undated:
        return CoreText("This task has no start date in the file, so there is nothing to explain yet.");
    case DriveReason::manual:
        return CoreText("It is manually scheduled, so it stays where it was put. Its links and constraints do not "
                        "move it.");
    case DriveReason::started:
        return CoreText("It has started, so its start is a fact. Its predecessors no longer move it.");
    case DriveReason::alap:
        return CoreText("It is set to start as late as possible, so it waits as long as it can without moving the "
                        "tasks after it.");
    case DriveReason::constraint: return constraintSentence(e);
    case DriveReason::predecessors: return CoreText(drivingLinksSentence(e, names));
    case DriveReason::projectStart: return CoreText("Nothing holds it back, so it starts when the project starts.");
    case DriveReason::ownDate: return CoreText("It has no predecessors, so it starts on the date set for it.");
    case DriveReason::later:
    case DriveReason::earlier: return gapSentence(e);
    }
    // Reached only by a reason that no case handles, which then shows as empty text.
    return {};
}

std::optional<std::string> slipSentence(TaskDateExplanation const& e, TaskNames const& names)
{
    std::vector<Text> const driven = distinctUids(e.successors, [](ExplainedSuccessor const& s) { return s.driven; });
    if (driven.empty()) return std::nullopt;
    // The verb follows the number of distinct tasks, not of links: one successor tied by two
    // driven links still "moves".
    return "If it slips, " + namesWithMore(driven, 3, names) + (driven.size() == 1 ? " moves" : " move") + " with it.";
}

std::optional<CoreText> deadlineSentence(TaskDateExplanation const& e)
{
    if (!e.deadline) return std::nullopt;
    // Zero or fewer days late counts as on time, so finishing on the deadline day itself is not
    // late.
    if (e.deadline->daysLate > 0)
        return CoreText("It finishes " + workingDaysText(e.deadline->daysLate) + " after its deadline, ")
            .add(e.deadline->date, DateStyle::label)
            .add(".");
    return CoreText("It finishes by its deadline, ").add(e.deadline->date, DateStyle::label).add(".");
}

WhyTheseDates whyTheseDates(TaskDateExplanation const& e, TaskNames const& names)
{
    WhyTheseDates out;
    out.reason = whyTheseDatesLines(e, names);
    // One line for each link, in the explanation's order, driving or not. Repeated predecessors
    // stay, since their types and lags can differ.
    for (DriveLink const& link : e.predecessors) {
        PredecessorLine line {linkPhrase(link, names), {}, link.driving};
        // Driving is tested first, so a driving link that also carries an allowed start still says
        // it sets the start.
        if (link.driving)
            line.effect.add("Sets the start");
        else if (link.allowsStart)
            line.effect.add("Allows ").add(*link.allowsStart, DateStyle::label);
        else
            line.effect.add("No dates");
        out.predecessors.push_back(std::move(line));
    }
    out.slip = slipSentence(e, names);
    out.deadline = deadlineSentence(e);
    // Must stay the same test as in deadlineSentence, or the warning look and the sentence would
    // disagree.
    out.finishesLate = e.deadline && e.deadline->daysLate > 0;
    if (!e.calendarName.empty()) out.calendar = "Calendar: " + e.calendarName;
    return out;
}

// Returns plain text, which cannot carry a day for the page to format, so a gap is given as a
// number of days and no date is named.
std::optional<std::string> dateReasonSentence(DateDrive const& drive, TaskNames const& names)
{
    switch (drive.reason) {
    case DriveReason::summary:
    case DriveReason::undated: return std::nullopt;
    case DriveReason::manual: return "Manually scheduled: held where it was put.";
    case DriveReason::started: return "Started: its predecessors no longer move it.";
    case DriveReason::alap: return "Scheduled as late as possible.";
    case DriveReason::constraint: return "Its constraint sets its start.";
    case DriveReason::predecessors: {
        // Four distinct driving tasks give "Driven by A, B and 2 more."
        std::vector<Text> const driving =
            distinctUids(drive.predecessors, [](DriveLink const& link) { return link.driving; });
        return "Driven by " + namesWithMore(driving, 2, names) + ".";
    }
    case DriveReason::projectStart: return "Starts when the project starts.";
    case DriveReason::ownDate: return "No predecessors: starts on its own date.";
    case DriveReason::later: return "Starts " + workingDaysText(drive.gapDays) + " later than its links need.";
    case DriveReason::earlier: return "Starts " + workingDaysText(drive.gapDays) + " earlier than its links allow.";
    }
    return std::nullopt;
}

std::vector<DateReason> dateReasonSentences(DateDrivers const& drivers, TaskNames const& names)
{
    std::vector<DateReason> reasons;
    // Room for one sentence per drive is the upper limit; drives without a sentence are skipped
    // and the others keep their order.
    reasons.reserve(drivers.drives.size());
    for (DateDrive const& drive : drivers.drives)
        if (std::optional<std::string> sentence = dateReasonSentence(drive, names))
            reasons.push_back({drive.uid, std::move(*sentence)});
    return reasons;
}

}  // namespace vx
