// Why a task has its dates, in words: the explanation of the task details
// dialog and the tooltip's one sentence, read from real date drivers. Plans
// start Monday 2024-03-04 on a Monday-to-Friday week.

#include "details/date_reasons.h"

#include "support/analyses_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace vx {
namespace {

using testing::PlanRows;

// Plan: A (Mar 4-5), B (Mar 4-5), and T, set up by each case.
struct Explained {
    // The plan is kept beside the explanation because the sentences need the task names, which are
    // read from it afterwards.
    Project plan;
    TaskDateExplanation explanation;
};

// The set-up runs after A, B and T are in the plan and before it is built. It can therefore change
// T, link the three, or add rows below T.
Explained explain(std::function<void(PlanRows&)> const& setUp, char const* uid = "T")
{
    PlanRows p;
    p.add("A", "2024-03-04", "2024-03-05").name = "Survey";
    p.add("B", "2024-03-04", "2024-03-05").name = "Permit";
    p.add("T", "2024-03-04", "2024-03-05").name = "Walls";
    setUp(p);
    Project plan = p.build();
    DateDrivers const drivers = analyzeDateDrivers(plan);
    std::optional<TaskDateExplanation> e = explainTaskDates(plan, drivers, uid);
    // A missing explanation is reported here, and the test goes on with an empty one, so the other
    // cases in a table still run.
    EXPECT_TRUE(e.has_value());
    return {std::move(plan), e.value_or(TaskDateExplanation {})};
}

struct SentenceCase {
    char const* name;
    std::function<void(PlanRows&)> setUp;
    char const* lines;  // the dialog's reason sentence
    char const* tooltip;  // the tooltip's, "" for none
};

// Each case is read in both forms from one explanation, so the dialog and the tooltip cannot give
// different reasons for the same plan.
TEST(DateReasons, EveryReasonInBothForms)
{
    // Moves only the start of T; its finish stays on Mar 5. The sentences in this table speak of
    // the start alone.
    auto startOn = [](PlanRows& p, char const* day) { p["T"].start = std::string(day) + "T08:00:00"; };
    SentenceCase const cases[] = {
        {"project start", [](PlanRows&) {}, "Nothing holds it back, so it starts when the project starts.",
            "Starts when the project starts."},
        {"own date", [&](PlanRows& p) { startOn(p, "2024-03-07"); },
            "It has no predecessors, so it starts on the date set for it.", "No predecessors: starts on its own date."},
        {"manual", [](PlanRows& p) { p["T"].isManual = true; },
            "It is manually scheduled, so it stays where it was put. Its links and constraints do not move it.",
            "Manually scheduled: held where it was put."},
        {"started", [](PlanRows& p) { p["T"].percentComplete = 40; },
            "It has started, so its start is a fact. Its predecessors no longer move it.",
            "Started: its predecessors no longer move it."},
        {"as late as possible", [](PlanRows& p) { p["T"].constraintType = Constraint::ALAP; },
            "It is set to start as late as possible, so it waits as long as it can without moving the tasks after "
            "it.",
            "Scheduled as late as possible."},
        {"a dated constraint",
            [&](PlanRows& p) {
                // The start and the constraint name the same day, so the constraint explains the
                // start in full.
                startOn(p, "2024-03-07");
                p["T"].constraintType = Constraint::MSO;
                p["T"].constraintDate = "2024-03-07T08:00:00";
            },
            "Its constraint, must start on Mar 7, 2024, sets its start.", "Its constraint sets its start."},
        {"one driving predecessor with a lead",
            [&](PlanRows& p) {
                // A finishes on Mar 5, so a plain link would allow Mar 6. The lead of one day
                // brings that back to Mar 5, where T starts, and so the link drives it.
                p.link("A", "T", LinkType::FS, -1, -480);
                startOn(p, "2024-03-05");
            },
            "Its start is set by Survey (finish to start, 1 working day lead).", "Driven by Survey."},
        {"two driving predecessors",
            [&](PlanRows& p) {
                // Both links lead to Mar 6: A finishes on Mar 5, and B starts on Mar 4 with a lag
                // of 2 days. As neither is later than the other, both are named.
                p.link("A", "T");
                p.link("B", "T", LinkType::SS, 2, 960);
                startOn(p, "2024-03-06");
            },
            "Its start is set by Survey (finish to start) and Permit (start to start, 2 working days lag).",
            "Driven by Survey and Permit."},
        {"later than its links need",
            [&](PlanRows& p) {
                // The link allows Wednesday, Mar 6, and T starts on Friday, Mar 8, which leaves a
                // gap of 2 working days that nothing in the plan accounts for.
                p.link("A", "T");
                startOn(p, "2024-03-08");
            },
            "It starts 2 working days later than its links and constraints need (they allow Mar 6, 2024). The file "
            "sets this date: it may have been levelled, or typed in by hand.",
            "Starts 2 working days later than its links need."},
        {"earlier than its links allow",
            [&](PlanRows& p) {
                // Here T starts on Mar 5, one working day before the Mar 6 its link allows. No
                // edit has been applied, so the date from the file stands and is explained as it
                // is.
                p.link("A", "T");
                startOn(p, "2024-03-05");
            },
            "It starts 1 working day earlier than its links allow (Mar 6, 2024). The file was saved without "
            "rescheduling, and an edit that moves a date reschedules the plan.",
            "Starts 1 working day earlier than its links allow."},
        {"undated", [](PlanRows& p) { p["T"].start = ""; },
            "This task has no start date in the file, so there is nothing to explain yet.", ""},
    };
    for (SentenceCase const& c : cases) {
        Explained const e = explain(c.setUp);
        TaskNames const names(e.plan);
        EXPECT_EQ(whyTheseDatesLines(e.explanation, names).english(), c.lines) << c.name;
        // The tooltip has no sentence for a task without dates. The empty string stands for that
        // in the table.
        EXPECT_EQ(dateReasonSentence(e.explanation, names).value_or(""), c.tooltip) << c.name;
    }
}

TEST(DateReasons, SummariesSpanTheirSubtasks)
{
    // The subtasks are added at level 2 right after T, which turns T into their summary.
    struct Case {
        char const* name;
        std::function<void(PlanRows&)> setUp;
        char const* lines;
    };
    Case const cases[] = {
        {"first and last differ",
            [](PlanRows& p) {
                // The first subtask to start and the last to finish are different ones, so both
                // names have to appear. With a single subtask the sentence names it once.
                p.add("S1", "2024-03-04", "2024-03-08", 2).name = "Frame";
                p.add("S2", "2024-03-11", "2024-03-12", 2).name = "Roof";
            },
            "A summary task spans its subtasks: it starts when Frame starts and finishes when Roof finishes."},
        {"one subtask", [](PlanRows& p) { p.add("S1", "2024-03-04", "2024-03-08", 2).name = "Frame"; },
            "A summary task spans its subtasks, so its dates are those of Frame."},
        {"undated subtasks", [](PlanRows& p) { p.add("S1", "", "", 2); },
            "A summary task spans its subtasks, and none of them has dates yet."},
    };
    for (Case const& c : cases) {
        Explained const e = explain(c.setUp);
        TaskNames const names(e.plan);
        EXPECT_EQ(whyTheseDatesLines(e.explanation, names).english(), c.lines) << c.name;
        // A summary gets its explanation in the dialog only, so the tooltip must have no sentence
        // for it.
        EXPECT_FALSE(dateReasonSentence(e.explanation, names)) << c.name;
    }
}

TEST(DateReasons, TheWhyMapHoldsEveryTaskWithASentenceInRowOrder)
{
    // The five rows cover both outcomes. S is a summary and U has no dates, so they get no
    // sentence, while A, T and M do.
    PlanRows p;
    p.add("S", "2024-03-04", "2024-03-07").name = "Shell";
    p.add("A", "2024-03-04", "2024-03-05", 2).name = "Survey";
    p.add("T", "2024-03-06", "2024-03-07", 2).name = "Walls";
    p.add("U").name = "Someday";
    p.add("M", "2024-03-08", "2024-03-08").isManual = true;
    p.link("A", "T");
    Project const plan = p.build();
    DateDrivers const drivers = analyzeDateDrivers(plan);
    TaskNames const names(plan);

    // The order is that of the rows. M comes last, after the two rows of the summary, and the rows
    // without a sentence leave no empty entry.
    std::vector<DateReason> const want = {
        {"A", "Starts when the project starts."},
        {"T", "Driven by Survey."},
        {"M", "Manually scheduled: held where it was put."},
    };
    EXPECT_EQ(dateReasonSentences(drivers, names), want);
    // The map says what each task's own sentence says.
    for (DateReason const& reason : dateReasonSentences(drivers, names))
        EXPECT_EQ(dateReasonSentence(*drivers.driveOf(reason.uid), names), reason.sentence) << reason.uid.str();
}

TEST(DateReasons, LinkPhrasesNameTypeLagAndWhatTheyPassThrough)
{
    // An empty project knows no names, so each task is called by its uid, as in "Task 7".
    TaskNames const names(Project {});
    struct Case {
        DriveLink link;
        char const* phrase;
    };
    // The sign of the lag picks the word: -2 reads as a lead of 2 days and 1 as a lag of 1 day. A
    // lag of 0 is left out of the phrase.
    auto link = [](LinkType type, std::int64_t lag, std::vector<Text> through = {}) {
        DriveLink l;
        l.uid = "7";
        l.type = type;
        l.lagDays = lag;
        l.through = std::move(through);
        return l;
    };
    Case const cases[] = {
        {link(LinkType::FS, -2), "Task 7 (finish to start, 2 working days lead)"},
        {link(LinkType::FF, 1), "Task 7 (finish to finish, 1 working day lag)"},
        {link(LinkType::SF, 0), "Task 7 (start to finish)"},
        {link(LinkType::SS, 0, {"9", "10"}), "Task 7 (start to start, through Task 9 and Task 10)"},
    };
    for (Case const& c : cases) EXPECT_EQ(linkPhrase(c.link, names), c.phrase);
}

TEST(DateReasons, PredecessorLinesSaySetsAllowsOrNoDates)
{
    // T starts on Mar 6. The link from A allows just that day and drives it, the start-to-start
    // link from B allows Mar 4 already, and U has no dates to reckon with.
    Explained const e = explain([](PlanRows& p) {
        p.add("U", "", "").name = "Undated";
        p.link("A", "T");
        p.link("B", "T", LinkType::SS);
        p.link("U", "T");
        p["T"].start = "2024-03-06T08:00:00";
    });
    WhyTheseDates const why = whyTheseDates(e.explanation, TaskNames(e.plan));
    // The checks below index into the list, so a wrong size has to end the test here.
    ASSERT_EQ(why.predecessors.size(), 3u);
    EXPECT_EQ(why.predecessors[0].effect.english(), "Sets the start");
    EXPECT_TRUE(why.predecessors[0].driving);
    EXPECT_EQ(why.predecessors[1].effect.english(), "Allows Mar 4, 2024");
    EXPECT_FALSE(why.predecessors[1].driving);
    EXPECT_EQ(why.predecessors[2].effect.english(), "No dates");
    // A predecessor without dates is still listed with its name and link type; only its effect
    // differs.
    EXPECT_EQ(why.predecessors[2].phrase, "Undated (finish to start)");
}

TEST(DateReasons, SlipSentenceNamesThreeDrivenSuccessorsAndCountsTheRest)
{
    // The counted successors start on Mar 6, the first day after T finishes. X is linked too but
    // starts on Mar 8, so T does not drive it and it must not appear in the sentence. The count
    // can be 4 at most, as there are four names.
    auto withSuccessors = [](int count) {
        return explain(
            [count](PlanRows& p) {
                char const* names[] = {"A", "B", "C", "D"};
                for (int i = 0; i < count; ++i) {
                    std::string const uid = "N" + std::to_string(i);
                    p.add(uid.c_str(), "2024-03-06", "2024-03-06").name = names[i];
                    p.link("T", uid.c_str());
                }
                p.add("X", "2024-03-08", "2024-03-08").name = "Not driven";
                p.link("T", "X");
            },
            "T");
    };
    Explained const four = withSuccessors(4);
    // Three names are spelled out and the fourth is counted as "1 more".
    EXPECT_EQ(slipSentence(four.explanation, TaskNames(four.plan)), "If it slips, A, B, C and 1 more move with it.");
    Explained const one = withSuccessors(1);
    // A single successor takes "moves" instead of "move".
    EXPECT_EQ(slipSentence(one.explanation, TaskNames(one.plan)), "If it slips, A moves with it.");
    Explained const none = withSuccessors(0);
    // X is still linked to T here. A successor that is not driven does not make a sentence.
    EXPECT_FALSE(slipSentence(none.explanation, TaskNames(none.plan)));
}

TEST(DateReasons, DeadlineSentenceWarnsWhenTheTaskFinishesLate)
{
    // T finishes on Tuesday, Mar 5, and the deadline is Friday, Mar 1. Only Monday and Tuesday
    // count, since the weekend has no working days, and so it is 2 days late.
    Explained const late = explain([](PlanRows& p) { p["T"].deadline = "2024-03-01T17:00:00"; });
    WhyTheseDates const lateWhy = whyTheseDates(late.explanation, TaskNames(late.plan));
    EXPECT_EQ(lateWhy.deadline->english(), "It finishes 2 working days after its deadline, Mar 1, 2024.");
    EXPECT_TRUE(lateWhy.finishesLate);

    // The deadline is on the day T finishes, which still counts as on time.
    Explained const onTime = explain([](PlanRows& p) { p["T"].deadline = "2024-03-05T17:00:00"; });
    WhyTheseDates const onTimeWhy = whyTheseDates(onTime.explanation, TaskNames(onTime.plan));
    EXPECT_EQ(onTimeWhy.deadline->english(), "It finishes by its deadline, Mar 5, 2024.");
    EXPECT_FALSE(onTimeWhy.finishesLate);

    // Without a deadline there is no sentence at all, not one that says the task is on time.
    Explained const without = explain([](PlanRows&) {});
    EXPECT_FALSE(deadlineSentence(without.explanation));
}

TEST(DateReasons, WordsForCountsAndLists)
{
    // Only 1 takes the singular, so 0 reads "0 working days".
    EXPECT_EQ(workingDaysText(1), "1 working day");
    EXPECT_EQ(workingDaysText(0), "0 working days");
    // An empty list gives an empty text, with no stray "and". From three names on, commas part all
    // but the last two.
    EXPECT_EQ(joinWithAnd({}), "");
    EXPECT_EQ(joinWithAnd({"a"}), "a");
    EXPECT_EQ(joinWithAnd({"a", "b"}), "a and b");
    EXPECT_EQ(joinWithAnd({"a", "b", "c"}), "a, b and c");
}

}  // namespace
}  // namespace vx
