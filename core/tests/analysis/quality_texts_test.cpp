// The words of the quality check, exactly as the drawer shows them.

#include "analysis/quality_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vx::CheckStatus;
using vx::QualityCheck;
using vx::QualityItem;

// The singular is chosen by the size of the number, not its sign, and only at exactly one. Zero,
// fractions and larger counts take the plural, so -1 gives "-1 day" while 1.5 gives "1.5 days".
TEST(QualityTexts, PluralPhrasesUseTheSingularOnlyForOneEitherSign)
{
    // One number drives both phrases, so the rule for one working day and the rule for one day
    // cannot drift apart unnoticed.
    struct Case {
        double n;
        char const* working;
        char const* plain;
    };
    // Whole numbers must print without a decimal part: 2 becomes "2 days", not "2.0 days". The
    // minus sign stays in the phrase, as in "-600 days".
    Case const cases[] = {
        {1, "1 working day", "1 day"},
        {-1, "-1 working day", "-1 day"},
        {0, "0 working days", "0 days"},
        {2, "2 working days", "2 days"},
        {1.5, "1.5 working days", "1.5 days"},
        {-600, "-600 working days", "-600 days"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(vx::workingDaysPhrase(c.n), c.working) << c.n;
        EXPECT_EQ(vx::daysPhrase(c.n), c.plain) << c.n;
    }
    // The general form takes both nouns from the caller, so the same number formatting and plural
    // rule serve words other than days.
    EXPECT_EQ(vx::pluralPhrase(12.5, "task", "tasks"), "12.5 tasks");
}

// Name and description are looked up by the string key of a check, so the keys here must stay in
// step with the keys that the checks are built with.
TEST(QualityTexts, NamesAndDescriptionsOfTheFourteenChecks)
{
    struct Case {
        char const* key;
        char const* name;
        char const* description;
    };
    // The limits of 44 and 600 working days are written out in the expected sentences. Rewording a
    // description for another limit therefore fails here until its row is changed too.
    Case const cases[] = {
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
    for (auto const& c : cases) {
        EXPECT_EQ(vx::qualityCheckName(c.key), c.name);
        EXPECT_EQ(vx::qualityCheckDescription(c.key), c.description);
    }
    // An unknown key gives an empty name instead of echoing the key. That differs from the detail
    // lines of flagged items, where an unknown code is shown as it stands.
    EXPECT_EQ(vx::qualityCheckName("danglingMilestones"), "");
}

// A check that could not run carries a reason code, and this is the mapping from code to sentence.
// A missing baseline has separate codes because the sentences differ: the file has none, the plan
// arrived without it, or there is no committed finish to measure against.
TEST(QualityTexts, NotAssessedSentences)
{
    std::pair<char const*, char const*> const cases[] = {
        {"no_activities", "The plan has no tasks."},
        {"no_incomplete", "Every task is complete."},
        {"no_relationships", "No open task has a dependency."},
        {"schedule_unavailable", "The dependencies form a loop, so the schedule cannot be computed."},
        {"no_baseline", "The file carries no baseline."},
        {"nothing_due", "No baselined task was due by the status date."},
        {"no_critical_path", "No open task is on the critical path."},
        {"no_target_finish", "The file carries no baseline, so there is no committed finish to measure against."},
        {"finish_before_status", "The computed finish is before the status date."},
        {"constraints_not_read",
            "Constraints and deadlines did not come with this plan, so this check cannot run yet."},
        {"baseline_not_read", "Baselines did not come with this plan, so this check cannot run yet."},
        {"", "Not assessed."},
    };
    // The code is printed on failure because several sentences read much alike.
    for (auto const& [code, sentence] : cases) EXPECT_EQ(vx::notAssessedText(code), sentence) << code;
}

// Builds a check from just the numbers that the result sentence draws on. The reason and the facts
// stay at their defaults, so a row that needs them has to set them afterwards, as the CPLI, BEI
// and not assessed rows do.
QualityCheck check(char const* key, CheckStatus status, double threshold, std::optional<double> metric,
    std::int64_t flagged, std::int64_t denominator)
{
    QualityCheck c;
    c.key = key;
    c.status = status;
    // The direction is "max" for each row, even those whose sentence says "at least". The expected
    // texts thus also show that the wording does not follow this field: relationshipTypes with
    // "max" and 90 still reads "at least 90% expected".
    c.threshold = {"max", threshold};
    c.metric = metric;
    c.flagged = flagged;
    c.denominator = denominator;
    return c;
}

// The status, metric and counts are given here, not computed, so a row tests only the wording. The
// key selects the form of the sentence, and the status matters where Pass and Fail read
// differently, as in the critical path test.
TEST(QualityTexts, ResultSentences)
{
    auto notAssessed = check("lags", CheckStatus::NotAssessed, 5, std::nullopt, 0, 0);
    // With this status the sentence is the one for the reason code. The threshold of 5 and the
    // zero counts do not show up in it.
    notAssessed.reason = "no_relationships";

    auto cpli = check("cpli", CheckStatus::Fail, 0.95, 0.9, 0, 0);
    // The first two facts are the length of the critical path and the float to the baseline
    // finish. They agree with the metric: (10 - 1) / 10 = 0.9. Both numbers are worded separately,
    // so one sentence can hold "10 working days" and "-1 working day".
    cpli.facts = vx::CpliFacts {10, -1, 0, 0};
    auto cpliOne = check("cpli", CheckStatus::Pass, 0.95, 2, 0, 0);
    // Length and float of one each need the singular twice, and the metric is (1 + 1) / 1 = 2,
    // printed without decimals.
    cpliOne.facts = vx::CpliFacts {1, 1, 0, 0};
    auto bei = check("bei", CheckStatus::Pass, 0.95, 1.25, 0, 4);
    // Five done against four due gives 5 / 4 = 1.25, a ratio above one that still has to read
    // sensibly.
    bei.facts = vx::BeiFacts {5, 4};

    struct Case {
        QualityCheck c;
        char const* sentence;
    };
    // The relationship rows state the share that is finish-to-start, not the flagged share: 101
    // flagged of 1000 leaves 89.9%. One dependency also changes the verb to "is". A critical path
    // test without a metric reads as a move of 0 working days. A threshold of zero reads "none
    // allowed" and drops the percentage, so 1 of 20 is shown without its 5%, while the lags row
    // with the same counts shows it.
    Case const cases[] = {
        {notAssessed, "No open task has a dependency."},
        {check("relationshipTypes", CheckStatus::Fail, 90, 0, 1, 1),
            "0% of 1 dependency is finish-to-start; at least 90% expected."},
        {check("relationshipTypes", CheckStatus::Fail, 90, 89.9, 101, 1000),
            "89.9% of 1000 dependencies are finish-to-start; at least 90% expected."},
        {check("criticalPathTest", CheckStatus::Pass, 600, 600, 0, 1),
            "A 600-day delay moved the finish by 600 working days, as an intact critical path should."},
        {check("criticalPathTest", CheckStatus::Fail, 600, 598, 1, 1),
            "A 600-day delay moved the finish by 598 working days, not 600."},
        {check("criticalPathTest", CheckStatus::Fail, 600, std::nullopt, 1, 1),
            "A 600-day delay moved the finish by 0 working days, not 600."},
        {check("criticalPathTest", CheckStatus::Fail, 600, 1, 1, 1),
            "A 600-day delay moved the finish by 1 working day, not 600."},
        {cpli,
            "0.9: a critical path of 10 working days and -1 working day of float to the baseline finish; "
            "at least 0.95 expected."},
        {cpliOne,
            "2: a critical path of 1 working day and 1 working day of float to the baseline finish; "
            "at least 0.95 expected."},
        {bei, "1.25: 5 done of 4 due by the baseline; at least 0.95 expected."},
        {check("leads", CheckStatus::Fail, 0, 5, 1, 20), "1 of 20; none allowed."},
        {check("logic", CheckStatus::Fail, 5, 12.5, 1, 8), "1 of 8 (12.5%); at most 5% allowed."},
        {check("lags", CheckStatus::Pass, 5, 5, 1, 20), "1 of 20 (5%); at most 5% allowed."},
    };
    for (auto const& c : cases) EXPECT_EQ(vx::checkResultSentence(c.c), c.sentence) << c.c.key;
}

// Makes a flagged item whose uid and name are fixed, because no expected line contains them. The
// line depends on the detail code, the optional value and the optional related task.
QualityItem item(char const* detail, std::optional<double> value, std::optional<std::string> related = std::nullopt)
{
    return QualityItem {"7", "Pour", detail, value, std::move(related)};
}

// The detail code selects the phrase, and the value and the related name fill it in.
TEST(QualityTexts, DetailLinesOfFlaggedItems)
{
    struct Case {
        QualityItem i;
        char const* line;
    };
    // The sign of a lag picks the word and is then dropped: -1.5 reads "Lead of 1.5 working days",
    // 2 reads "Lag of 2 working days", and a missing value counts as a lag of 0. Float and days
    // past the baseline keep their sign. "after Design" appears only when a related task is given.
    // The last row shows that an unknown code is returned unchanged, so a flagged item still has
    // some text.
    Case const cases[] = {
        {item("no_predecessor", std::nullopt), "No predecessor"},
        {item("no_successor", std::nullopt), "No successor"},
        {item("no_links", std::nullopt), "No predecessor or successor"},
        {item("lag", -1.5, "Design"), "Lead of 1.5 working days after Design"},
        {item("lag", -1, "Design"), "Lead of 1 working day after Design"},
        {item("lag", 2, std::nullopt), "Lag of 2 working days"},
        {item("lag", std::nullopt, "Design"), "Lag of 0 working days after Design"},
        {item("float", 45), "Total float of 45 working days"},
        {item("float", -1), "Total float of -1 working day"},
        {item("baseline", 50), "Baseline duration of 50 working days"},
        {item("current", 46), "Duration of 46 working days"},
        {item("start_before_status", std::nullopt), "Not started, with a start before the status date"},
        {item("finish_before_status", std::nullopt), "Not done, with a finish before the status date"},
        {item("actual_start_after_status", std::nullopt), "Actual start after the status date"},
        {item("actual_finish_after_status", std::nullopt), "Finished after the status date"},
        {item("no_assignee", std::nullopt), "No resource"},
        {item("not_done", 1), "Not done, 1 day past its baseline finish"},
        {item("not_done", -1), "Not done, -1 day past its baseline finish"},
        {item("finished_late", 3), "Finished 3 days after its baseline finish"},
        {item("test_task", 598), "Delayed in the test; the finish moved 598 working days"},
        {item("MSO", std::nullopt), "Must start on"},
        {item("MFO", std::nullopt), "Must finish on"},
        {item("SNLT", std::nullopt), "Start no later than"},
        {item("FNLT", std::nullopt), "Finish no later than"},
        {item("START_TO_START", std::nullopt, "Design"), "Start to start after Design"},
        {item("FINISH_TO_FINISH", std::nullopt, "Design"), "Finish to finish after Design"},
        {item("START_TO_FINISH", std::nullopt), "Start to finish"},
        {item("milestone_no_predecessor", std::nullopt), "milestone_no_predecessor"},
    };
    for (auto const& c : cases) EXPECT_EQ(vx::qualityItemDetail(c.i), c.line) << c.i.detail;
}

TEST(QualityTexts, SummaryLineAndReportDate)
{
    vx::QualityReport report;
    // The three counts are in the order passed, failed, not assessed, the same order as in the
    // line.
    report.summary = {9, 3, 2};
    EXPECT_EQ(vx::qualitySummaryLine(report), "9 passed, 3 failed, 2 not assessed");

    // The day loses its leading zero: 05 becomes 5.
    EXPECT_EQ(vx::reportDateLabel("2025-01-05"), "Jan 5, 2025");
    // The time of day is cut off and must not push the date into the next day or year.
    EXPECT_EQ(vx::reportDateLabel("2024-12-31T17:00:00"), "Dec 31, 2024");
    // The text has the right shape but names no real day, since February 2024 ends on the 29th. It
    // comes back as given instead of rolling over into March.
    EXPECT_EQ(vx::reportDateLabel("2024-02-30"), "2024-02-30");
    EXPECT_EQ(vx::reportDateLabel("soon"), "soon");
}

// At most one note is shown although several can apply, so the order of the tests matters: a
// workspace project first, then missing constraints, then the kind of file, then a missing
// baseline.
TEST(QualityTexts, GapNoteFirstThatApplies)
{
    vx::FileKind const local {true, false};
    vx::FileKind const converted {false, false};
    vx::FileKind const primavera {false, true};
    std::string const workspace = "vendrix-workspace://project/abc";

    std::string const fromVendrix =
        "This project came from Vendrix, and the Project XML it opens as does not carry constraints, deadlines or "
        "baselines yet, so the checks that need them are not assessed.";
    std::string const noConstraints =
        "This file was converted on Vendrix's servers and arrived without constraints or deadlines the converter "
        "could read, so the checks that need them are not assessed.";
    std::string const p6 =
        "A Primavera P6 file keeps its baseline as a separate project, and the dates that arrive in its place are "
        "P6's planned dates, which are not a baseline, so the checks that need one are not assessed.";
    std::string const noBaseline =
        "This file was converted on Vendrix's servers without a baseline the converter could read, so the checks "
        "that need one are not assessed.";

    // The workspace path decides here. The gaps say that only the baseline is missing, yet the
    // note for workspace projects is expected, not the one for a converted file.
    EXPECT_EQ(vx::qualityGapNote(local, workspace, vx::QualityGaps {false, true}), fromVendrix);
    EXPECT_EQ(vx::qualityGapNote(converted, "/plans/site.mpp"), noConstraints);  // both gaps by default
    // With both gaps open the constraints note wins even for this kind of file. Its own baseline
    // note appears only once the constraints gap is closed, as in the next check.
    EXPECT_EQ(vx::qualityGapNote(primavera, "/plans/site.xer"), noConstraints);
    EXPECT_EQ(vx::qualityGapNote(primavera, "/plans/site.xer", vx::QualityGaps {false, true}), p6);
    EXPECT_EQ(vx::qualityGapNote(converted, "/plans/site.mpp", vx::QualityGaps {false, true}), noBaseline);
}

// The labels and the text and background colours are compared as exact strings, so a restyled chip
// has to be changed here as well.
TEST(QualityTexts, StatusChipsAndMethodNotes)
{
    EXPECT_EQ(vx::checkStatusLabel(CheckStatus::Pass), "Pass");
    EXPECT_EQ(vx::checkStatusLabel(CheckStatus::Fail), "Fail");
    EXPECT_EQ(vx::checkStatusLabel(CheckStatus::NotAssessed), "Not assessed");
    EXPECT_EQ(vx::checkStatusColors(CheckStatus::Pass).text, "#15803d");
    EXPECT_EQ(vx::checkStatusColors(CheckStatus::Pass).background, "#dcfce7");
    EXPECT_EQ(vx::checkStatusColors(CheckStatus::Fail).text, "#b91c1c");
    EXPECT_EQ(vx::checkStatusColors(CheckStatus::Fail).background, "#fee2e2");
    EXPECT_EQ(vx::checkStatusColors(CheckStatus::NotAssessed).text, "#475569");
    EXPECT_EQ(vx::checkStatusColors(CheckStatus::NotAssessed).background, "#f1f5f9");

    // The notes are compared by position, so their order is part of what is tested.
    char const* const notes[] = {
        "Summary tasks are left out. A task counts as open until it is 100% complete.",
        "Dependencies count as the file stores them: one on a summary task does not give the tasks inside it a "
        "predecessor.",
        "Float, the critical path test and CPLI come from the scheduler, run on this computer on the file's "
        "calendar and counted from the status date.",
        "Invalid dates compare each task's saved dates with the status date. A started task's actual start is the "
        "file's, else its start.",
        "A task counts as resourced when a resource the file lists is assigned to it. DCMA sets no percentage, so "
        "the check passes only when every open task has one.",
        "Missed tasks and BEI read the baseline each task carries. CPLI measures against the latest baseline finish "
        "in the file.",
        "BEI counts every completed task, baselined or not, so it can be above 1.",
    };
    // This has to stop the test on a mismatch, because the loop below indexes the real list up to
    // the size of this one and would read past the end of a shorter list.
    ASSERT_EQ(vx::qualityMethodNotes.size(), std::size(notes));
    for (std::size_t i = 0; i < std::size(notes); ++i) EXPECT_EQ(vx::qualityMethodNotes[i], notes[i]);
}

}  // namespace
