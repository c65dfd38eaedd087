// The edits the chart and the table build: bar drags and resizes with
// exclusive ends and working-day snapping (days whole, whatever daylight
// saving does to the local clock), links, row moves and inserts, the
// selection's indent, outdent and delete, and the readings of typed numbers.

#include "edit/edit_json.h"
#include "edit/view_edits.h"
#include "support/edit_test_support.h"
#include "support/view_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::day;

// Turns what the chart and the table report into edit operations, and checks them as JSON so that
// one string covers an edit's kind and all its fields. The two jsonOf overloads do this for a list
// of edits and for an optional one, where "none" stands for no edit. Most of the cases are about
// dates, and there two conventions meet: a shown row's finish is its last day, while the end of a
// bar is the day after it. A gesture that is unfinished, unknown or without effect must give no
// edit.
std::vector<std::string> jsonOf(std::vector<EditOperation> const& edits)
{
    std::vector<std::string> out;
    for (EditOperation const& e : edits) out.push_back(editToJson(e));
    return out;
}

std::string jsonOf(std::optional<EditOperation> const& edit)
{
    return edit ? editToJson(*edit) : "none";
}

// A Monday-to-Friday task from Tuesday 2024-03-05 to Thursday 2024-03-07.
ShownTaskRow tuesdayToThursday()
{
    // finish is the last working day, so the three days are Tuesday, Wednesday and Thursday.
    ShownTaskRow row;
    row.text = "Pour";
    row.pct = 0;
    row.start = day("2024-03-05");
    row.finish = day("2024-03-07");
    row.durDays = 3;
    return row;
}

TEST(TaskUpdateEdits, BarDragsAndResizesWithExclusiveEnds)
{
    CalendarRef const week = defaultEngineCalendar(480);
    ShownTaskRow const row = tuesdayToThursday();  // its bar ends on Friday 2024-03-08
    struct Case {
        char const* what;
        TaskUpdate update;
        std::vector<std::string> edits;
    };
    // An end left out stays unset in the update, which tells the code that only the other end was
    // touched.
    auto update = [](std::optional<char const*> start, std::optional<char const*> end) {
        TaskUpdate u;
        u.uid = "7";
        if (start) u.start = day(*start);
        if (end) u.end = day(*end);
        return u;
    };
    // When both ends shift by the same number of days it is a move, and only the start is sent.
    // Otherwise the length is counted anew in working days. Ending on 12 March means a last day of
    // Monday the 11th, and Tuesday to Monday without the weekend is 5. A date on a day off snaps
    // in the direction of the drag, so Saturday the 9th goes on to Monday, while Sunday the 3rd
    // goes back to Friday the 1st.
    Case cases[] = {
        {"moved three days later onto a Friday", update("2024-03-08", "2024-03-11"),
            {R"({"type":"setStart","uid":"7","date":"2024-03-08"})"}},
        {"moved so that it starts on a Saturday: the Monday after", update("2024-03-09", "2024-03-12"),
            {R"({"type":"setStart","uid":"7","date":"2024-03-11"})"}},
        {"moved earlier onto a Sunday: the Friday before", update("2024-03-03", "2024-03-06"),
            {R"({"type":"setStart","uid":"7","date":"2024-03-01"})"}},
        {"the finish resized to Monday: Tuesday through Monday", update("2024-03-05", "2024-03-12"),
            {R"({"type":"setDuration","uid":"7","days":5})"}},
        {"the finish resized later onto a Saturday: on to Monday", update(std::nullopt, "2024-03-10"),
            {R"({"type":"setDuration","uid":"7","days":5})"}},
        {"the finish resized to before the start: no length to count", update(std::nullopt, "2024-03-04"), {}},
        {"the start resized a day earlier", update("2024-03-04", "2024-03-08"),
            {R"({"type":"setStart","uid":"7","date":"2024-03-04"})", R"({"type":"setDuration","uid":"7","days":4})"}},
        {"dropped where it was", update("2024-03-05", "2024-03-08"), {}},
        // The days daylight saving begins and ends in the United States
        // (2024-03-10, 2024-11-03) and in Europe (2024-03-31, 2024-10-27):
        // all Sundays, all whole days here.
        {"onto the day clocks go forward in the US", update("2024-03-10", "2024-03-13"),
            {R"({"type":"setStart","uid":"7","date":"2024-03-11"})"}},
        {"onto the day clocks go back in the US", update("2024-11-03", "2024-11-06"),
            {R"({"type":"setStart","uid":"7","date":"2024-11-04"})"}},
        {"onto the day clocks go forward in Europe", update("2024-03-31", "2024-04-03"),
            {R"({"type":"setStart","uid":"7","date":"2024-04-01"})"}},
        {"the finish onto the day clocks go back in Europe", update("2024-03-05", "2024-10-28"),
            {R"({"type":"setDuration","uid":"7","days":170})"}},
    };
    // The longest case ends on Sunday 27 October and snaps to Monday the 28th. From 5 March that
    // is 238 days, exactly 34 weeks, hence 34 x 5 = 170 working days.
    for (Case const& c : cases)
        EXPECT_EQ(jsonOf(taskUpdateEdits(c.update, &row, week.get(), "day")), c.edits) << c.what;
}

TEST(TaskUpdateEdits, UnitsOfTheChartMoveTheOldDates)
{
    CalendarRef const week = defaultEngineCalendar(480);
    ShownTaskRow const row = tuesdayToThursday();
    struct Case {
        char const* unit;
        double diff;
        std::vector<std::string> edits;
    };
    // Going back one week from 5 March gives 27 February, as 2024 is a leap year. A unit that is
    // not known gives no edit, not a guess in days.
    Case const cases[] = {
        {"day", 2, {R"({"type":"setStart","uid":"7","date":"2024-03-07"})"}},
        {"week", -1, {R"({"type":"setStart","uid":"7","date":"2024-02-27"})"}},
        // A month later: both ends move by the 31 days of March.
        {"month", 1, {R"({"type":"setStart","uid":"7","date":"2024-04-05"})"}},
        {"fortnight", 1, {}},
    };
    for (Case const& c : cases) {
        TaskUpdate u;
        u.uid = "7";
        // The update carries the old dates, and diff tells how many units to shift them. Reading
        // these dates as the new ones would make each case look like a bar that was not moved.
        u.start = row.start;
        u.end = row.finish + 1;
        u.diff = c.diff;
        EXPECT_EQ(jsonOf(taskUpdateEdits(u, &row, week.get(), c.unit)), c.edits) << c.unit;
    }
}

TEST(TaskUpdateEdits, AMonthKeepsTheDayOfMonthWithinTheMonth)
{
    CalendarRef const week = defaultEngineCalendar(480);
    ShownTaskRow row;
    row.text = "Order";
    row.start = day("2024-01-30");  // Tuesday
    row.finish = day("2024-02-01");  // Thursday
    row.durDays = 3;
    TaskUpdate u;
    u.uid = "7";
    u.start = row.start;
    u.end = row.finish + 1;
    // The last day becomes Friday 1 March, one before the shifted end. With Thursday 29 February
    // that makes the 2 days expected below.
    u.diff = 1;
    // 30 January becomes 29 February (+30 days), the end 2 February becomes
    // 2 March (+29 days): no longer a move, so the length is counted anew.
    EXPECT_EQ(jsonOf(taskUpdateEdits(u, &row, week.get(), "month")),
        (std::vector<std::string> {
            R"({"type":"setStart","uid":"7","date":"2024-02-29"})", R"({"type":"setDuration","uid":"7","days":2})"}));
}

TEST(TaskUpdateEdits, NamesProgressSummariesMilestonesAndWhatIsNotFinal)
{
    CalendarRef const week = defaultEngineCalendar(480);
    ShownTaskRow const row = tuesdayToThursday();
    // One update may carry several changes, and the edits come out in a fixed order: name,
    // progress, dates. The name is trimmed and 140 percent is capped at 100. Both ends move by one
    // day, so no duration is sent.
    TaskUpdate u;
    u.uid = "7";
    u.text = "  Pour slab ";
    u.percent = 140;
    u.start = day("2024-03-06");
    u.end = day("2024-03-09");
    EXPECT_EQ(jsonOf(taskUpdateEdits(u, &row, week.get(), "day")),
        (std::vector<std::string> {R"({"type":"rename","uid":"7","name":"Pour slab"})",
            R"({"type":"setPercentComplete","uid":"7","percent":100})",
            R"({"type":"setStart","uid":"7","date":"2024-03-06"})"}));

    // A summary takes the new name only; the progress and the dates in the same update are
    // dropped.
    ShownTaskRow summary = row;
    summary.isSummary = true;
    EXPECT_EQ(jsonOf(taskUpdateEdits(u, &summary, week.get(), "day")),
        (std::vector<std::string> {R"({"type":"rename","uid":"7","name":"Pour slab"})"}));

    ShownTaskRow milestone = row;
    milestone.isMilestone = true;
    milestone.finish = milestone.start;
    milestone.durDays = 0;
    TaskUpdate resized;
    resized.uid = "7";
    resized.end = day("2024-03-12");  // a milestone's end is its start: only the finish moved
    EXPECT_TRUE(taskUpdateEdits(resized, &milestone, week.get(), "day").empty());

    TaskUpdate dragging = u;
    // The same update gives nothing while the drag goes on. Otherwise each movement of the pointer
    // could become an edit of its own.
    dragging.progress = Progress::inProgress;
    EXPECT_TRUE(taskUpdateEdits(dragging, &row, week.get(), "day").empty());
    EXPECT_TRUE(taskUpdateEdits(u, nullptr, week.get(), "day").empty());  // not a shown row
}

TEST(SnapToWorkingDay, KeepsWorkingDaysAndStepsOffOthers)
{
    CalendarRef const week = defaultEngineCalendar(480);
    // Works Monday to Friday, with two exceptions: Monday 11 March is off and Saturday 16 March is
    // worked.
    EngineCalendar const holidays({1, 2, 3, 4, 5}, 8, {{day("2024-03-11"), false}, {day("2024-03-16"), true}});
    struct Case {
        char const* date;
        int direction;
        EngineCalendar const* calendar;
        char const* snapped;
    };
    // A negative direction looks back and a positive one looks ahead; 0 looks ahead too. The
    // search goes on until it meets a working day, so Sunday the 10th passes the holiday on Monday
    // and stops on Tuesday the 12th.
    Case const cases[] = {
        {"2024-03-08", 1, week.get(), "2024-03-08"}, {"2024-03-09", 1, week.get(), "2024-03-11"},
        {"2024-03-09", -1, week.get(), "2024-03-08"}, {"2024-03-10", 0, week.get(), "2024-03-11"},
        {"2024-03-10", 1, &holidays, "2024-03-12"},  // Monday is a holiday
        {"2024-03-17", -1, &holidays, "2024-03-16"},  // a working Saturday
        {"2024-03-09", -1, nullptr, "2024-03-09"},  // every day works without a calendar
    };
    for (Case const& c : cases)
        EXPECT_EQ(dayKey(snapToWorkingDay(day(c.date), c.direction, c.calendar)), c.snapped) << c.date;
}

TEST(ChartEdits, LinksRowMovesAndInserts)
{
    EXPECT_EQ(jsonOf(addLinkEdit("3", "5", "SS")),
        R"({"type":"addLink","predecessorUid":"3","successorUid":"5","linkType":"SS"})");
    // A type that is not one of the link types falls back to FS, but a link needs two different
    // tasks that both have a uid.
    EXPECT_EQ(jsonOf(addLinkEdit("3", "5", "e2s")),
        R"({"type":"addLink","predecessorUid":"3","successorUid":"5","linkType":"FS"})");
    EXPECT_EQ(jsonOf(addLinkEdit("3", "3", "FS")), "none");
    EXPECT_EQ(jsonOf(addLinkEdit("", "3", "FS")), "none");

    // A link id reads predecessor, arrow, successor, colon, type. To be removed it must be in the
    // shown list and must also parse, so "3-5:FF" gives nothing even when it is listed.
    std::vector<std::string> const shown {"3->5:FF", "12->15:FS"};
    EXPECT_EQ(jsonOf(removeLinkEdit("3->5:FF", shown)),
        R"({"type":"removeLink","predecessorUid":"3","successorUid":"5","linkType":"FF"})");
    EXPECT_EQ(jsonOf(removeLinkEdit("3->5:SS", shown)), "none");  // no longer shown
    EXPECT_EQ(jsonOf(removeLinkEdit("3-5:FF", {"3-5:FF"})), "none");  // not a link id

    // An unknown mode cancels a move, since a wrong guess would put an existing task in the wrong
    // place. An insert with an unknown mode goes on as "after" instead.
    EXPECT_EQ(jsonOf(moveTaskEdit("4", "2", "child", Progress::final)),
        R"({"type":"move","uid":"4","targetUid":"2","mode":"child"})");
    EXPECT_EQ(jsonOf(moveTaskEdit("4", "2", "child", Progress::inProgress)), "none");
    EXPECT_EQ(jsonOf(moveTaskEdit("4", "4", "after", Progress::final)), "none");
    EXPECT_EQ(jsonOf(moveTaskEdit("4", "2", "inside", Progress::final)), "none");

    EXPECT_EQ(editToJson(insertTaskEdit(std::string("4"), "before", "  Survey ")),
        R"({"type":"insert","anchorUid":"4","mode":"before","name":"Survey"})");
    // A blank name is left out of the edit altogether, while a missing anchor is written as null.
    EXPECT_EQ(editToJson(insertTaskEdit(std::nullopt, "sideways", " ")),
        R"({"type":"insert","anchorUid":null,"mode":"after"})");
}

TEST(SelectionEdits, TopLevelTasksInPlanOrder)
{
    using test::taskOf;
    // Phase (1) > Dig (2), Pour (3); Report (4); Close (5).
    ProjectRef const plan = test::planOf({taskOf("1", "Phase"), taskOf("2", "Dig", 2), taskOf("3", "Pour", 2),
        taskOf("4", "Report"), taskOf("5", "Close")});
    TaskList const& tasks = plan->tasks;
    // The order of selection does not matter, and uids that are not in the plan, like 9, are
    // dropped.
    EXPECT_EQ(selectedInPlanOrder(tasks, {"4", "9", "2"}), (std::vector<std::string> {"2", "4"}));
    // Pour (3) goes because its summary (1) is selected too. Indenting both would shift Pour
    // twice, once on its own and once along with Phase.
    EXPECT_EQ(topLevelSelection(tasks, {"3", "1", "5"}), (std::vector<std::string> {"1", "5"}));
    EXPECT_EQ(jsonOf(indentOutdentEdit(tasks, IndentKind::indent, {"2", "1"})), R"({"type":"indent","uid":"1"})");
    // Two or more tasks become one batch, so a single undo takes them all back. The label carries
    // the count; a lone task gets a plain edit without a batch.
    EXPECT_EQ(jsonOf(indentOutdentEdit(tasks, IndentKind::indent, {"5", "4"})),
        R"({"type":"batch","label":"Indent 2 tasks","edits":[{"type":"indent","uid":"4"},{"type":"indent","uid":"5"}]})");
    EXPECT_EQ(jsonOf(indentOutdentEdit(tasks, IndentKind::outdent, {"9"})), "none");
    // Deleting follows plan order as well, whichever task was selected first.
    EXPECT_EQ(jsonOf(deleteTasksEdit(tasks, {"3", "2", "4"})),
        R"({"type":"batch","label":"Delete 3 tasks","edits":[{"type":"delete","uid":"2"},{"type":"delete","uid":"3"},{"type":"delete","uid":"4"}]})");
    EXPECT_EQ(taskCountText(1), "1 task");
    EXPECT_EQ(taskCountText(0), "0 tasks");
    EXPECT_TRUE(sameOrder({"1", "2"}, {"1", "2"}));
    EXPECT_FALSE(sameOrder({"1", "2"}, {"2", "1"}));
}

TEST(CellNumbers, TypedNumbersReadAsTheTableReadsThem)
{
    // read has two kinds of nothing: an empty string means the cell was cleared, and nullopt means
    // the text is not a number.
    struct Case {
        char const* typed;
        std::optional<std::string> read;
    };
    // One comma may serve as the decimal point, and the result is written in a single form, so
    // "2.50" and "5." lose what adds nothing. A leading point is accepted but a leading comma is
    // not, and exponents are refused.
    Case const cases[] = {
        {"", ""},
        {"  ", ""},
        {"1,5", "1.5"},
        {"-1", "-1"},
        {".5", "0.5"},
        {"5.", "5"},
        {"2.50", "2.5"},
        {"1.2.3", std::nullopt},
        {"1,2,3", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"1e3", std::nullopt},
        {",5", std::nullopt},
    };
    for (Case const& c : cases) EXPECT_EQ(parseCellNumber(c.typed), c.read) << c.typed;
    // This only filters characters and keeps their order; what is left need not be a number.
    EXPECT_EQ(keepNumberChars("a1b,2-x.9"), "1,2-.9");
}

}  // namespace
}  // namespace vx
