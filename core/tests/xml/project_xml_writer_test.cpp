#include "support/result_checks.h"
#include "xml/project_xml_writer.h"

#include "support/crafted_xml.h"
#include "support/xml_test_support.h"
#include "xml/project_xml_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace vx {
namespace {

using testing_support::CaseLabel;
using testing_support::readFile;

// A small plan that touches every element the writer knows.
Project smallPlan()
{
    Project p;
    p.name = "Plant & <Tools>";
    p.startDate = "2025-03-03T09:30:00";
    p.endDate = "2025-03-14";
    p.currency = "usd";
    p.minutesPerDay = 450;
    p.statusDate = "2025-03-07";
    p.newTasksAreManual = false;

    ExtendedAttribute phase;
    phase.fieldId = "188743734";
    phase.name = "Phase";
    phase.fieldType = FieldType::DROPDOWN;
    phase.fieldName = "Text1";
    phase.options = List<Text>({"Design", "Build"});
    ExtendedAttribute due;
    due.fieldId = "188743945";
    due.name = "Due";
    due.fieldType = FieldType::DATE;
    due.fieldName = "Date1";
    due.cfType = "4";
    p.extendedAttributes = List<ExtendedAttribute>({phase, due});

    ProjectCalendar calendar;
    calendar.name = "Site";
    calendar.workDays = {1, 2, 3, 4, 6};
    CalendarException holiday;
    holiday.from = "2025-03-10";
    holiday.to = "2025-03-10";
    holiday.name = "Holiday";
    CalendarException yearly;
    yearly.from = "2025-01-01";
    yearly.to = "2027-01-01";
    yearly.working = true;
    yearly.fromDateTime = "2025-01-01T00:00:00";
    yearly.toDateTime = "2027-01-01T23:59:00";
    yearly.type = "5";
    yearly.month = "0";
    yearly.monthDay = "1";
    yearly.occurrences = "3";
    yearly.workingTimes = List<WorkingTime>({{"10:00:00", "12:00:00"}});
    CalendarException undated;
    undated.name = "No dates";
    calendar.exceptions = List<CalendarException>({holiday, yearly, undated});
    p.calendar = std::make_shared<ProjectCalendar const>(calendar);

    ProjectTask summary;
    summary.uid = "1";
    summary.id = "1";
    summary.name = "Build\x01 it";
    summary.isSummary = true;
    summary.estimatedHours = 37.5;
    summary.start = "2025-03-03";
    summary.finish = "2025-03-07T16:00:00";
    summary.plannedCost = 1234.5;
    summary.isCritical = true;
    summary.totalSlackMinutes = 0;
    ProjectTask child;
    child.uid = "2";
    child.id = "A7";
    child.name = "Pour";
    child.outlineLevel = 2;
    child.priority = 1500;
    child.percentComplete = 120;
    child.estimatedHours = 7.25;
    child.fixedCost = 10;
    child.constraintType = Constraint::SNET;
    child.constraintDate = "2025-03-04";
    child.deadline = "2025-03-06";
    child.actualStart = "2025-03-03T10:00:00";
    child.notes = "Mix \"dry\" first\nthen pour";
    child.baselineCost = 99.99;
    child.baselineStart = "2025-03-03";
    PredecessorLink byDays;
    byDays.predecessorUid = "3";
    byDays.type = LinkType::SS;
    byDays.lagDays = 2;
    PredecessorLink byMinutes;
    byMinutes.predecessorUid = "3";
    byMinutes.type = LinkType::FF;
    byMinutes.lagDays = 99;
    byMinutes.lagMinutes = -30;
    PredecessorLink none;
    child.predecessorLinks = List<PredecessorLink>({byDays, byMinutes, none});
    child.extendedValues = List<ExtendedValue>({{"188743734", "Build"}, {"188743945", "2025-04-30"}, {"999", "loose"}});
    ProjectTask milestone;
    milestone.uid = "3";
    milestone.id = "3";
    milestone.name = "";
    milestone.isMilestone = true;
    milestone.isManual = true;
    milestone.notes = "  \n ";
    p.tasks = TaskList({makeTask(summary), makeTask(child), makeTask(milestone)});

    ProjectResource ana;
    ana.uid = "1";
    ana.name = "Ana";
    ana.maxUnits = 0.5;
    ana.standardRate = 62.5;
    ana.standardRateFormat = 2;
    ana.costPerUse = 12.34;
    ProjectResource nameless;
    ProjectResource concrete;
    concrete.uid = "7";
    concrete.name = "Concrete";
    concrete.type = ResourceType::Material;
    concrete.materialLabel = "m3";
    concrete.maxUnits = 3;
    p.resources = List<ProjectResource>({ana, nameless, concrete});
    p.assignments = List<Assignment>({{"2", "1", 50}, {"", "1", 10}, {"2", "7", std::nullopt}});
    return p;
}

TEST(WriteProjectXml, WritesTheWholeDocumentInItsFixedLayout)
{
    std::string const expected = readFile(std::string(VENDRIX_FIXTURES_DIR) + "/written_plan.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(writeProjectXml(smallPlan()), expected);
}

TEST(WriteProjectXml, IsDeterministic)
{
    std::string const first = writeProjectXml(smallPlan());
    EXPECT_EQ(writeProjectXml(smallPlan()), first);
    std::string appended = "prefix";
    writeProjectXml(smallPlan(), appended);
    EXPECT_EQ(appended, "prefix" + first);
}

// A task of this uid written with these dates.
ProjectTask taskAt(char const* uid, char const* start, char const* finish)
{
    ProjectTask t;
    t.uid = uid;
    t.start = start;
    t.finish = finish;
    return t;
}

// A plan of the given tasks and nothing else.
Project planWith(std::vector<ProjectTask> const& tasks)
{
    Project p;
    std::vector<TaskRef> refs;
    for (auto const& t : tasks) refs.push_back(makeTask(t));
    p.tasks = TaskList(std::move(refs));
    return p;
}

bool contains(std::string const& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

struct DayCase {
    char const* label;
    char const* startDate;
    std::optional<double> minutesPerDay;
    std::vector<std::string_view> present;
    std::vector<std::string_view> absent;
};

class WorkingDays : public testing::TestWithParam<DayCase> { };

TEST_P(WorkingDays, FollowTheStartTimeAndTheDayLength)
{
    Project p;
    p.name = "P";
    p.startDate = GetParam().startDate;
    p.minutesPerDay = GetParam().minutesPerDay;
    std::string const xml = writeProjectXml(p);
    for (auto part : GetParam().present) EXPECT_TRUE(contains(xml, part)) << part;
    for (auto part : GetParam().absent) EXPECT_FALSE(contains(xml, part)) << part;
}

INSTANTIATE_TEST_SUITE_P(Table, WorkingDays,
    testing::Values(
        DayCase {"defaults_without_calendar", "", std::nullopt,
            {"<Name>Standard</Name>", "<FromTime>08:00:00</FromTime>", "<ToTime>12:00:00</ToTime>",
                "<FromTime>13:00:00</FromTime>", "<ToTime>17:00:00</ToTime>",
                "<DefaultStartTime>08:00:00</DefaultStartTime>", "<DefaultFinishTime>17:00:00</DefaultFinishTime>"},
            {"<MinutesPerDay>", "<MinutesPerWeek>", "<DaysPerMonth>", "<StartDate>"}},
        DayCase {"half_past_nine_450", "2025-03-03T09:30:00", 450,
            {"<FromTime>09:30:00</FromTime>", "<ToTime>13:30:00</ToTime>", "<FromTime>14:30:00</FromTime>",
                "<ToTime>18:00:00</ToTime>", "<DefaultStartTime>09:30:00</DefaultStartTime>",
                "<DefaultFinishTime>18:00:00</DefaultFinishTime>", "<MinutesPerWeek>2250</MinutesPerWeek>",
                "<DaysPerMonth>20</DaysPerMonth>"},
            {}},
        DayCase {"evening_start_falls_back", "2025-03-03T20:00:00", 480,
            {"<DefaultStartTime>08:00:00</DefaultStartTime>", "<StartDate>2025-03-03T20:00:00</StartDate>"}, {}},
        DayCase {"short_day_one_block", "2025-03-03", 100,
            {"<FromTime>08:00:00</FromTime>", "<ToTime>09:40:00</ToTime>", "<MinutesPerDay>100</MinutesPerDay>"},
            {"<FromTime>13:00:00</FromTime>"}},
        DayCase {"day_length_limited", "2025-03-03T06:00:00", 2000,
            {"<DefaultFinishTime>21:00:00</DefaultFinishTime>", "<MinutesPerDay>2000</MinutesPerDay>"}, {}}),
    CaseLabel());

TEST(WorkingTimeBlocks, SplitTheDayAroundAnHourBreak)
{
    WorkingDay const day = workingTimeBlocks("07:15:00", 600.4);
    EXPECT_EQ(day.startTime, "07:15:00");
    EXPECT_EQ(day.finishTime, "18:15:00");
    ASSERT_EQ(day.blocks.size(), 2u);
    EXPECT_EQ(day.blocks[1].from, "12:15:00");
    EXPECT_EQ(workingTimeBlocks(std::nullopt, 5).finishTime, "08:15:00");
}

TEST(WriteProjectXml, LagsInDaysUseTheDayLengthOr480)
{
    Project p;
    ProjectTask t;
    t.uid = "1";
    PredecessorLink link;
    link.predecessorUid = "2";
    link.lagDays = 2;
    t.predecessorLinks = List<PredecessorLink>({link});
    p.tasks = TaskList({makeTask(t)});
    EXPECT_TRUE(contains(writeProjectXml(p), "<LinkLag>9600</LinkLag>"));
    p.minutesPerDay = 450;
    EXPECT_TRUE(contains(writeProjectXml(p), "<LinkLag>9000</LinkLag>"));
}

std::vector<std::string> outlineNumbersIn(std::string const& xml)
{
    std::vector<std::string> numbers;
    std::string_view const open = "<OutlineNumber>";
    for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
        at += open.size();
        numbers.push_back(xml.substr(at, xml.find('<', at) - at));
    }
    return numbers;
}

struct OutlineCase {
    char const* label;
    std::vector<int> levels;
    std::vector<std::string> numbers;
};

class OutlineNumbers : public testing::TestWithParam<OutlineCase> { };

// A task's number counts it among the tasks of the same parent (the nearest
// row above with a smaller level), so rows of equal level are always siblings.
TEST_P(OutlineNumbers, CountSiblingsUnderTheirParent)
{
    Project p;
    std::vector<TaskRef> tasks;
    for (int level : GetParam().levels) {
        ProjectTask t;
        t.uid = std::to_string(tasks.size() + 1);
        t.outlineLevel = level;
        tasks.push_back(makeTask(std::move(t)));
    }
    p.tasks = TaskList(std::move(tasks));
    EXPECT_EQ(outlineNumbersIn(writeProjectXml(p)), GetParam().numbers);
}

INSTANTIATE_TEST_SUITE_P(Table, OutlineNumbers,
    testing::Values(OutlineCase {"nested", {1, 2, 2, 3, 1}, {"1", "1.1", "1.2", "1.2.1", "2"}},
        OutlineCase {"skipped_levels_are_siblings", {1, 3, 3, 2}, {"1", "1.1", "1.2", "1.3"}},
        OutlineCase {"back_above_the_first", {2, 1, 2}, {"1", "2", "2.1"}},
        OutlineCase {"one_level_far_down", {7, 7, 7}, {"1", "2", "3"}}),
    CaseLabel());

// Sixty thousand tasks at one level far below the first are its children,
// numbered side by side, and the text grows with the tasks, not faster.
TEST(WriteProjectXml, EqualLevelsFarDownAreSiblingsInLinearText)
{
    ProjectXmlRead const read = readProjectXml(testing_support::outlineWideUnder(60000, 1 + kMaxOutlineDepth));
    ASSERT_EQ(test::errorOf(read), "");
    std::string const xml = writeProjectXml(*read.value());
    std::vector<std::string> const numbers = outlineNumbersIn(xml);
    ASSERT_EQ(numbers.size(), 60001u);
    EXPECT_EQ(numbers[0], "1");
    EXPECT_EQ(numbers[1], "1.1");
    EXPECT_EQ(numbers[60000], "1.60000");
    // The same tasks side by side at the top: a few bytes a task more at most.
    std::string const flat = writeProjectXml(*readProjectXml(testing_support::outlineWideUnder(60000, 1)).value());
    EXPECT_LE(xml.size(), flat.size() + 8 * 60001);
}

// A carriage return is written as a reference: as it stands, reading would
// take it for the end of a line, and the text would come back changed.
TEST(WriteProjectXml, CarriageReturnsReadBackAsThemselves)
{
    ProjectTask t;
    t.uid = "1";
    t.name = "one\r\ntwo\rthree";
    t.notes = "a\r\nb";
    std::string const xml = writeProjectXml(planWith({t}));
    EXPECT_TRUE(contains(xml, "<Name>one&#13;\ntwo&#13;three</Name>"));
    ProjectRef const back = test::planOf(readProjectXml(xml));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->tasks[0].name, "one\r\ntwo\rthree");
    EXPECT_EQ(back->tasks[0].notes, "a\r\nb");
}

// A baseline whose dates are no dates and whose cost rounds to no hundredth
// holds nothing a save can write: no empty Baseline element is written for
// it, and no cost of 0 that would read back as none.
TEST(WriteProjectXml, BaselineWithNothingToWriteIsLeftOut)
{
    ProjectTask t;
    t.uid = "1";
    t.baselineStart = "soon";
    t.baselineCost = 0.001;  // less than a hundredth: no cost
    t.plannedCost = 0.004;
    EXPECT_FALSE(contains(writeProjectXml(planWith({t})), "<Baseline>"));
    EXPECT_FALSE(contains(writeProjectXml(planWith({t})), "<Cost>"));
    t.baselineFinish = "2025-03-07";
    EXPECT_TRUE(contains(
        writeProjectXml(planWith({t})), "<Baseline>\n        <Number>0</Number>\n        <Finish>2025-03-07T17:00:00"));
}

// A plan may hold a task that finishes before it starts (a file written so,
// read and saved without a reschedule). The writer never writes one: such a
// finish is written as the task's start, the task keeps its length in its
// Duration, and the count lets a save say so before it writes.
TEST(WriteProjectXml, NeverWritesAFinishBeforeItsStart)
{
    ProjectTask lunch = taskAt("1", "2025-03-04T13:00:00", "2025-03-04T12:00:00");
    lunch.estimatedHours = 8;
    ProjectTask const dayBefore = taskAt("2", "2025-03-04", "2025-03-03");
    ProjectTask moment = taskAt("3", "2025-03-04T17:00:00", "2025-03-04T17:00:00");
    moment.isMilestone = true;
    ProjectTask const unreadable = taskAt("4", "soon", "2025-03-01T08:00:00");
    Project const p = planWith({lunch, dayBefore, moment, unreadable});
    std::string const xml = writeProjectXml(p);
    EXPECT_TRUE(contains(xml,
        "<Start>2025-03-04T13:00:00</Start>\n      <Finish>2025-03-04T13:00:00</Finish>\n"
        "      <Duration>PT8H0M0S</Duration>"));
    EXPECT_TRUE(contains(xml, "<Start>2025-03-04T08:00:00</Start>\n      <Finish>2025-03-04T08:00:00</Finish>"));
    EXPECT_TRUE(contains(xml, "<Start>2025-03-04T17:00:00</Start>\n      <Finish>2025-03-04T17:00:00</Finish>"));
    EXPECT_TRUE(contains(xml, "<Finish>2025-03-01T08:00:00</Finish>"));
    EXPECT_EQ(finishesWrittenAsStarts(p), 2u);
    EXPECT_EQ(finishesWrittenAsStarts(planWith({moment})), 0u);
}

// A finish constraint's date whose time cannot be read is written with the
// end of the day's work. Written with its start, in a plan whose day starts
// at midnight, it read back as a midnight finish, the working day before, and
// each save moved it a day (found by the round-trip fuzz target).
TEST(WriteProjectXml, AFinishConstraintWithoutATimeKeepsItsDay)
{
    ProjectTask t;
    t.uid = "1";
    t.constraintType = Constraint::FNET;
    t.constraintDate = "2025-03-04T08:00:xx";
    Project p = planWith({t});
    p.startDate = "2025-03-03T00:00:00";
    std::string const saved = writeProjectXml(p);
    EXPECT_TRUE(contains(saved, "<ConstraintDate>2025-03-04T09:00:00</ConstraintDate>"));
    ProjectRef const back = test::planOf(readProjectXml(saved));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->tasks[0].constraintDate.day(), dayFromCivil(2025, 3, 4));
    ProjectRef const twice = test::planOf(readProjectXml(writeProjectXml(*back)));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->tasks[0].constraintDate.day(), dayFromCivil(2025, 3, 4));

    t.constraintType = Constraint::SNET;
    Project starts = planWith({t});
    starts.startDate = "2025-03-03T00:00:00";
    EXPECT_TRUE(contains(writeProjectXml(starts), "<ConstraintDate>2025-03-04T00:00:00</ConstraintDate>"));
}

// What was written reads back as the same plan, but for what the writer
// completes (times on dates, ids) or leaves out (projectCost, notesOriginal,
// the calendar's uid).
TEST(WriteProjectXml, ReadingBackGivesThePlan)
{
    Project source = smallPlan();
    ProjectXmlRead back = readProjectXml(writeProjectXml(source));
    ASSERT_EQ(test::errorOf(back), "");
    Project const& p = *test::planOf(back);
    EXPECT_EQ(p.name, source.name);
    EXPECT_EQ(p.calendar->workDays, source.calendar->workDays);
    ASSERT_EQ(p.calendar->exceptions.size(), 2u);
    EXPECT_EQ(p.calendar->exceptions[0].from, source.calendar->exceptions[0].from);
    EXPECT_EQ(p.calendar->exceptions[1].workingTimes, source.calendar->exceptions[1].workingTimes);
    EXPECT_EQ(p.calendar->exceptions[1].type, "5");
    ASSERT_EQ(p.tasks.size(), 3u);
    ProjectTask const& child = p.tasks[1];
    EXPECT_EQ(child.id, "2");
    EXPECT_EQ(child.priority, 1000);
    EXPECT_EQ(child.percentComplete, 100);
    EXPECT_EQ(child.estimatedHours, 7.25);
    EXPECT_EQ(child.start.text(), "");
    EXPECT_EQ(child.actualStart.text(), "2025-03-03T10:00:00");
    EXPECT_EQ(child.constraintDate.text(), "2025-03-04T09:30:00");
    EXPECT_EQ(child.deadline.text(), "2025-03-06T18:00:00");
    EXPECT_EQ(child.notes, source.tasks[1].notes);
    EXPECT_EQ(child.baselineCost, 99.99);
    EXPECT_EQ(child.baselineStart.text(), "2025-03-03T09:30:00");
    ASSERT_EQ(child.predecessorLinks.size(), 2u);
    EXPECT_EQ(child.predecessorLinks[0].lagMinutes, 900);
    EXPECT_EQ(child.predecessorLinks[0].type, LinkType::SS);
    EXPECT_EQ(child.predecessorLinks[1].lagMinutes, -30);
    EXPECT_EQ(child.extendedValues.toVector(),
        (std::vector<ExtendedValue> {{"188743734", "Build"}, {"188743945", "2025-04-30"}, {"999", "loose"}}));
    EXPECT_EQ(p.tasks[2].name, "Untitled Task");
    EXPECT_EQ(p.tasks[2].estimatedHours, 0.0);  // PT0H0M0S: a milestone lasts nothing
    EXPECT_TRUE(p.tasks[2].isManual);
    EXPECT_EQ(p.resources.size(), 2u);
    EXPECT_EQ(p.resources[0], source.resources[0]);
    EXPECT_EQ(p.resources[1].name, "Concrete");
    EXPECT_EQ(p.resources[1].materialLabel, "m3");
    EXPECT_FALSE(p.resources[1].maxUnits);  // max units belong to work resources
    EXPECT_EQ(p.assignments.toVector(), (std::vector<Assignment> {{"2", "1", 50}, {"2", "7", std::nullopt}}));
    EXPECT_EQ(p.extendedAttributes.size(), 2u);
    EXPECT_EQ(p.extendedAttributes[0].valueList[1].id, "2");
    EXPECT_EQ(p.currency, "USD");
    EXPECT_EQ(p.minutesPerDay, 450);

    // A second round changes nothing more.
    EXPECT_EQ(writeProjectXml(*test::planOf(readProjectXml(writeProjectXml(p)))), writeProjectXml(p));
}

// Reading what a save of a file wrote and writing it again gives the very
// bytes of that save: a first save already writes what a later read keeps
// (calendar exceptions given twice in the file are written once, say).
TEST(WriteProjectXml, ASaveOfAFileJustReadIsStable)
{
    std::vector<std::filesystem::path> files = {std::filesystem::path(VENDRIX_FIXTURES_DIR) / "exceptions_twice.xml",
        std::filesystem::path(VENDRIX_FIXTURES_DIR) / "calendars.xml"};
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR))
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    ASSERT_GE(files.size(), 12u);
    for (auto const& file : files) {
        SCOPED_TRACE(file.filename().string());
        ProjectXmlRead const read = readProjectXmlBytes(readFile(file.string()));
        ASSERT_TRUE(read.ok()) << test::errorOf(read);
        ProjectRef const first = read.value();
        std::string const saved = writeProjectXml(*first);
        ProjectRef const again = test::planOf(readProjectXml(saved));
        ASSERT_NE(again, nullptr);
        // Whole files: compared without printing them.
        EXPECT_TRUE(writeProjectXml(*again) == saved) << "a second save writes other bytes";
        ASSERT_EQ(again->calendar != nullptr, first->calendar != nullptr);
        if (first->calendar) {
            EXPECT_EQ(again->calendar->exceptions.size(), first->calendar->exceptions.size());
        }
    }
}

}  // namespace
}  // namespace vx
