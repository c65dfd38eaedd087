/*
 * Builds small plans in memory and checks the chart model made from them: outline parents, kept
 * and dropped links, status, slack, baselines, resources and custom values. buildChartModel turns
 * a plan into rows found by index or uid; barRowOptions then applies the view switches and
 * buildBarRows makes the bars. The last test needs no plan: it checks the arithmetic for exclusive
 * ends, time scales and row windows.
 */
#include "view/chart_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

// The parsed day is dereferenced unchecked, so pass only texts that name a real day.
Day D(char const* ymd)
{
    return *parseLocalDate(ymd);
}

// Sets no dates, hours or slack, so a test sees the model's answer for missing values unless it
// fills them in.
ProjectTask task(char const* uid, int level = 1)
{
    ProjectTask t;
    t.uid = uid;
    t.id = uid;
    t.name = std::string("Task ") + uid;
    t.outlineLevel = level;
    return t;
}

// Takes the tasks as they are, without renumbering, so a task's row in the model is its index in
// the vector.
Project planOf(std::vector<ProjectTask> const& tasks)
{
    Project p;
    p.name = "Plan";
    std::vector<TaskRef> refs;
    for (auto const& t : tasks) refs.push_back(makeTask(t));
    p.tasks = TaskList(std::move(refs));
    return p;
}

TEST(ChartModel, ParentsFollowTheOutline)
{
    // A parent is the nearest earlier row of a lower level: d at level 2 goes back past c and b to
    // a, and e at level 1 has none.
    ChartModelRef m = buildChartModel(planOf({task("a", 1), task("b", 2), task("c", 3), task("d", 2), task("e", 1)}));
    std::vector<std::string> parents;
    for (auto const& t : m->tasks) parents.push_back(t.parentId.str());
    EXPECT_EQ(parents, (std::vector<std::string> {"", "a", "b", "a", ""}));
    EXPECT_EQ(m->tasks[3].parentRow, 0);
    EXPECT_EQ(m->rowOf("d"), 3);
    EXPECT_EQ(m->rowOf("zz"), -1);
}

TEST(ChartModel, LinksToMissingTasksAreDroppedWithAWarning)
{
    ProjectTask a = task("12"), b = task("15");
    // One link resolves and one points at 99, which no task has; the count and list of task 15
    // must then hold the kept link alone.
    b.predecessorLinks = {{"12", LinkType::SS, -1.5, std::nullopt}, {"99", LinkType::FS, 0, std::nullopt}};
    Project p = planOf({a, b});
    p.warnings = {"Imported with care."};
    ChartModelRef m = buildChartModel(p);
    ASSERT_EQ(m->dependencies.size(), 1u);
    EXPECT_EQ(m->dependencies[0].id(), "12->15:SS");
    EXPECT_EQ(m->dependencies[0].lag, -1.5);
    EXPECT_EQ(m->tasks[1].dependencyCount, 1u);
    EXPECT_EQ(m->predecessorsBegin(m->tasks[1])->predecessorId, "12");
    EXPECT_EQ(m->warnings,
        (std::vector<std::string> {
            "Imported with care.", "1 dependency pointed at a task the file does not contain and was not drawn."}));
    // Now 98 and 99 are both missing, which brings out the plural wording. This plan has no
    // warnings of its own, so the message stands alone.
    b.predecessorLinks = b.predecessorLinks.pushed({"98", LinkType::FF, 0, std::nullopt});
    EXPECT_EQ(buildChartModel(planOf({a, b}))->warnings,
        std::vector<std::string> {"2 dependencies pointed at a task the file does not contain and were not drawn."});
}

TEST(ChartModel, StatusProgressAndSlack)
{
    struct Case {
        double percent;
        int progress;
        TaskStatus status;
    };
    // Progress is rounded and held to 0 to 100, but status follows the percent before rounding:
    // 99.5 shows 100 and is still in progress, and 0.4 shows 0 yet has begun.
    for (Case c : {Case {100.4, 100, TaskStatus::DONE}, {0.4, 0, TaskStatus::IN_PROGRESS}, {0, 0, TaskStatus::TODO},
             {99.5, 100, TaskStatus::IN_PROGRESS}, {-3, 0, TaskStatus::TODO}, {250, 100, TaskStatus::DONE}}) {
        ProjectTask t = task("t");
        t.percentComplete = c.percent;
        ChartModelRef m = buildChartModel(planOf({t}));
        EXPECT_EQ(m->tasks[0].progress, c.progress) << c.percent;
        EXPECT_EQ(m->tasks[0].status, c.status) << c.percent;
    }
    ProjectTask s1 = task("s1"), s2 = task("s2"), s3 = task("s3");
    // Slack is divided by the plan's minutes per day and rounded to one decimal: 720 / 480 is 1.5,
    // and 100 / 480 is 0.208, so 0.2. A task without slack answers nothing, which differs from
    // zero.
    s1.totalSlackMinutes = 720;
    s2.totalSlackMinutes = 100;
    ChartModelRef m = buildChartModel(planOf({s1, s2, s3}));
    EXPECT_EQ(m->slackDays("s1"), 1.5);
    EXPECT_EQ(m->slackDays("s2"), 0.2);
    EXPECT_EQ(m->slackDays("s3"), std::nullopt);
    Project p = planOf({s1});
    // The same 720 minutes make two days when a day has 360.
    p.minutesPerDay = 360;
    EXPECT_EQ(buildChartModel(p)->slackDays("s1"), 2);
}

TEST(ChartModel, DatesBaselinesAndBars)
{
    ProjectTask ms = task("ms"), open = task("open"), done = task("done"), crit = task("crit");
    ms.isMilestone = true;
    ms.start = "2024-03-05T08:00:00";
    ms.baselineStart = "2024-03-01T08:00:00";  // a milestone's missing side takes the other
    open.start = "2024-03-05";
    done.start = "2024-03-04";
    done.finish = "2024-03-06T17:00:00";
    done.percentComplete = 100;
    done.totalSlackMinutes = 960;
    done.baselineStart = "2024-03-01";
    done.baselineFinish = "2024-02-30";  // not a day: no baseline
    crit.start = "2024-03-04";
    crit.finish = "2024-03-08";
    crit.isCritical = true;
    crit.totalSlackMinutes = 0;
    crit.baselineStart = "2024-03-04";
    crit.baselineFinish = "2024-03-07";
    ChartModelRef m = buildChartModel(planOf({ms, open, done, crit}));
    // The milestone has only a start, so its due date is filled from it; the ordinary task "open"
    // in the next row gets no such help.
    EXPECT_EQ(m->tasks[0].dueDate, D("2024-03-05"));
    EXPECT_FALSE(m->tasks[1].dueDate);
    EXPECT_EQ(m->baselineSpan("ms"), (DaySpan {D("2024-03-01"), D("2024-03-01")}));
    EXPECT_EQ(m->baselineSpan("done"), std::nullopt);
    EXPECT_EQ(m->baselineSpan("crit"), (DaySpan {D("2024-03-04"), D("2024-03-07")}));
    EXPECT_EQ(m->criticalIds(), std::vector<Text> {"crit"});

    // The three switches are, in order, show the critical path, hide completed tasks and show
    // baselines.
    std::vector<BarRow> bars = buildBarRows(barRowOptions(*m, {true, false, true}));
    ASSERT_EQ(bars.size(), 3u);  // "open" has no finish, so no bar
    EXPECT_EQ(bars[0].end, bars[0].start);
    EXPECT_STREQ(bars[0].color, "#64748b");  // to do
    EXPECT_STREQ(bars[1].color, "#15803d");  // done
    // 960 minutes of slack at 480 a day. The critical task below has a slack of 0 but reports no
    // float, as its colour already tells.
    EXPECT_EQ(bars[1].floatDays, 2);
    EXPECT_STREQ(bars[2].color, "#ef4444");  // critical
    EXPECT_TRUE(bars[2].isCritical);
    EXPECT_EQ(bars[2].floatDays, std::nullopt);
    EXPECT_EQ(bars[2].baseline, (DaySpan {D("2024-03-04"), D("2024-03-07")}));

    // The reverse of the switches above: each one must take its own data out of the bars, not only
    // change their colour.
    std::vector<BarRow> plain = buildBarRows(barRowOptions(*m, {false, true, false}));
    ASSERT_EQ(plain.size(), 2u);  // done hidden
    EXPECT_STREQ(plain[1].color, "#64748b");  // critical path hidden: the status colour
    EXPECT_FALSE(plain[1].isCritical);
    EXPECT_EQ(plain[1].floatDays, std::nullopt);
    EXPECT_EQ(plain[1].baseline, std::nullopt);
}

// The bar colours users see, by the task's progress: to do, under way, done.
TEST(ChartModel, BarsTakeTheColourOfTheirProgress)
{
    struct Case {
        double percent;
        char const* color;
    };
    // 99.5 must keep the under way colour although its progress rounds to 100, because the colour
    // follows the status.
    for (Case c : {Case {0, "#64748b"}, {1, "#2563eb"}, {99.5, "#2563eb"}, {100, "#15803d"}}) {
        ProjectTask t = task("t");
        t.start = "2024-03-04";
        t.finish = "2024-03-05";
        t.percentComplete = c.percent;
        ChartModelRef m = buildChartModel(planOf({t}));
        std::vector<BarRow> bars = buildBarRows(barRowOptions(*m, {true, false, false}));
        ASSERT_EQ(bars.size(), 1u) << c.percent;
        EXPECT_STREQ(bars[0].color, c.color) << c.percent << "%";
    }
}

TEST(ChartModel, ResourcesOfTasks)
{
    Project p = planOf({task("t1"), task("t2")});
    ProjectResource ana, bo;
    ana.uid = "1";
    ana.name = "Ana";
    bo.uid = "2";
    bo.name = "Bo";
    p.resources = {ana, bo};
    // Resource 2 is assigned to t1 twice and must be listed once, in the order first met. Task t9
    // and resource 7 do not exist, so their assignments yield nothing.
    p.assignments = {{"t1", "2", 50}, {"t1", "1", std::nullopt}, {"t1", "2", 25}, {"t9", "1", 100}, {"t2", "7", 100}};
    ChartModelRef m = buildChartModel(p);
    EXPECT_EQ(m->resourceUidsOf("t1").toVector(), (std::vector<Text> {"2", "1"}));
    EXPECT_TRUE(m->resourceUidsOf("t2").empty());
    EXPECT_TRUE(m->resourceUidsOf("t9").empty());
    EXPECT_EQ(m->resourceName("2"), Text("Bo"));
    EXPECT_EQ(m->resourceName("7"), std::nullopt);
}

TEST(ChartModel, CustomValuesAndFields)
{
    ProjectTask t = task("t");
    // The same field is given twice; the later value wins.
    t.extendedValues = {{"188743731", "first"}, {"188743731", "second"}};
    t.notes = "Call the mover";
    Project p = planOf({t});
    ExtendedAttribute field;
    field.fieldId = "188743731";
    field.name = "Owner";
    p.extendedAttributes = {field};
    ChartModelRef m = buildChartModel(p);
    EXPECT_EQ(m->tasks[0].customValue("188743731"), Text("second"));
    EXPECT_EQ(m->tasks[0].customValue("1"), std::nullopt);
    EXPECT_EQ(m->tasks[0].notes, "Call the mover");
    EXPECT_TRUE(m->customFields.sameAs(p.extendedAttributes));
}

TEST(ChartModel, AutoZoomScale)
{
    struct Case {
        int days;  // span of the dated tasks; 0: none dated
        char const* scale;
    };
    // Each pair sits on both sides of a limit: 45, 240 and 1095 days are the last of Day, Week and
    // Month. With no dated task the answer is Week.
    for (Case c : {Case {1, "Day"}, {45, "Day"}, {46, "Week"}, {240, "Week"}, {241, "Month"}, {1095, "Month"},
             {1096, "Year"}, {0, "Week"}}) {
        ProjectTask a = task("a"), b = task("b"), undated = task("u");
        if (c.days > 0) {
            a.start = "2024-01-01";
            a.finish = "2024-01-02";
            b.start = "2024-01-01";
            // Both ends count, hence the minus one: 45 days from 1 January end on 14 February.
            b.finish = dayKey(D("2024-01-01") + c.days - 1);
        }
        undated.start = "1990-01-01";  // no finish: left out
        EXPECT_STREQ(autoZoomScale(buildChartModel(planOf({a, b, undated}))->tasks), c.scale) << c.days;
    }
}

TEST(ChartModel, KitEndsAndGeometry)
{
    // An exclusive end is the day after the finish, except for a milestone, whose end stays on its
    // own day. The flag must be the same both ways for the day to come back unchanged.
    EXPECT_EQ(toKitEndDate(D("2024-03-05"), false), D("2024-03-06"));
    EXPECT_EQ(toKitEndDate(D("2024-03-05"), true), D("2024-03-05"));
    EXPECT_EQ(fromKitEndDate(D("2024-03-06"), false), D("2024-03-05"));
    EXPECT_EQ(addLocalDays(D("2024-02-28"), 2), D("2024-03-01"));

    // A missing start, an empty unit or a zero width gives no scale, so nothing is computed from a
    // half-read one.
    EXPECT_FALSE(readKitScale(std::nullopt, "day", 30));
    EXPECT_FALSE(readKitScale(0, "", 30));
    EXPECT_FALSE(readKitScale(0, "day", 0));
    // A day cell 48 wide gives 48 / 24 = 2 per hour, so three hours after the start lie at x = 6.
    auto scale = readKitScale(1000, "day", 48);
    ASSERT_TRUE(scale);
    EXPECT_EQ(pixelsPerHour(*scale), 2);
    EXPECT_EQ(pixelsPerHour({0, "hour", 30}), 30);
    EXPECT_EQ(dateToX(1000 + 3 * 3600000.0, 1000, 2), 6);
    EXPECT_EQ(dateToX(0, 0, 0), std::nullopt);

    RowWindow w {30, 2, 5};
    EXPECT_EQ(firstWindowRow(95, w), 1);  // floor(95 / 30) - 2
    EXPECT_EQ(firstWindowRow(10, w), 0);
    // The window starts at row 1, so the offset is 95 - 1 * 30, plus the 5 that the window adds. A
    // row height of 0 answers 0 and avoids the division.
    EXPECT_EQ(rowOffsetInWindow(95, w), 95 - 30 + 5);
    EXPECT_EQ(rowOffsetInWindow(95, {0, 2, 5}), 0);
    EXPECT_EQ(fitRowWindow(95, 10, 0), (RowWindow {0, 1, 0}));
    RowWindow same = fitRowWindow(95, 40, 30, 1);  // offset 35: off by 5, less than half a row
    EXPECT_EQ(same, (RowWindow {30, 1, 5}));
    // With one row of overscan the offset would be 35, so 100 is 65 off: two whole rows go to the
    // overscan, making 3, and the remaining 5 to the added offset.
    RowWindow moved = fitRowWindow(95, 100, 30, 1);
    EXPECT_EQ(moved.overscan, 3);
    EXPECT_EQ(rowOffsetInWindow(95, moved), 100);
    // For a row height of 30 the limit falls between 98 and 99; NaN is refused too.
    EXPECT_TRUE(isPlausibleRowOffset(98, 30));
    EXPECT_FALSE(isPlausibleRowOffset(99, 30));
    EXPECT_FALSE(isPlausibleRowOffset(std::nan(""), 30));
}

}  // namespace
}  // namespace vx
