#pragma once
// Why a task has its dates, in words: the long explanation the task details
// dialog shows ("Why these dates") and the one sentence a bar's tooltip
// carries. Built from the date drivers' explanation of one task; dates stay
// days (view/core_text.h) for the page to write in the user's locale, and
// tasks are named by their names ("Task <uid>" for a task without one).

#include "analysis/date_drivers.h"
#include "model/plan.h"
#include "view/core_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The names the sentences give tasks: the task's name, or "Task <uid>" when
// it has none (or is not in the plan).
class TaskNames {
public:
    explicit TaskNames(Project const& project);
    std::string nameOf(std::string_view uid) const;

private:
    TaskList const& tasks_;
    TaskUidIndex index_;
};

// "<n> working day" for 1, else "<n> working days".
std::string workingDaysText(std::int64_t n);
// "" for none; "a"; "a and b"; "a, b and c".
std::string joinWithAnd(std::vector<std::string> const& items);

// "<predecessor> (finish to start, 2 working days lead, through <names>)".
std::string linkPhrase(DriveLink const& link, TaskNames const& names);

// The reason sentence of the explanation section.
CoreText whyTheseDatesLines(TaskDateExplanation const& explanation, TaskNames const& names);
// "If it slips, <names> move(s) with it.", or nothing when it drives no successor.
std::optional<std::string> slipSentence(TaskDateExplanation const& explanation, TaskNames const& names);
// Whether it finishes by its deadline, or nothing without a deadline.
std::optional<CoreText> deadlineSentence(TaskDateExplanation const& explanation);

// One line of the predecessors list: the link in words, and what it does to
// the start ("Sets the start" for a driving link, "Allows <date>", "No dates").
struct PredecessorLine {
    std::string phrase;
    CoreText effect;
    bool driving = false;
    bool operator==(PredecessorLine const&) const = default;
};

// Everything the explanation section shows, in its order.
struct WhyTheseDates {
    CoreText reason;
    std::vector<PredecessorLine> predecessors;
    std::optional<std::string> slip;
    std::optional<CoreText> deadline;
    bool finishesLate = false;  // the deadline line shows as a warning
    std::optional<std::string> calendar;  // "Calendar: <name>"
};
WhyTheseDates whyTheseDates(TaskDateExplanation const& explanation, TaskNames const& names);

// The tooltip's one sentence, or nothing for a summary or an undated task.
std::optional<std::string> dateReasonSentence(DateDrive const& drive, TaskNames const& names);

// The Gantt view's why map: every task's tooltip sentence, in row order,
// leaving out the tasks that have none. One pass over the drivers, so the
// editor can build it for a whole plan after each edit.
struct DateReason {
    Text uid;
    std::string sentence;
    bool operator==(DateReason const&) const = default;
};
std::vector<DateReason> dateReasonSentences(DateDrivers const& drivers, TaskNames const& names);

}  // namespace vx
