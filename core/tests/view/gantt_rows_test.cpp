// What the chart draws of a model: rows in outline order with shown parents,
// open states, colours by float, durations, predecessor texts and exclusive
// ends; links between shown rows; the look's colours, zoom and scales.

#include "support/view_test_support.h"
#include "view/gantt_look.h"
#include "view/gantt_rows.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::datedTask;
using test::day;

std::vector<std::string> idsOf(std::vector<GanttTaskRow> const& rows)
{
    std::vector<std::string> out;
    for (auto const& r : rows) out.push_back(r.id.str());
    return out;
}

// A missing uid is recorded as a failure and the first row returned, so the reference stays valid;
// rows must not be empty. The reference points into the vector, so copy the row when the vector is
// a temporary.
GanttTaskRow const& rowOf(std::vector<GanttTaskRow> const& rows, char const* uid)
{
    for (auto const& r : rows)
        if (r.id == uid) return r;
    ADD_FAILURE() << "no row " << uid;
    return rows.front();
}

// Build (1) > Frame (2) > Walls (3), Roof (4, done); Open day (5, milestone);
// Notes (6, no dates).
ProjectRef buildPlan()
{
    // Hours come from the working days between the dates: Walls, Monday to Friday, gets 5 * 8 =
    // 40. Tests rely on these dates and on the row order, where Walls is row 2.
    auto build = datedTask("1", "Build", 1, "2024-03-04", "2024-03-15");
    auto frame = datedTask("2", "Frame", 2, "2024-03-04", "2024-03-15");
    auto walls = datedTask("3", "Walls", 3, "2024-03-04", "2024-03-08");
    walls.totalSlackMinutes = 480 * 5;
    auto roof = datedTask("4", "Roof", 3, "2024-03-11", "2024-03-15");
    roof.percentComplete = 100;
    roof.isCritical = true;
    // The lag is given twice, as 0.5 days and as 240 minutes, which agree at 480 minutes a day.
    roof.predecessorLinks = List<PredecessorLink>({PredecessorLink {Text("3"), LinkType::FS, 0.5, 240}});
    auto open = datedTask("5", "Open day", 1, "2024-03-18", "2024-03-18");
    open.isMilestone = true;
    // datedTask counted 8 hours for this single Monday; a milestone must have none to show a
    // duration of 0.
    open.estimatedHours = 0;
    // The second link goes to Notes, which has no bar: the predecessor text still names it, while
    // the drawn links leave it out.
    open.predecessorLinks = List<PredecessorLink>(
        {PredecessorLink {Text("4"), LinkType::FS, 0, 0}, PredecessorLink {Text("6"), LinkType::SS, 0, 0}});
    auto notes = datedTask("6", "Notes", 1, nullptr, nullptr);
    return test::viewPlan({build, frame, walls, roof, open, notes});
}

// The flags here should match those given to visibleBarRows, since bars and rows each apply them.
// Calendar and open overrides are left for the test to set.
GanttRowOptions options(ViewFlags flags = {})
{
    GanttRowOptions o;
    o.flags = flags;
    return o;
}

TEST(GanttRows, OneRowPerDatedTaskWithItsShownParentDepthAndOpenState)
{
    ChartModelRef const m = buildChartModel(*buildPlan());
    // The path of the whole chart: plan to model, model to visible bars, bars to rows. The row
    // step takes the model as well, to look up what a bar does not carry.
    std::vector<GanttTaskRow> const rows = toGanttTasks(visibleBarRows(*m, {}), *m, options());
    EXPECT_EQ(idsOf(rows), (std::vector<std::string> {"1", "2", "3", "4", "5"}));  // Notes has no dates
    EXPECT_EQ(rowOf(rows, "3").parent, "2");
    EXPECT_EQ(rowOf(rows, "3").depth, 2);
    EXPECT_EQ(rowOf(rows, "1").open, true);  // depth 0 and 1 start expanded
    EXPECT_EQ(rowOf(rows, "2").open, true);
    EXPECT_EQ(rowOf(rows, "3").open, std::nullopt);  // no shown children
    EXPECT_EQ(rowOf(rows, "1").type, GanttRowType::summary);
    EXPECT_EQ(rowOf(rows, "1").color, std::string(kSummaryColor));

    // Options hold a pointer to the overrides, so this map must outlive the calls that use them.
    // An override by uid beats the default by depth, and forceOpen below beats both.
    OpenOverrides const closed {{"2", false}};
    GanttRowOptions o = options();
    o.openOverrides = &closed;
    EXPECT_EQ(rowOf(toGanttTasks(visibleBarRows(*m, {}), *m, o), "2").open, false);
    o.forceOpen = true;
    EXPECT_EQ(rowOf(toGanttTasks(visibleBarRows(*m, {}), *m, o), "2").open, true);
}

TEST(GanttRows, AChildOfAHiddenParentIsAtTheTopAndASummaryWithoutShownChildrenIsATask)
{
    // Hiding completed tasks hides Roof; with Frame's children filtered out
    // Frame is still a summary task but draws as a task.
    ChartModelRef const m = buildChartModel(*buildPlan());
    ViewFlags hide;
    hide.hideCompleted = true;
    std::vector<BarRow> bars = visibleBarRows(*m, hide);
    // Roof is already gone through the switch, so taking out Walls leaves Frame without a shown
    // child.
    bars.erase(std::remove_if(bars.begin(), bars.end(), [](BarRow const& b) { return b.id == "3"; }), bars.end());
    std::vector<GanttTaskRow> const rows = toGanttTasks(bars, *m, options(hide));
    GanttTaskRow const& frame = rowOf(rows, "2");
    // The flag tells what the task is in the plan and the type how it is drawn, so the two may
    // differ. With nothing to unfold there is no open state either.
    EXPECT_TRUE(frame.isSummary);
    EXPECT_EQ(frame.type, GanttRowType::task);
    EXPECT_EQ(frame.open, std::nullopt);

    std::vector<BarRow> orphan = visibleBarRows(*m, {});
    orphan.erase(orphan.begin() + 1);  // Frame not shown
    // Walls does not move up to Build, though Build is shown: only the direct parent counts.
    EXPECT_EQ(rowOf(toGanttTasks(orphan, *m, options()), "3").parent, "");
}

TEST(GanttRows, ARowGivenBeforeItsParentComesAfterIt)
{
    ChartModelRef const m = buildChartModel(*buildPlan());
    std::vector<BarRow> bars = visibleBarRows(*m, {});
    std::reverse(bars.begin(), bars.end());  // 5, 4, 3, 2, 1
    // A parent is placed before its first child, so 4 pulls in 1 and 2 ahead of itself. Siblings
    // keep the given order, which leaves 4 before 3.
    EXPECT_EQ(idsOf(toGanttTasks(bars, *m, options())), (std::vector<std::string> {"5", "1", "2", "4", "3"}));
}

TEST(GanttRows, DurationsEndsPredecessorsAndMilestones)
{
    ChartModelRef const m = buildChartModel(*buildPlan());
    std::vector<GanttTaskRow> const rows = toGanttTasks(visibleBarRows(*m, {}), *m, options());
    GanttTaskRow const& walls = rowOf(rows, "3");
    // The end is exclusive for drawing, while finishDay keeps the day that users read.
    EXPECT_EQ(walls.end, day("2024-03-09"));  // the day after the finish
    EXPECT_EQ(walls.finishDay, day("2024-03-08"));
    EXPECT_EQ(walls.durDays, 5);
    EXPECT_EQ(walls.dur, "5 d");
    // The text is the predecessor's id, the link type and the lag. A plain FS link without lag
    // shortens to the id alone, as the "4" of the milestone below shows.
    EXPECT_EQ(rowOf(rows, "4").preds, "3FS+0.5d");

    GanttTaskRow const& open = rowOf(rows, "5");
    EXPECT_EQ(open.type, GanttRowType::milestone);
    EXPECT_EQ(open.durDays, 0);
    EXPECT_EQ(open.dur, "0 d");
    // A milestone gets no extra day at its end, so it has no width.
    EXPECT_EQ(open.end, open.start);
    EXPECT_EQ(open.preds, "4, 6SS");

    struct Case {
        double hours;
        std::optional<double> days;
        char const* text;
    };
    // Days are hours * 60 / minutes per day, rounded to one decimal: 20 hours give 1200 / 480 =
    // 2.5, and 7 hours give 0.875, so 0.9.
    for (Case const& c : {Case {20, 2.5, "2.5 d"}, Case {24, 3, "3 d"}, Case {7, 0.9, "0.9 d"}}) {
        ChartTask t;
        t.estimatedHours = c.hours;
        EXPECT_EQ(durationDays(t, 480), c.days);
        EXPECT_EQ(durationText(durationDays(t, 0)), c.text);  // 0 minutes a day read as 480
    }
    // Unknown hours give an empty text, not "0 d", which is kept for a true zero.
    EXPECT_EQ(durationText(durationDays(ChartTask {}, 480)), "");
}

TEST(GanttRows, ColoursByCriticalityAndFloat)
{
    ChartModelRef const m = buildChartModel(*buildPlan());
    std::vector<GanttTaskRow> const shown = toGanttTasks(visibleBarRows(*m, {}), *m, options());
    EXPECT_EQ(rowOf(shown, "4").color, std::string(criticalBarColor));
    EXPECT_TRUE(rowOf(shown, "4").critical);
    // 2400 minutes at 480 a day are 5 days, which falls in the band above 3 and up to 7.
    EXPECT_EQ(rowOf(shown, "3").floatDays, 5);
    EXPECT_EQ(rowOf(shown, "3").color, std::string("#3b82f6"));

    ViewFlags noPath;
    noPath.criticalPath = false;
    // Copied by value, because the vector of rows is gone at the end of this statement.
    GanttTaskRow const roof = rowOf(toGanttTasks(visibleBarRows(*m, noPath), *m, options(noPath)), "4");
    EXPECT_FALSE(roof.critical);
    EXPECT_EQ(roof.floatDays, std::nullopt);  // the critical set has no float
    EXPECT_EQ(roof.color, std::string(kNoFloatColor));

    struct Case {
        std::optional<double> floatDays;
        char const* color;
    };
    // The upper limit of a band belongs to it: 3 is still amber and 3.1 blue, 7 blue and 7.5
    // green. Unknown, negative and zero float share the grey.
    Case const cases[] = {{std::nullopt, "#64748b"}, {-2, "#64748b"}, {0, "#64748b"}, {0.5, "#f59e0b"}, {3, "#f59e0b"},
        {3.1, "#3b82f6"}, {7, "#3b82f6"}, {7.5, "#22c55e"}, {300, "#22c55e"}};
    for (Case const& c : cases) EXPECT_EQ(std::string(floatColor(c.floatDays)), c.color);
}

TEST(GanttRows, BaselineDriftInWorkingDays)
{
    ProjectRef plan = buildPlan();
    // auto makes a copy, and set below answers a new list, so the plan that was built stays as it
    // was.
    auto walls = plan->tasks[2];
    walls.baselineStart = "2024-02-28T08:00:00";  // a Wednesday: Wed, Thu, Fri before Monday
    walls.baselineFinish = "2024-03-11T17:00:00";  // a Monday: 1 working day after Friday
    Project p = *plan;
    p.tasks = p.tasks.set(2, makeTask(walls));
    ChartModelRef const m = buildChartModel(p);
    ViewFlags withBaseline;
    withBaseline.baseline = true;
    // The options keep a bare pointer to the calendar, so this reference must live as long as they
    // are used.
    CalendarRef const week = defaultEngineCalendar(480);
    GanttRowOptions o = options(withBaseline);
    o.calendar = week.get();
    GanttTaskRow const row = rowOf(toGanttTasks(visibleBarRows(*m, withBaseline), *m, o), "3");
    // Positive means later than the baseline. The start moved from Wednesday to Monday, 3 working
    // days with the weekend left out; the finish came one working day early, hence -1.
    EXPECT_EQ(row.drift, 3);
    EXPECT_EQ(row.finishVariance, -1);
    // With the baseline switch off and no calendar there is no drift at all, rather than a drift
    // of 0.
    EXPECT_EQ(rowOf(toGanttTasks(visibleBarRows(*m, {}), *m, options()), "3").drift, std::nullopt);
}

TEST(GanttLinks, BetweenShownRowsOnly)
{
    ProjectRef plan = buildPlan();
    Project p = *plan;
    auto walls = p.tasks[2];
    // Replaces the links of Walls by one from a later row, to show that a link may run upwards in
    // the chart.
    walls.predecessorLinks = List<PredecessorLink>({PredecessorLink {Text("5"), LinkType::SF, 0, 0}});
    p.tasks = p.tasks.set(2, makeTask(walls));
    ChartModelRef const m = buildChartModel(p);
    std::vector<GanttLink> const links = toGanttLinks(visibleBarRows(*m, {}), *m);
    std::vector<std::string> ids;
    for (GanttLink const& l : links) ids.push_back(l.id);
    // Notes (6) has no bar, so its link to the milestone is left out.
    EXPECT_EQ(ids, (std::vector<std::string> {"5->3:SF", "3->4:FS", "4->5:FS"}));
    // Ends are indexes into the bars passed in, not uids: 5 is the fifth bar and 3 the third. They
    // hold only for that same vector.
    EXPECT_EQ(links[0].sourceBar, 4u);
    EXPECT_EQ(links[0].targetBar, 2u);
}

TEST(GanttLook, ZoomStepsAndScales)
{
    struct Case {
        double width;
        ZoomDirection direction;
        double next;
    };
    // Widths stay within 20 and 300. At a limit a step changes nothing, and near one it is cut
    // short: 295 goes to 300, where 70 gains a full 15.
    Case const cases[] = {{20, ZoomDirection::out, 20}, {300, ZoomDirection::in, 300}, {295, ZoomDirection::in, 300},
        {70, ZoomDirection::in, 85}, {25, ZoomDirection::out, 20}};
    for (Case const& c : cases) EXPECT_EQ(stepZoom(c.width, c.direction), c.next);

    EXPECT_EQ(pixelsPerDay(TimelineScale::week, 70), 10);  // a Week column holds seven day cells
    EXPECT_EQ(pixelsPerDay(TimelineScale::day, 40), 40);
    EXPECT_EQ(timelineScaleConfig(TimelineScale::month).columnWidth, 130);
    EXPECT_TRUE(scaleShowsDays(TimelineScale::day));
    EXPECT_FALSE(scaleShowsDays(TimelineScale::week));

    // Weeks start on Sundays; months on their first day.
    std::vector<ScaleCell> const weeks = scaleCells(ScaleUnit::week, day("2024-03-06"), day("2024-03-20"));
    // Cells are whole units that cover the range, so the first may begin before it: the weeks of
    // 3, 10 and 17 March for 6 to 20 March.
    ASSERT_EQ(weeks.size(), 3u);
    EXPECT_EQ(dayKey(weeks[0].start), "2024-03-03");
    EXPECT_EQ(weeks[0].end - weeks[0].start, 7);
    std::vector<ScaleCell> const months = scaleCells(ScaleUnit::month, day("2024-02-10"), day("2024-03-02"));
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(dayKey(months[0].start), "2024-02-01");
    // February 2024 has 29 days; the end of a cell is the first day of the next.
    EXPECT_EQ(months[0].end - months[0].start, 29);
    // The range excludes its end, so equal days hold no cell.
    EXPECT_TRUE(scaleCells(ScaleUnit::day, day("2024-03-02"), day("2024-03-02")).empty());
}

TEST(GanttLook, TheTimelineSpansTheTasksAndAWeekStartsOnASunday)
{
    ChartModelRef const m = buildChartModel(*buildPlan());  // Monday 4 March to Monday 18 March
    // The last argument is the day to centre on when no task has dates; with dated tasks it may be
    // 0, as here.
    DayRange const week = timelineSpan(*m, TimelineScale::week, 0);
    EXPECT_EQ(dayKey(week.start), "2024-03-03");
    EXPECT_EQ(weekdayOf(week.start), 0);
    EXPECT_GT(week.end, day("2024-03-18"));
    DayRange const month = timelineSpan(*m, TimelineScale::month, 0);
    EXPECT_EQ(dayKey(month.start), "2024-03-01");
    // An empty plan still needs a timeline, so it is laid around the given day with room on both
    // sides.
    DayRange const empty = timelineSpan(*buildChartModel(*test::viewPlan({})), TimelineScale::day, day("2025-01-10"));
    EXPECT_LT(empty.start, day("2025-01-10"));
    EXPECT_GT(empty.end, day("2025-01-10"));
}

TEST(GanttLook, DefaultScaleOpensAYearAsMonth)
{
    auto span = [](char const* finish) {
        // The single task makes the plan's span, with both its first and last day counted.
        return defaultTimelineScale(*buildChartModel(*test::viewPlan({datedTask("1", "A", 1, "2024-01-01", finish)})));
    };
    EXPECT_EQ(span("2024-02-14"), TimelineScale::day);  // 45 days
    EXPECT_EQ(span("2024-02-15"), TimelineScale::week);  // 46 days
    EXPECT_EQ(span("2027-01-01"), TimelineScale::month);  // 1,097 days: a Year scale
    EXPECT_EQ(defaultTimelineScale(*buildChartModel(*test::viewPlan({}))), TimelineScale::week);
}

TEST(GanttLook, ConstraintLabelsAndSortKeys)
{
    // The time of day is dropped from the label. A kind that needs a date but has none shows its
    // name alone, and ALAP ignores a date it was given.
    EXPECT_EQ(constraintText(Constraint::MSO, DateText("2025-03-03T08:00:00")).english(), "Must start on: Mar 3, 2025");
    EXPECT_EQ(constraintText(Constraint::FNLT, DateText()).english(), "Finish no later than");
    EXPECT_EQ(constraintText(Constraint::ALAP, DateText("2025-03-03")).english(), "As late as possible");
    EXPECT_TRUE(constraintText(Constraint::ASAP, DateText("2025-03-03")).empty());
    // The leading digit groups rows by kind and the date orders them within it, as year-first
    // dates sort correctly as text. ASAP has no key, just as it has no label.
    EXPECT_EQ(constraintSortKey(Constraint::SNET, DateText("2025-03-03T08:00:00")), "4:2025-03-03");
    EXPECT_EQ(constraintSortKey(Constraint::ALAP, DateText()), "1:");
    EXPECT_EQ(constraintSortKey(Constraint::ASAP, DateText("2025-03-03")), std::nullopt);

    ChartTask task;
    task.startDate = day("2025-03-03");
    task.dueDate = day("2025-03-07");
    // Finish kinds take the due date and start kinds the start date; ALAP needs no date and gets
    // none.
    EXPECT_EQ(constraintDateFor(task, Constraint::FNET), "2025-03-07");
    EXPECT_EQ(constraintDateFor(task, Constraint::SNLT), "2025-03-03");
    EXPECT_EQ(constraintDateFor(task, Constraint::ALAP), std::nullopt);
}

TEST(GanttLook, LegendByFloatDataAndSwitches)
{
    // Labels are compared in order, since that is how the legend lists them. The last argument
    // asks for the "No float" entry while the critical path is shown.
    auto labels = [](bool hasFloat, ViewFlags flags, bool offPath) {
        std::vector<std::string> out;
        for (LegendEntry const& e : legendEntries(hasFloat, flags, offPath)) out.push_back(e.label);
        return out;
    };
    ViewFlags shown;
    ViewFlags hidden;
    hidden.criticalPath = false;
    ViewFlags withPath;
    withPath.taskPath = true;
    // Without float data a single note replaces the bands, so the legend explains no colour that
    // cannot occur.
    EXPECT_EQ(labels(false, shown, false), (std::vector<std::string> {"Critical path", "Float not in this file"}));
    EXPECT_EQ(labels(false, hidden, false), (std::vector<std::string> {"Float not in this file"}));
    EXPECT_EQ(labels(true, shown, false),
        (std::vector<std::string> {"Critical path", "1 to 3 days float", "4 to 7 days float", "8 days or more"}));
    EXPECT_EQ(labels(true, shown, true),
        (std::vector<std::string> {
            "Critical path", "No float", "1 to 3 days float", "4 to 7 days float", "8 days or more"}));
    // With the path hidden, critical tasks take the colour of no float, so that entry appears even
    // though the last argument is false.
    EXPECT_EQ(labels(true, hidden, false),
        (std::vector<std::string> {"No float", "1 to 3 days float", "4 to 7 days float", "8 days or more"}));
    // The four task path entries depend on their own switch and follow the rest, even without
    // float data.
    EXPECT_EQ(labels(false, withPath, false),
        (std::vector<std::string> {"Critical path", "Float not in this file", "Driving predecessor", "Predecessor",
            "Driven successor", "Successor"}));
    EXPECT_EQ(nonWorkingLegendEntry(true), (LegendEntry {"#eaeff5", "Non-working day"}));
    EXPECT_EQ(nonWorkingLegendEntry(false).label, "Weekend (no calendar in this file)");
}

TEST(GanttLook, RowMenuOffersClearingAConstraintOnlyWithOne)
{
    EXPECT_EQ(rowMenuEntries(true).size(), 4u);
    EXPECT_EQ(rowMenuEntries(false).size(), 3u);
    // The extra entry is the last one, so the other three keep their places with or without a
    // constraint.
    EXPECT_STREQ(rowMenuEntries(true).back().label, "Clear the constraint");
}

}  // namespace
}  // namespace vx
