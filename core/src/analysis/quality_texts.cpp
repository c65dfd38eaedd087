/*
 * Turns the codes and numbers of a finished quality report into the English shown to a reader; no
 * metric or verdict is worked out here. Names, descriptions, not-assessed reasons and item labels
 * come from constant tables searched by code, while result sentences and item details are
 * assembled from the check's numbers. An unknown code yields an empty view, a general phrase or
 * the code itself rather than an error. The functions keep no state between calls and can be
 * called in any order.
 */
#include "analysis/quality_texts.h"

#include <cmath>

namespace vx {
namespace {

// The views point at string literals, so names and descriptions handed out from the table stay
// valid for the whole run.
struct CheckWords {
    std::string_view key;
    std::string_view name;
    std::string_view description;
};

// Keys must equal StructureCheck::key exactly, since they are the lookup key. The limits of 44 and
// 600 days are typed into the descriptions, not read from a check's threshold, so a changed limit
// has to be edited here as well.
constexpr CheckWords kCheckWords[] = {
    {"logic", "Logic", "Open tasks missing a predecessor or a successor."},
    {"leads", "Leads", "Dependencies with a negative lag."},
    {"lags", "Lags", "Dependencies with a positive lag."},
    {"relationshipTypes", "Relationship types", "The share of dependencies that are finish-to-start."},
    {"hardConstraints", "Hard constraints",
        "Open tasks set to Must start on, Must finish on, Start no later than or Finish no later than."},
    {"highFloat", "High float", "Open tasks with more than 44 working days of total float."},
    {"negativeFloat", "Negative float", "Open tasks with less than zero total float."},
    {"highDuration", "High duration", "Open tasks longer than 44 working days."},
    {"invalidDates", "Invalid dates", "Planned dates before the status date, or actual dates after it."},
    {"resources", "Resources", "Open tasks with no resource assigned."},
    {"missedTasks", "Missed tasks",
        "Tasks the baseline said would be done by now that are not done, or finished late."},
    {"criticalPathTest", "Critical path test",
        "Delays one critical task by 600 working days and checks that the finish moves by the same amount."},
    {"cpli", "Critical Path Length Index (CPLI)",
        "Whether the remaining critical path can finish by the baseline finish."},
    {"bei", "Baseline Execution Index (BEI)",
        "Tasks completed, against the tasks the baseline said would be done by now."},
};

CheckWords const* wordsOf(std::string_view key)
{
    for (auto const& w : kCheckWords)
        if (w.key == key) return &w;
    return nullptr;
}

struct Pair {
    std::string_view code;
    std::string_view text;
};

// Keyed by the reason codes a check leaves in StructureCheck::reason. A reason without a row here
// still reads sensibly, because notAssessedText falls back to a general phrase.
constexpr Pair kNotAssessed[] = {
    {"no_activities", "The plan has no tasks."},
    {"no_incomplete", "Every task is complete."},
    {"no_relationships", "No open task has a dependency."},
    {"schedule_unavailable", "The dependencies form a loop, so the schedule cannot be computed."},
    {"no_baseline", "The file carries no baseline."},
    {"nothing_due", "No baselined task was due by the status date."},
    {"no_critical_path", "No open task is on the critical path."},
    {"no_target_finish", "The file carries no baseline, so there is no committed finish to measure against."},
    {"finish_before_status", "The computed finish is before the status date."},
    {"constraints_not_read", "Constraints and deadlines did not come with this plan, so this check cannot run yet."},
    {"baseline_not_read", "Baselines did not come with this plan, so this check cannot run yet."},
};

// Labels of the hard constraints and of the link types other than
// finish-to-start, as flagged items name them.
constexpr Pair kDetailLabels[] = {
    {"MSO", "Must start on"},
    {"MFO", "Must finish on"},
    {"SNLT", "Start no later than"},
    {"FNLT", "Finish no later than"},
};
// Kept apart from kDetailLabels because a link label is followed by the predecessor's title, while
// a constraint label stands alone.
constexpr Pair kLinkLabels[] = {
    {"START_TO_START", "Start to start"},
    {"FINISH_TO_FINISH", "Finish to finish"},
    {"START_TO_FINISH", "Start to finish"},
};

// Takes the table by reference to an array so that N is deduced and tables of different lengths
// share one search. An empty optional means the code has no row, which lets callers choose their
// own fallback.
template <std::size_t N>
std::optional<std::string_view> lookup(Pair const (&table)[N], std::string_view code)
{
    for (auto const& p : table)
        if (p.code == code) return p.text;
    return std::nullopt;
}

std::string num(double x)
{
    return shortestNumberText(x);
}

// Counts get their own overload so they print as plain integers without passing through double. A
// plain int argument would be ambiguous between the two overloads; cast it or use std::to_string,
// as qualitySummaryLine does.
std::string num(std::int64_t x)
{
    return std::to_string(x);
}

// A missing metric reads as 0, so callers print "0" instead of having to handle an empty optional.
double metricOf(StructureCheck const& check)
{
    return check.metric.value_or(0);
}

// Expects an assessed check; checkResultSentence filters out the others first. The wording is
// picked by key, not by threshold.op, so a new check with a minimum needs its own branch or it
// falls through to the "at most" wording.
std::string sentenceFor(QualityCheck const& check)
{
    double const t = check.threshold.value;
    if (check.key == "relationshipTypes") {
        return num(metricOf(check)) + "% of " + num(check.denominator) +
            (check.denominator == 1 ? " dependency is" : " dependencies are") + " finish-to-start; at least " + num(t) +
            "% expected.";
    }
    if (check.key == "criticalPathTest") {
        // The threshold doubles as the length of the delay and the movement expected. With a
        // threshold of 600 and a metric of 580 on a failed check, the text ends "moved the finish
        // by 580 working days, not 600."
        std::string const head = "A " + num(t) + "-day delay moved the finish by " + workingDaysPhrase(metricOf(check));
        if (check.status == CheckStatus::Pass) return head + ", as an intact critical path should.";
        return head + ", not " + num(t) + ".";
    }
    if (check.key == "cpli") {
        CpliFacts facts;
        // get_if returns null when the variant holds other facts, so the sentence then shows zeros
        // where std::get would throw.
        if (auto const* f = std::get_if<CpliFacts>(&check.facts)) facts = *f;
        return num(metricOf(check)) + ": a critical path of " +
            workingDaysPhrase(static_cast<double>(facts.criticalPathLengthDays)) + " and " +
            workingDaysPhrase(static_cast<double>(facts.floatToTargetDays)) +
            " of float to the baseline finish; at least " + num(t) + " expected.";
    }
    if (check.key == "bei") {
        BeiFacts facts;
        if (auto const* f = std::get_if<BeiFacts>(&check.facts)) facts = *f;
        return num(metricOf(check)) + ": " + num(facts.completed) + " done of " + num(facts.due) +
            " due by the baseline; at least " + num(t) + " expected.";
    }
    // A zero limit drops the percentage, as a single flagged item already breaks it: 3 flagged of
    // 60 gives "3 of 60; none allowed."
    if (t == 0) return num(check.flagged) + " of " + num(check.denominator) + "; none allowed.";
    return num(check.flagged) + " of " + num(check.denominator) + " (" + num(metricOf(check)) + "%); at most " +
        num(t) + "% allowed.";
}

}  // namespace

// The sign is ignored when choosing the form, so 1 and -1 take the singular, while 0 and 1.5 take
// the plural.
std::string pluralPhrase(double n, std::string_view singular, std::string_view plural)
{
    return num(n) + " " + std::string(std::fabs(n) == 1 ? singular : plural);
}

std::string workingDaysPhrase(double n)
{
    return pluralPhrase(n, "working day", "working days");
}

std::string daysPhrase(double n)
{
    return pluralPhrase(n, "day", "days");
}

// Returns an empty view for a key without a row, so a caller that shows other checks must supply
// their names itself.
std::string_view qualityCheckName(std::string_view key)
{
    auto const* w = wordsOf(key);
    return w ? w->name : std::string_view();
}

std::string_view qualityCheckDescription(std::string_view key)
{
    auto const* w = wordsOf(key);
    return w ? w->description : std::string_view();
}

std::string_view notAssessedText(std::string_view reason)
{
    return lookup(kNotAssessed, reason).value_or("Not assessed.");
}

std::string checkResultSentence(QualityCheck const& check)
{
    if (check.status == CheckStatus::NotAssessed) return std::string(notAssessedText(check.reason));
    return sentenceFor(check);
}

// Tries the fixed detail codes first, then constraint labels, then link labels, and finally
// returns the code unchanged so that an unknown one remains visible. A missing value counts as 0.
std::string qualityItemDetail(QualityItem const& item)
{
    double const v = item.value.value_or(0);
    // Stays empty without a related title, so it can be appended unconditionally. Only the lag and
    // link texts use it.
    std::string const after = item.relatedTitle ? " after " + *item.relatedTitle : std::string();
    std::string_view const d = item.detail;
    if (d == "no_predecessor") return "No predecessor";
    if (d == "no_successor") return "No successor";
    if (d == "no_links") return "No predecessor or successor";
    // A negative lag is worded as a lead with its sign removed: -2 gives "Lead of 2 working days",
    // followed by the predecessor if there is one.
    if (d == "lag") return (v < 0 ? "Lead of " + workingDaysPhrase(-v) : "Lag of " + workingDaysPhrase(v)) + after;
    if (d == "float") return "Total float of " + workingDaysPhrase(v);
    if (d == "baseline") return "Baseline duration of " + workingDaysPhrase(v);
    if (d == "current") return "Duration of " + workingDaysPhrase(v);
    if (d == "start_before_status") return "Not started, with a start before the status date";
    if (d == "finish_before_status") return "Not done, with a finish before the status date";
    if (d == "actual_start_after_status") return "Actual start after the status date";
    if (d == "actual_finish_after_status") return "Finished after the status date";
    if (d == "no_assignee") return "No resource";
    if (d == "not_done") return "Not done, " + daysPhrase(v) + " past its baseline finish";
    if (d == "finished_late") return "Finished " + daysPhrase(v) + " after its baseline finish";
    if (d == "test_task") return "Delayed in the test; the finish moved " + workingDaysPhrase(v);
    if (auto const label = lookup(kDetailLabels, d)) return std::string(*label);
    if (auto const label = lookup(kLinkLabels, d)) return std::string(*label) + after;
    return std::string(d);
}

std::string qualitySummaryLine(QualityReport const& report)
{
    return std::to_string(report.summary.passed) + " passed, " + std::to_string(report.summary.failed) + " failed, " +
        std::to_string(report.summary.notAssessed) + " not assessed";
}

std::string reportDateLabel(std::string_view day)
{
    static constexpr char const* kMonths[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Text that does not yield a date is returned as it came, so the label shows the original
    // instead of a wrong date.
    auto const d = utcDateOf(day);
    if (!d) return std::string(day);
    CivilDate const c = civilFromDay(*d);
    // Civil months count from 1 and the array from 0, hence the subtraction: month 3, day 5 of
    // 2024 becomes "Mar 5, 2024", with no zero padding.
    return std::string(kMonths[c.month - 1]) + " " + std::to_string(c.day) + ", " + std::to_string(c.year);
}

// Gives one note, and the order of the tests decides which: workspace origin first, then missing
// constraints, then a missing baseline. The baseline flag itself is not read, so call this only
// when something is known to be missing.
std::string_view qualityGapNote(FileKind kind, std::string_view filePath, std::optional<QualityGaps> gaps)
{
    // Unknown gaps are treated as both kinds missing, so a plan from outside the workspace then
    // gets the constraints note.
    QualityGaps const g = gaps.value_or(QualityGaps {true, true});
    if (isWorkspacePlan(filePath))
        return "This project came from Vendrix, and the Project XML it opens as does not carry constraints, "
               "deadlines or baselines yet, so the checks that need them are not assessed.";
    if (g.constraints)
        return "This file was converted on Vendrix's servers and arrived without constraints or deadlines the "
               "converter could read, so the checks that need them are not assessed.";
    if (kind.primavera)
        return "A Primavera P6 file keeps its baseline as a separate project, and the dates that arrive in its "
               "place are P6's planned dates, which are not a baseline, so the checks that need one are not "
               "assessed.";
    return "This file was converted on Vendrix's servers without a baseline the converter could read, so the "
           "checks that need one are not assessed.";
}

std::string_view checkStatusLabel(CheckStatus status)
{
    switch (status) {
    case CheckStatus::Pass: return "Pass";
    case CheckStatus::Fail: return "Fail";
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumerators. Having no default label lets compilers warn when a new status is not handled.
    case CheckStatus::NotAssessed: break;
    }
    return "Not assessed";
}

// The braces fill StatusColors by position, so reordering its fields would swap the two colors of
// each pair.
StatusColors checkStatusColors(CheckStatus status)
{
    switch (status) {
    case CheckStatus::Pass: return {"#15803d", "#dcfce7"};
    case CheckStatus::Fail: return {"#b91c1c", "#fee2e2"};
    case CheckStatus::NotAssessed: break;
    }
    return {"#475569", "#f1f5f9"};
}

// Adjacent literals join into one note, and only a comma ends it. A dropped comma would merge two
// notes and leave the last element empty without a compile error; an eighth note needs the array
// size raised.
std::array<std::string_view, 7> const qualityMethodNotes = {
    "Summary tasks are left out. A task counts as open until it is 100% complete.",
    "Dependencies count as the file stores them: one on a summary task does not give the tasks inside it a "
    "predecessor.",
    "Float, the critical path test and CPLI come from the scheduler, run on this computer on the file's calendar "
    "and counted from the status date.",
    "Invalid dates compare each task's saved dates with the status date. A started task's actual start is the "
    "file's, else its start.",
    "A task counts as resourced when a resource the file lists is assigned to it. DCMA sets no percentage, so the "
    "check passes only when every open task has one.",
    "Missed tasks and BEI read the baseline each task carries. CPLI measures against the latest baseline finish in "
    "the file.",
    "BEI counts every completed task, baselined or not, so it can be above 1.",
};

}  // namespace vx
