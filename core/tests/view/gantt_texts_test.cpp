// The words around the chart: tooltips of bars and links with their float
// cards and baseline sentences, the plan's status sentence and the note on
// the tasks an edit moved.

#include "support/view_test_support.h"
#include "view/gantt_texts.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::day;

// A fresh five-day task row for each call, so a test can change its copy freely. It sets no
// percentage, float, drift or resources, and each test adds just the fields whose effect it
// checks.
GanttTaskRow barRow()
{
    GanttTaskRow row;
    row.text = "Walls";
    row.type = GanttRowType::task;
    row.startDay = day("2025-01-06");
    row.finishDay = day("2025-01-10");
    row.dur = "5 d";
    return row;
}

// Flattens the rows to "label: value" in English, so one comparison pins the order, the labels and
// the values, and a missing or extra row fails as well.
std::vector<std::string> rowsOf(TooltipModel const& tip)
{
    std::vector<std::string> out;
    for (TooltipRow const& r : tip.rows) out.push_back(r.label + ": " + r.value.english());
    return out;
}

TEST(BarTooltip, RowsOfATaskAMilestoneAndASummary)
{
    GanttTaskRow task = barRow();
    task.pct = 40;
    task.resourceNames = "Ann, Bob";
    // The day goes in as a date part with its own style rather than as ready text. It comes out as
    // "Jan 6, 2025" when rowsOf asks for the English reading.
    task.constraintLabel = CoreText("Must start on: ").add(day("2025-01-06"), DateStyle::label);
    EXPECT_EQ(rowsOf(barTooltip(task, true, "", "")),
        (std::vector<std::string> {"Start: Jan 6, 2025", "Finish: Jan 10, 2025", "Duration: 5 d",
            "Constraint: Must start on: Jan 6, 2025", "Complete: 40%", "Resources: Ann, Bob"}));

    // The row still has barRow's finish of January 10 and its "5 d", yet a milestone shows a
    // single Date row taken from the start, with no finish or duration.
    GanttTaskRow milestone = barRow();
    milestone.type = GanttRowType::milestone;
    milestone.baseline = DaySpan {day("2025-01-03"), day("2025-01-03")};
    EXPECT_EQ(rowsOf(barTooltip(milestone, true, "", "")),
        (std::vector<std::string> {"Date: Jan 6, 2025", "Baseline: Jan 3, 2025"}));
    // A non-empty third argument names the plan compared with, and the label turns from "Baseline"
    // to "Compared date" while the day stays the same.
    EXPECT_EQ(rowsOf(barTooltip(milestone, true, "Plan B", "")),
        (std::vector<std::string> {"Date: Jan 6, 2025", "Compared date: Jan 3, 2025"}));

    GanttTaskRow summary = barRow();
    summary.type = GanttRowType::summary;
    summary.isSummary = true;
    // Two days of float would give a task a float card, and the fourth argument below offers a
    // reason text. Both are set here to prove that a summary shows neither, only its note.
    summary.floatDays = 2;
    TooltipModel const tip = barTooltip(summary, true, "", "Waits on Frame.");
    EXPECT_EQ(tip.note, "A summary spans the tasks inside it, so it moves when they do. Drag those tasks instead.");
    EXPECT_FALSE(tip.floatCard);
    EXPECT_FALSE(tip.why);
    EXPECT_FALSE(barTooltip(summary, false, "", "").note);
}

TEST(BarTooltip, FloatCards)
{
    struct Case {
        std::optional<double> floatDays;
        bool critical;
        std::optional<FloatCard> card;
    };
    // Negative float is told by its size, so -2 reads "2 days over-committed". The critical flag
    // without a float value gives the same card as a float of 0 without the flag. One day is amber
    // and 4.5 days blue; with neither float nor flag there is no card.
    Case const cases[] = {
        {-2, false,
            FloatCard {
                "#ef4444", "2 days over-committed", "A constraint or deadline asks for more than the plan allows."}},
        {std::nullopt, true, FloatCard {"#ef4444", "Critical: no float", "Any slip moves the project finish."}},
        {0, false, FloatCard {"#ef4444", "Critical: no float", "Any slip moves the project finish."}},
        {1, false, FloatCard {"#f59e0b", "1 day of float", "Can slip 1 day before the project finish moves."}},
        {4.5, false, FloatCard {"#3b82f6", "4.5 days of float", "Can slip 4.5 days before the project finish moves."}},
        {std::nullopt, false, std::nullopt},
    };
    for (Case const& c : cases) {
        GanttTaskRow row = barRow();
        row.floatDays = c.floatDays;
        row.critical = c.critical;
        EXPECT_EQ(barTooltip(row, true, "", "").floatCard, c.card);
    }
}

TEST(BarTooltip, BaselineSentences)
{
    // The drift is for the start and the variance for the finish, both in days: positive is late,
    // negative is early.
    struct Case {
        GanttRowType type;
        std::int64_t drift;
        std::int64_t variance;
        char const* name;
        char const* sentence;
    };
    // Two zeros get a short sentence of their own. Otherwise each end is told separately, so 2 and
    // -1 read "starts 2 days late, finishes 1 day early". With a plan name the wording turns to
    // "earlier" and "later", and a milestone has one date and so one statement.
    Case const cases[] = {
        {GanttRowType::task, 0, 0, "", "Starts and finishes on its baseline."},
        {GanttRowType::task, 2, -1, "", "Against its baseline: starts 2 days late, finishes 1 day early."},
        {GanttRowType::task, 0, 3, "", "Against its baseline: starts on baseline, finishes 3 days late."},
        {GanttRowType::task, 0, 0, "Plan B", "Starts and finishes as in Plan B."},
        {GanttRowType::task, -1, 0, "Plan B", "Against Plan B: starts 1 day earlier, finishes as before."},
        {GanttRowType::milestone, 0, 0, "", "On its baseline date."},
        {GanttRowType::milestone, 3, 3, "", "3 days later than its baseline date."},
        {GanttRowType::milestone, -1, -1, "Plan B", "1 day earlier than in Plan B."},
        {GanttRowType::milestone, 0, 0, "Plan B", "On its date in Plan B."},
    };
    for (Case const& c : cases) {
        // The row gets no baseline span here. Setting drift and variance is enough for a sentence,
        // even at 0, while the untouched row after the loop has none.
        GanttTaskRow row = barRow();
        row.type = c.type;
        row.drift = c.drift;
        row.finishVariance = c.variance;
        EXPECT_EQ(barTooltip(row, true, c.name, "").baseline, c.sentence);
    }
    EXPECT_FALSE(barTooltip(barRow(), true, "", "").baseline);  // no baseline span
}

TEST(LinkTooltip, NamesBothTasksAndTheKind)
{
    // An empty name is replaced by "a task", with a capital when it opens the title, so a link
    // with an unnamed end still reads as a sentence.
    TooltipModel const tip = linkTooltip("Walls", "", LinkType::SS);
    EXPECT_EQ(tip.title, "Walls to a task");
    EXPECT_EQ(rowsOf(tip), (std::vector<std::string> {"Link: Start to start"}));
    EXPECT_EQ(linkTooltip("", "Roof", LinkType::FS).title, "A task to Roof");
}

TEST(PlanStatusSentence, CountsAndTheFinish)
{
    // Build is the parent of Frame and both are critical, but the sentence counts 1 on the
    // critical path. The parent counts among the 3 tasks, not among the critical ones.
    auto a = test::datedTask("1", "Build", 1, "2025-03-03", "2025-03-14");
    a.isCritical = true;
    auto b = test::datedTask("2", "Frame", 2, "2025-03-03", "2025-03-14");
    b.isCritical = true;
    auto m = test::datedTask("3", "Done", 1, "2025-03-14", "2025-03-14");
    m.isMilestone = true;
    EXPECT_EQ(planStatusSentence(*buildChartModel(*test::viewPlan({a, b, m}))).english(),
        "3 tasks, 1 milestone, 1 on the critical path. Finishes Fri, Mar 14, 2025.");
    // Without dates, milestones or critical tasks those parts are left out rather than told as
    // zero, and "task" is singular.
    EXPECT_EQ(planStatusSentence(*buildChartModel(*test::viewPlan({test::datedTask("1", "A", 1, nullptr, nullptr)})))
                  .english(),
        "1 task.");
}

TEST(MovedTasksNote, NamesUpToTheLimit)
{
    EXPECT_FALSE(movedTasksNote({}));
    // After the uid and name come the old start, new start, old finish and new finish. Pour starts
    // and finishes on one day, so it reads "Mar 6, now Mar 8"; Cure spans days and loses its
    // finish, hence "now Mar 11 to no date".
    std::vector<MovedTask> moved {
        {Text("2"), Text("Pour"), "2024-03-06", "2024-03-08", "2024-03-06", "2024-03-08"},
        {Text("3"), Text("Cure"), "2024-03-07", "2024-03-11", "2024-03-08", std::nullopt},
        {Text("4"), Text("Seal"), "2024-03-07", "2024-03-11", "2024-03-07", "2024-03-11"},
    };
    // The limit of 2 shortens only the lines: Seal becomes "and 1 more", while the label still
    // counts all 3.
    std::optional<MovedNote> const note = movedTasksNote(moved, 2);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->label, "3 tasks moved");
    std::vector<std::string> lines;
    for (CoreText const& line : note->lines) lines.push_back(line.english());
    EXPECT_EQ(lines,
        (std::vector<std::string> {"The last edit also moved these tasks:", "Pour: Mar 6, now Mar 8",
            "Cure: Mar 7 to Mar 8, now Mar 11 to no date", "and 1 more"}));
    EXPECT_EQ(movedTasksNote({moved[0]})->lines.front().english(), "The last edit also moved this task:");
    EXPECT_EQ(movedTasksNote({moved[0]})->label, "1 task moved");
}

TEST(ModelFacts, FloatBaselinesAndCompletedTasks)
{
    auto a = test::datedTask("1", "A", 1, "2025-03-03", "2025-03-07");
    // Zero slack on a task not marked critical here is what hasOffPathZeroFloat looks for.
    a.totalSlackMinutes = 0;
    auto b = test::datedTask("2", "B", 1, "2025-03-03", "2025-03-07");
    b.percentComplete = 100;
    b.baselineStart = "2025-03-03T08:00:00";
    b.baselineFinish = "2025-03-12T17:00:00";
    ChartModelRef const m = buildChartModel(*test::viewPlan({a, b}));
    EXPECT_TRUE(hasFloatData(*m));
    EXPECT_TRUE(hasOffPathZeroFloat(*m));
    EXPECT_TRUE(hasBaselineSpans(*m));
    EXPECT_EQ(countCompletedDatedTasks(*m), 1u);
    // The marker stands at the end of the finish day, so a baseline finish on March 12 gives March
    // 13.
    EXPECT_EQ(dayKey(*baselineFinishMarkerDate(*m)), "2025-03-13");
    ChartModelRef const bare = buildChartModel(*test::viewPlan({test::datedTask("1", "A", 1, nullptr, nullptr)}));
    EXPECT_FALSE(hasFloatData(*bare));
    EXPECT_EQ(baselineFinishMarkerDate(*bare), std::nullopt);
}

}  // namespace
}  // namespace vx
