/*
 * Checks the reading of project XML into a plan: defaults, unit conversions, code tables,
 * calendars, warnings and the limits on nesting. Small files are mostly built inside the tests and
 * larger ones come from fixtures. Later tests send the same bytes through three ways of reading,
 * namely a copy, in place, and straight into a snapshot, and require the same plan or the same
 * reason for a refusal. A reading in place may also answer that the text is spoiled, and then the
 * reason comes from reading a copy.
 */
#include "support/result_checks.h"
#include "xml/project_xml_reader.h"

#include "model/plan_snapshot.h"
#include "model/task_texts.h"
#include "support/crafted_xml.h"
#include "support/xml_test_support.h"
#include "xml/save_fidelity.h"
#include "xml/text_decoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace vx {
namespace {

using testing_support::CaseLabel;
using testing_support::readFile;

ProjectRef read(std::string_view xml)
{
    // An unexpected refusal shows up in the failure message with its own sentence, because the
    // error text is empty when a plan was read.
    ProjectXmlRead result = readProjectXml(xml);
    EXPECT_EQ(test::errorOf(result), "");
    return test::planOf(result);
}

ProjectRef readFixture(char const* name)
{
    return read(readFile(std::string(VENDRIX_FIXTURES_DIR) + "/" + name));
}

// One task from a <Task> body.
ProjectTask const& taskOf(ProjectRef& holder, std::string const& body)
{
    // The result refers into the plan that the holder keeps. A second call with the same holder
    // replaces that plan, so a task from an earlier call must not be used afterwards.
    holder = read("<Project><Tasks><Task><UID>7</UID>" + body + "</Task></Tasks></Project>");
    EXPECT_EQ(holder->tasks.size(), 1u);
    return holder->tasks[0];
}

// The warnings are copied in order, so a comparison also catches one too many or a changed order.
std::vector<std::string> warningsOf(Project const& p)
{
    std::vector<std::string> out;
    for (auto const& w : p.warnings) out.push_back(w.str());
    return out;
}

TEST(ReadProjectXml, RootWithoutAPlanGivesAnEmptyImportedProject)
{
    // An unknown root and a Project with a namespace prefix are no errors. Both give an empty plan
    // with the default name, and their Name elements are not read.
    for (std::string_view xml : {"<Schedule><Name>x</Name></Schedule>", "<p:Project><Name>x</Name></p:Project>"}) {
        ProjectRef p = read(xml);
        EXPECT_EQ(p->name, "Imported Project");
        EXPECT_TRUE(p->startDate.empty());
        EXPECT_TRUE(p->tasks.empty());
        EXPECT_TRUE(p->resources.empty());
        EXPECT_EQ(p->calendar, nullptr);
        EXPECT_TRUE(p->warnings.empty());
    }
}

TEST(ReadProjectXml, ReadsTheLowerCaseRootAndTheFirstOfSeveral)
{
    EXPECT_EQ(read("<project><Name>lower</Name></project>")->name, "lower");
    // Text with several roots is accepted, and the first Project is used even when another element
    // stands before it.
    EXPECT_EQ(
        read("<Other/><Project><Name>first</Name></Project><Project><Name>second</Name></Project>")->name, "first");
}

TEST(ReadProjectXml, SkipsTheSummaryTaskAndTasksWithoutUid)
{
    // UID 0 is the summary task of the whole project and not a row of the plan. A missing UID and
    // one made of a space are both skipped, so only task 5 is left.
    ProjectRef p = read("<Project><Tasks><Task><UID>0</UID></Task><Task><Name>no uid</Name></Task>"
                        "<Task><UID> </UID></Task><Task><UID>5</UID><Name>kept</Name></Task></Tasks></Project>");
    ASSERT_EQ(p->tasks.size(), 1u);
    EXPECT_EQ(p->tasks[0].name, "kept");
}

TEST(ReadProjectXml, TaskDefaultsWhenElementsAreMissingOrUnreadable)
{
    ProjectRef holder;
    // An unreadable number gives the same default as a missing element: 0 percent and priority
    // 500. Hours and slack have no default and stay empty, so that unknown can be told from zero.
    ProjectTask const& t = taskOf(holder, "<PercentComplete>x</PercentComplete><Priority>high</Priority>");
    EXPECT_EQ(t.id, "");
    EXPECT_EQ(t.name, "Untitled Task");
    EXPECT_EQ(t.percentComplete, 0);
    EXPECT_EQ(t.priority, 500);
    EXPECT_EQ(t.outlineLevel, 1);
    EXPECT_FALSE(t.estimatedHours);
    EXPECT_EQ(t.constraintType, Constraint::ASAP);
    EXPECT_FALSE(t.totalSlackMinutes);
    EXPECT_TRUE(t.notes.empty());
    EXPECT_TRUE(t.start.empty());
}

// Each row brings its own check, because the rows look at different fields of the task.
struct UnitCase {
    char const* label;
    std::string body;
    std::function<void(ProjectTask const&)> check;
};

class TaskUnits : public testing::TestWithParam<UnitCase> { };

TEST_P(TaskUnits, ConvertAsTheFileFormatDefines)
{
    ProjectRef holder;
    // The holder lives until the check has run; without it the task passed on would refer to a
    // plan already released.
    GetParam().check(taskOf(holder, GetParam().body));
}

void expectHours(ProjectTask const& t, std::optional<double> hours)
{
    EXPECT_EQ(t.estimatedHours, hours);
}

void expectLag(ProjectTask const& t, double days, std::int64_t minutes)
{
    // A failed assertion leaves only this helper, which is enough to keep the lines below from
    // reading a link that is not there.
    ASSERT_EQ(t.predecessorLinks.size(), 1u);
    // Days keep the exact fraction and minutes are rounded, so the two need not agree: a lag of 15
    // in the file is 15 / 4800 days but 2 minutes.
    EXPECT_DOUBLE_EQ(t.predecessorLinks[0].lagDays, days);
    EXPECT_EQ(t.predecessorLinks[0].lagMinutes, minutes);
}

// Lags and slack are stored in tenths of a minute: -4800 is -480 minutes or -1 day. Halves round
// upwards on the number line, so 1.5 becomes 2 and -1.5 becomes -1. Durations add up to hours:
// 5400 seconds are 1.5. A duration with a day part or with text after it is not read at all,
// instead of being read in part.
INSTANTIATE_TEST_SUITE_P(Table, TaskUnits,
    testing::Values(UnitCase {"duration_hours_minutes", "<Duration>PT8H30M0S</Duration>",
                        [](auto& task) { expectHours(task, 8.5); }},
        UnitCase {"duration_fraction_seconds", "<Duration>PT0H0M5400.0S</Duration>",
            [](auto& task) { expectHours(task, 1.5); }},
        UnitCase {"duration_minutes_only", "<Duration>PT90M</Duration>", [](auto& task) { expectHours(task, 1.5); }},
        // A task that is no summary and lasts nothing in the file lasts
        // nothing in the plan; a summary's length comes from its subtasks.
        UnitCase {"duration_zero", "<Duration>PT0H0M0S</Duration>", [](auto& task) { expectHours(task, 0.0); }},
        UnitCase {"duration_zero_of_a_summary", "<Summary>1</Summary><Duration>PT0H0M0S</Duration>",
            [](auto& task) { expectHours(task, std::nullopt); }},
        UnitCase {
            "duration_with_days", "<Duration>P1DT2H</Duration>", [](auto& task) { expectHours(task, std::nullopt); }},
        UnitCase {"duration_trailing_text", "<Duration>PT8H0M0Sx</Duration>",
            [](auto& task) { expectHours(task, std::nullopt); }},
        UnitCase {"lag_negative_day",
            "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>-4800</LinkLag></PredecessorLink>",
            [](auto& task) { expectLag(task, -1, -480); }},
        UnitCase {"lag_rounds_half_up",
            "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>15</LinkLag></PredecessorLink>",
            [](auto& task) { expectLag(task, 15.0 / 4800, 2); }},
        UnitCase {"lead_rounds_half_up",
            "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>-15</LinkLag></PredecessorLink>",
            [](auto& task) { expectLag(task, -15.0 / 4800, -1); }},
        UnitCase {"lag_missing", "<PredecessorLink><PredecessorUID>1</PredecessorUID></PredecessorLink>",
            [](auto& task) { expectLag(task, 0, 0); }},
        UnitCase {"slack_tenths", "<TotalSlack>48000</TotalSlack>",
            [](auto& task) { EXPECT_EQ(task.totalSlackMinutes, 4800); }},
        UnitCase {"slack_unreadable", "<TotalSlack>n/a</TotalSlack>",
            [](auto& task) { EXPECT_FALSE(task.totalSlackMinutes); }},
        UnitCase {"costs_in_hundredths", "<Cost>123456</Cost><FixedCost>-3</FixedCost><BaselineCost>50</BaselineCost>",
            [](auto& task) {
                // Costs are in hundredths, so 123456 is 1234.56 and 50 is 0.5. A negative cost
                // gives no cost.
                EXPECT_EQ(task.plannedCost, 1234.56);
                EXPECT_FALSE(task.fixedCost);
                EXPECT_EQ(task.baselineCost, 0.5);
            }},
        UnitCase {"integers_are_lenient",
            "<PercentComplete>55.9%</PercentComplete><Priority> 700x</Priority><OutlineLevel>3</OutlineLevel>",
            [](auto& task) {
                // Reading stops at the first character that is no digit, after leading spaces:
                // "55.9%" gives 55, without rounding, and " 700x" gives 700.
                EXPECT_EQ(task.percentComplete, 55);
                EXPECT_EQ(task.priority, 700);
                EXPECT_EQ(task.outlineLevel, 3);
            }},
        UnitCase {"flags_are_exactly_one",
            "<Milestone>1</Milestone><Summary>true</Summary><Critical> 1 </Critical><Manual>0</Manual>",
            [](auto& task) {
                // A flag is set by 1 alone, with spaces around it allowed; the word "true" does
                // not set it.
                EXPECT_TRUE(task.isMilestone);
                EXPECT_FALSE(task.isSummary);
                EXPECT_TRUE(task.isCritical);
                EXPECT_FALSE(task.isManual);
            }},
        UnitCase {"dates_as_they_stand",
            "<Start>2025-03-03T08:00:00</Start><Finish>2025-03-07</Finish><ActualStart>soon</ActualStart>"
            "<ConstraintDate>2025-04-01T08:00:00</ConstraintDate><Deadline>2025-05-01T17:00:00</Deadline>",
            [](auto& task) {
                // Dates are kept as the texts in the file, so one without a time gets none added
                // and even "soon" is kept as it is.
                EXPECT_EQ(task.start.text(), "2025-03-03T08:00:00");
                EXPECT_EQ(task.finish.text(), "2025-03-07");
                EXPECT_EQ(task.actualStart.text(), "soon");
                EXPECT_EQ(task.constraintDate.text(), "2025-04-01T08:00:00");
                EXPECT_EQ(task.deadline.text(), "2025-05-01T17:00:00");
            }}),
    CaseLabel());

// One code is put into both elements of the same task, so each row tests two tables that have
// nothing else in common.
struct CodeCase {
    std::string code;
    Constraint constraint;
    LinkType link;
};

class CodeTables : public testing::TestWithParam<CodeCase> { };

TEST_P(CodeTables, MapConstraintAndLinkCodes)
{
    ProjectRef holder;
    std::string const& code = GetParam().code;
    ProjectTask const& t = taskOf(holder,
        "<ConstraintType>" + code +
            "</ConstraintType><PredecessorLink><PredecessorUID>3"
            "</PredecessorUID><Type>" +
            code + "</Type></PredecessorLink>");
    EXPECT_EQ(t.constraintType, GetParam().constraint);
    // The link must exist whatever its code, as an unknown type may change the kind of link but
    // not drop it.
    ASSERT_EQ(t.predecessorLinks.size(), 1u);
    EXPECT_EQ(t.predecessorLinks[0].type, GetParam().link);
}

// Constraints know the codes 0 to 7 and links 0 to 3. Beyond those, and for text, a constraint
// falls back to ASAP and a link to FS: code 5 is still SNLT as a constraint but already the
// fallback as a link.
INSTANTIATE_TEST_SUITE_P(Table, CodeTables,
    testing::Values(CodeCase {"0", Constraint::ASAP, LinkType::FF}, CodeCase {"1", Constraint::ALAP, LinkType::FS},
        CodeCase {"2", Constraint::MSO, LinkType::SF}, CodeCase {"3", Constraint::MFO, LinkType::SS},
        CodeCase {"4", Constraint::SNET, LinkType::FS}, CodeCase {"5", Constraint::SNLT, LinkType::FS},
        CodeCase {"6", Constraint::FNET, LinkType::FS}, CodeCase {"7", Constraint::FNLT, LinkType::FS},
        CodeCase {"9", Constraint::ASAP, LinkType::FS}, CodeCase {"x", Constraint::ASAP, LinkType::FS}));

struct MidnightCase {
    char const* label;
    std::string body;
    // Says which date of the task is compared, since a case may set several dates and tests only
    // one.
    TaskTexts::Field field;
    char const* read;  // the field's text as read
};

class MidnightEnds : public testing::TestWithParam<MidnightCase> { };

// A date-time at midnight that ends something (a finish, an actual finish, a
// finish constraint, a deadline) is the end of the working day before, as
// the programs that write it so mean it; a start, a start constraint, a
// moment that ends where it starts and any other time stay as they are.
// The calendar takes Friday 2024-03-08 off.
TEST_P(MidnightEnds, AreTheEndOfTheWorkingDayBefore)
{
    MidnightCase const& c = GetParam();
    // The calendar gives no weekdays and no working times, so the defaults apply: Monday to
    // Friday, ending at 17:00. Only the day off on the 8th is added.
    ProjectRef p = read("<Project><Calendars><Calendar><UID>1</UID><Exceptions><Exception><TimePeriod>"
                        "<FromDate>2024-03-08T00:00:00</FromDate><ToDate>2024-03-08T23:59:00</ToDate></TimePeriod>"
                        "<Type>1</Type><DayWorking>0</DayWorking></Exception></Exceptions></Calendar></Calendars>"
                        "<Tasks><Task><UID>7</UID>" +
        c.body + "</Task></Tasks></Project>");
    ASSERT_EQ(p->tasks.size(), 1u);
    ProjectTask const& t = p->tasks[0];
    // Any field not named in this chain is compared as the start, so a case for a further date
    // needs its own branch here.
    DateText const& value = c.field == TaskTexts::Finish ? t.finish
        : c.field == TaskTexts::ActualFinish             ? t.actualFinish
        : c.field == TaskTexts::Deadline                 ? t.deadline
        : c.field == TaskTexts::ConstraintDate           ? t.constraintDate
                                                         : t.start;
    EXPECT_EQ(value.text(), c.read);
}

// Monday 2024-03-11 at midnight goes back over the weekend and the Friday off to Thursday the 7th
// at 17:00. One second past midnight is an ordinary time and stays. The same constraint date moves
// under type 7, a finish constraint, but not under type 4, a start constraint. A finish equal to
// its start stays too, or the task would end before it begins.
INSTANTIATE_TEST_SUITE_P(Table, MidnightEnds,
    testing::Values(
        MidnightCase {"finish_after_a_day", "<Start>2024-03-05T08:00:00</Start><Finish>2024-03-06T00:00:00</Finish>",
            TaskTexts::Finish, "2024-03-05T17:00:00"},
        MidnightCase {"finish_past_a_day_off", "<Start>2024-03-06T08:00:00</Start><Finish>2024-03-11T00:00:00</Finish>",
            TaskTexts::Finish, "2024-03-07T17:00:00"},
        MidnightCase {"finish_of_a_day_from_midnight",
            "<Start>2024-03-05T00:00:00</Start><Finish>2024-03-06T00:00:00</Finish>", TaskTexts::Finish,
            "2024-03-05T17:00:00"},
        MidnightCase {"moment_at_midnight", "<Start>2024-03-05T00:00:00</Start><Finish>2024-03-05T00:00:00</Finish>",
            TaskTexts::Finish, "2024-03-05T00:00:00"},
        MidnightCase {"start_at_midnight_stays",
            "<Start>2024-03-05T00:00:00</Start><Finish>2024-03-05T17:00:00</Finish>", TaskTexts::Start,
            "2024-03-05T00:00:00"},
        MidnightCase {"not_quite_midnight", "<Start>2024-03-05T08:00:00</Start><Finish>2024-03-06T00:00:01</Finish>",
            TaskTexts::Finish, "2024-03-06T00:00:01"},
        MidnightCase {"actual_finish",
            "<ActualStart>2024-03-04T08:00:00</ActualStart><ActualFinish>2024-03-06T00:00:00</ActualFinish>",
            TaskTexts::ActualFinish, "2024-03-05T17:00:00"},
        MidnightCase {
            "deadline", "<Deadline>2024-03-11T00:00:00</Deadline>", TaskTexts::Deadline, "2024-03-07T17:00:00"},
        MidnightCase {"finish_constraint",
            "<ConstraintType>7</ConstraintType><ConstraintDate>2024-03-06T00:00:00</ConstraintDate>",
            TaskTexts::ConstraintDate, "2024-03-05T17:00:00"},
        MidnightCase {"start_constraint",
            "<ConstraintType>4</ConstraintType><ConstraintDate>2024-03-06T00:00:00</ConstraintDate>",
            TaskTexts::ConstraintDate, "2024-03-06T00:00:00"}),
    CaseLabel());

TEST(ReadProjectXml, LinksWithoutPredecessorAreDropped)
{
    ProjectRef holder;
    ProjectTask const& t = taskOf(holder,
        "<PredecessorLink><Type>0</Type></PredecessorLink><PredecessorLink>"
        "<PredecessorUID>2</PredecessorUID><LagFormat>7</LagFormat></PredecessorLink>");
    // Only the link that names a predecessor is left; without one, a link's type has nothing to
    // apply to.
    ASSERT_EQ(t.predecessorLinks.size(), 1u);
    EXPECT_EQ(t.predecessorLinks[0].predecessorUid, "2");
}

TEST(ReadProjectXml, ProjectFieldsFallBackAndConvert)
{
    ProjectRef p = readFixture("fields_and_costs.xml");
    EXPECT_EQ(p->name, "Costs");
    EXPECT_EQ(p->currency, "EUR");
    EXPECT_EQ(p->projectCost, 12345.67);
    EXPECT_EQ(p->minutesPerDay, 450);
    EXPECT_TRUE(p->newTasksAreManual);
    EXPECT_EQ(p->statusDate.text(), "2025-03-14T17:00:00");
    // An empty Name gives way to the Title, and Start and Finish give the plan's dates. Zero
    // minutes per day and a zero cost are read as not given, and a currency of one space as empty.
    ProjectRef q = read("<Project><Name></Name><Title>T</Title><Start>2025-01-02</Start><Finish>2025-02-03</Finish>"
                        "<MinutesPerDay>0</MinutesPerDay><Cost>0</Cost><CurrencyCode> </CurrencyCode></Project>");
    EXPECT_EQ(q->name, "T");
    EXPECT_EQ(q->startDate.text(), "2025-01-02");
    EXPECT_EQ(q->endDate.text(), "2025-02-03");
    EXPECT_FALSE(q->minutesPerDay);
    EXPECT_FALSE(q->projectCost);
    EXPECT_TRUE(q->currency.empty());
}

TEST(ReadProjectXml, CustomFieldDefinitions)
{
    ProjectRef p = readFixture("fields_and_costs.xml");
    struct Expected {
        // Views are enough here, as they point to literals. The names are compared with what the
        // reader stores, which has its own strings.
        std::string_view fieldId, name, fieldName, cfType;
        FieldType type;
        std::vector<std::string_view> options;
    };
    // The cfType column is the code in the file, empty when there is none. Effort shows which one
    // wins: its field name is Text2, but code 18 makes it a number.
    std::vector<Expected> const expected = {
        {"188743734", "Phase", "Text1", "", FieldType::DROPDOWN, {"Design", "Build"}},
        {"188743731", "Region", "Outline Code1", "", FieldType::DROPDOWN, {"North", "South"}},
        {"188743767", "Budget", "Number1", "", FieldType::NUMBER, {}},
        {"188743945", "Due", "Date1", "4", FieldType::DATE, {}},
        {"188743752", "Flag1", "Flag1", "", FieldType::CHECKBOX, {}},
        {"188743768", "Effort", "Text2", "18", FieldType::NUMBER, {}},
    };
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(p->extendedAttributes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ExtendedAttribute const& f = p->extendedAttributes[i];
        // Adds the field's name to each failure in this round, since the checks are the same for
        // all fields.
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(f.fieldId, expected[i].fieldId);
        EXPECT_EQ(f.name, expected[i].name);
        EXPECT_EQ(f.fieldName, expected[i].fieldName);
        EXPECT_EQ(f.cfType, expected[i].cfType);
        EXPECT_EQ(f.fieldType, expected[i].type);
        std::vector<std::string_view> options;
        for (auto const& o : f.options) options.push_back(o.view());
        EXPECT_EQ(options, expected[i].options);
        // The value list and the options are two forms of the same choices, so they must have the
        // same length.
        EXPECT_EQ(f.valueList.size(), expected[i].options.size());
    }
    // The ids of the choices are kept from the file and not numbered anew.
    EXPECT_EQ(p->extendedAttributes[1].valueList[1].id, "12");
}

struct FieldTypeCase {
    char const* label;
    std::string definition;
    FieldType type;
};

class FieldTypes : public testing::TestWithParam<FieldTypeCase> { };

TEST_P(FieldTypes, FollowTheCodeThenTheName)
{
    // The definition is placed after a field id and an alias that never change, so the type can
    // only come from the part under test.
    ProjectRef p = read("<Project><ExtendedAttributes><ExtendedAttribute><FieldID>1</FieldID><Alias>F</Alias>" +
        GetParam().definition + "</ExtendedAttribute></ExtendedAttributes></Project>");
    ASSERT_EQ(p->extendedAttributes.size(), 1u);
    EXPECT_EQ(p->extendedAttributes[0].fieldType, GetParam().type);
}

// A list of values wins over the code, and the code wins over the name: Number2 with code 5 is
// text. Without a code the name decides, trimmed and in any case, but only with a number after it,
// so "Number" alone is text. The code is also read when its element is spelled CfType. Codes
// without an entry give text.
INSTANTIATE_TEST_SUITE_P(Table, FieldTypes,
    testing::Values(FieldTypeCase {"code_4", "<CFType>4</CFType>", FieldType::DATE},
        FieldTypeCase {"code_6", "<CFType>6</CFType>", FieldType::DATE},
        FieldTypeCase {"code_7", "<CFType>7</CFType>", FieldType::DATE},
        FieldTypeCase {"code_9", "<CFType>9</CFType>", FieldType::DATE},
        FieldTypeCase {"code_15", "<CFType>15</CFType>", FieldType::NUMBER},
        FieldTypeCase {"code_18", "<CfType>18</CfType>", FieldType::NUMBER},
        FieldTypeCase {"code_17", "<CFType>17</CFType>", FieldType::CHECKBOX},
        FieldTypeCase {"code_5", "<CFType>5</CFType><FieldName>Number2</FieldName>", FieldType::TEXT},
        FieldTypeCase {"code_21", "<CFType>21</CFType>", FieldType::TEXT},
        FieldTypeCase {"code_unknown", "<CFType>99</CFType>", FieldType::TEXT},
        FieldTypeCase {"name_cost", "<FieldName> cost10 </FieldName>", FieldType::NUMBER},
        FieldTypeCase {"name_start", "<FieldName>Start3</FieldName>", FieldType::DATE},
        FieldTypeCase {"name_finish", "<FieldName>FINISH4</FieldName>", FieldType::DATE},
        FieldTypeCase {"name_flag", "<FieldName>Flag20</FieldName>", FieldType::CHECKBOX},
        FieldTypeCase {"name_duration", "<FieldName>Duration2</FieldName>", FieldType::TEXT},
        FieldTypeCase {"name_without_digits", "<FieldName>Number</FieldName>", FieldType::TEXT},
        FieldTypeCase {"list_wins",
            "<CFType>4</CFType><ValueList><Value><ID>1</ID><Value>a</Value></Value></ValueList>", FieldType::DROPDOWN}),
    CaseLabel());

TEST(ReadProjectXml, CustomValuesAndCosts)
{
    ProjectRef p = readFixture("fields_and_costs.xml");
    ASSERT_EQ(p->tasks.size(), 2u);
    // Takes the values as pairs in the order of the file, so the comparison also covers their
    // order.
    auto valuesOf = [](ProjectTask const& t) {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto const& v : t.extendedValues) out.emplace_back(v.fieldId.str(), v.value.str());
        return out;
    };
    ProjectTask const& costed = p->tasks[0];
    // The ids 188743999 and 188743777 are not among the definitions that the test of custom fields
    // expects from this same fixture. Their values are read nevertheless, so nothing the file
    // holds for a task is lost.
    EXPECT_EQ(valuesOf(costed),
        (std::vector<std::pair<std::string, std::string>> {
            {"188743734", "Build"},
            {"188743731", "South"},
            {"188743767", "1250.50"},
            {"188743945", "2025-04-30"},
            {"188743768", "3"},
            {"188743999", "Hidden choice"},
            {"188743752", "1"},
            {"188743777", "free text"},
        }));
    EXPECT_EQ(costed.plannedCost, 2500.5);
    EXPECT_FALSE(costed.fixedCost);
    EXPECT_EQ(costed.baselineCost, 999);
    EXPECT_EQ(costed.baselineStart.text(), "2025-02-03T08:00:00");
    EXPECT_EQ(costed.baselineFinish.text(), "2025-02-07T17:00:00");

    // A number field whose value is not a number keeps its text, as "about 3" shows.
    ProjectTask const& uncosted = p->tasks[1];
    EXPECT_EQ(valuesOf(uncosted),
        (std::vector<std::pair<std::string, std::string>> {
            {"188743734", "Fallback"}, {"188743767", "about 3"}, {"188743768", "45"}}));
    EXPECT_EQ(uncosted.baselineCost, 42);
    EXPECT_TRUE(uncosted.baselineStart.empty());
}

struct NumberValueCase {
    std::string value;
    std::string_view expected;
};

class NumberValues : public testing::TestWithParam<NumberValueCase> { };

TEST_P(NumberValues, LoseSignsSeparatorsAndUnits)
{
    ProjectRef holder;
    // The field is defined as Number1 because the cleaning is for number fields, and the task
    // holds just the one value.
    holder =
        read("<Project><ExtendedAttributes><ExtendedAttribute><FieldID>9</FieldID><FieldName>Number1</FieldName>"
             "</ExtendedAttribute></ExtendedAttributes><Tasks><Task><UID>1</UID><ExtendedAttribute><FieldID>9</FieldID>"
             "<Value>" +
            GetParam().value + "</Value></ExtendedAttribute></Task></Tasks></Project>");
    ASSERT_EQ(holder->tasks[0].extendedValues.size(), 1u);
    EXPECT_EQ(holder->tasks[0].extendedValues[0].value, GetParam().expected);
}

// A currency sign, the thousands separators and a known unit are removed: "$1,250.50" becomes
// "1250.50". An unknown unit such as weeks leaves the whole text unchanged. The Spanish word is
// split into two literals because the A after \x8D would otherwise be read as part of the hex
// escape.
INSTANTIATE_TEST_SUITE_P(Table, NumberValues,
    testing::Values(NumberValueCase {"$1,250.50", "1250.50"}, NumberValueCase {"\xE2\x82\xAC 12", "12"},
        NumberValueCase {"\xC2\xA3-3.5", "-3.5"}, NumberValueCase {"3 days", "3"}, NumberValueCase {"2 Hrs.", "2"},
        NumberValueCase {"5 D\xC3\x8D"
                         "AS",
            "5"},
        NumberValueCase {"1.5 minutes", "1.5"}, NumberValueCase {"45 %", "45"}, NumberValueCase {"about 3", "about 3"},
        NumberValueCase {"1.", "1."}, NumberValueCase {"3 weeks", "3 weeks"}));

TEST(ReadProjectXml, ResourcesAndAssignments)
{
    ProjectRef p = readFixture("fields_and_costs.xml");
    ASSERT_EQ(p->resources.size(), 3u);
    ProjectResource const& ana = p->resources[0];
    EXPECT_EQ(ana.uid, "1");
    EXPECT_EQ(ana.type, ResourceType::Work);
    EXPECT_EQ(ana.initials, "A");
    EXPECT_EQ(ana.group, "Crew");
    EXPECT_EQ(ana.email, "ana@example.com");
    // Zero units are a value in their own right and differ from none given, which is how the
    // material resource below reads.
    EXPECT_EQ(ana.maxUnits, 0);
    EXPECT_EQ(ana.standardRate, 50.5);
    EXPECT_EQ(ana.standardRateFormat, 2);
    EXPECT_FALSE(ana.overtimeRate);
    EXPECT_EQ(ana.costPerUse, 15);
    // A material has a label for its unit but no maximum; the label stays empty for the cost
    // resource.
    EXPECT_EQ(p->resources[1].type, ResourceType::Material);
    EXPECT_EQ(p->resources[1].materialLabel, "m3");
    EXPECT_FALSE(p->resources[1].maxUnits);
    EXPECT_EQ(p->resources[2].type, ResourceType::Cost);
    EXPECT_TRUE(p->resources[2].materialLabel.empty());

    // Units over 100 are cut to 100. These are the two entries with 100, which the single warning
    // below counts together. An assignment without units stays without, instead of counting as
    // 100.
    std::vector<Assignment> const expected = {
        {"1", "1", 33}, {"1", "2", 100}, {"2", "1", std::nullopt}, {"2", "3", 100}};
    EXPECT_EQ(p->assignments.toVector(), expected);
    EXPECT_EQ(warningsOf(*p),
        std::vector<std::string> {
            "2 assignments had over-allocated resources in the source (>100%); clamped to 100%."});
}

TEST(ReadProjectXml, DerivedCalendarWithExceptions)
{
    ProjectRef p = readFixture("calendars.xml");
    ASSERT_NE(p->calendar, nullptr);
    ProjectCalendar const& c = *p->calendar;
    EXPECT_EQ(c.uid, "3");
    EXPECT_EQ(c.name, "Site");
    // Workdays count from 0 for Sunday, so this calendar works from Sunday to Friday.
    EXPECT_EQ(c.workDays, (std::vector<int> {0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(c.exceptions.size(), 4u);
    EXPECT_EQ(c.exceptions[0].name, "Christmas");
    // The day is kept without a time for the editor, and the full date and time of the file is
    // kept beside it.
    EXPECT_EQ(c.exceptions[0].from.text(), "2025-12-25");
    EXPECT_EQ(c.exceptions[0].to.text(), "2025-12-26");
    EXPECT_EQ(c.exceptions[0].fromDateTime.text(), "2025-12-25T00:00:00");
    EXPECT_FALSE(c.exceptions[0].working);
    EXPECT_TRUE(isSimpleException(c.exceptions[0]));
    // The details of a recurrence are stored as the texts of the file. The editor does not apply
    // them, but a save has to write them back.
    CalendarException const& newYear = c.exceptions[1];
    EXPECT_EQ(newYear.enteredByOccurrences, "1");
    EXPECT_EQ(newYear.occurrences, "6");
    EXPECT_EQ(newYear.type, "5");
    EXPECT_EQ(newYear.period, "1");
    EXPECT_EQ(newYear.month, "0");
    EXPECT_EQ(newYear.monthDay, "1");
    EXPECT_FALSE(isSimpleException(newYear));
    CalendarException const& mondays = c.exceptions[2];
    EXPECT_EQ(mondays.daysOfWeek, "2");
    EXPECT_TRUE(mondays.working);
    // An exception that works brings its own hours, here a morning only, and is not merely a day
    // switched on.
    EXPECT_EQ(mondays.workingTimes.toVector(), (std::vector<WorkingTime> {{"08:00:00", "12:00:00"}}));
    CalendarException const& dated = c.exceptions[3];
    EXPECT_EQ(dated.from.text(), "2025-06-07");
    EXPECT_TRUE(dated.working);
    EXPECT_EQ(dated.workingTimes.toVector(), (std::vector<WorkingTime> {{"09:00:00", "13:00:00"}}));
    // The two repeating exceptions are the yearly one and the one on set weekdays; the dated ones
    // are not counted. Alternate work weeks get a warning of their own because, unlike the
    // exceptions, they are lost on saving.
    EXPECT_EQ(warningsOf(*p),
        (std::vector<std::string> {
            "2 calendar exceptions repeat (yearly, monthly or on set weekdays), which the editor does not apply "
            "when it reschedules. They are kept in the file when you save.",
            "The calendar has alternate work weeks, which the editor does not apply and a save does not keep."}));
}

// A dated exception given both as an Exception and as an older WeekDay of
// DayType 0 is one exception, whichever comes first in the file, and so is
// an Exception without a Type beside the same one with Type 1 (the writer
// writes a missing Type as 1). A recurring exception and a WeekDay on its
// first day stay two: the recurrence is not the day.
TEST(ReadProjectXml, ExceptionsGivenTwiceAreOne)
{
    ProjectRef p = readFixture("exceptions_twice.xml");
    ASSERT_NE(p->calendar, nullptr);
    // Dates, name and type go into one text per exception, so the expected list shows at a glance
    // which entries were merged and which stayed.
    std::vector<std::string> seen;
    for (auto const& e : p->calendar->exceptions)
        seen.push_back(e.from.text() + ".." + e.to.text() + " " + e.name.str() + " " + e.type.str());
    // May Day has no type and still appears once. The date 2024-12-25 appears twice: as the first
    // day of a recurrence that runs to 2026 and as a single day at the end.
    EXPECT_EQ(seen,
        (std::vector<std::string> {"2024-03-11..2024-03-12 Trade fair 1", "2024-03-16..2024-03-16 Saturday shift 1",
            "2024-05-01..2024-05-01 May Day ", "2024-12-25..2026-12-25 Christmas 5", "2024-04-01..2024-04-01  ",
            "2024-12-25..2024-12-25  "}));
}

TEST(ReadProjectXml, CalendarChoiceAndFallbacks)
{
    // No CalendarUID: the first base calendar; without a base flag, the first.
    ProjectRef p =
        read("<Project><Calendars><Calendar><UID>4</UID></Calendar><Calendar><UID>5</UID><Name>B</Name>"
             "<IsBaseCalendar>1</IsBaseCalendar><BaseCalendarUID>5</BaseCalendarUID></Calendar></Calendars></Project>");
    // Calendar 5 is taken although 4 comes first, because it is marked as a base. It names itself
    // as its own base, which must not send the reader round in circles.
    EXPECT_EQ(p->calendar->uid, "5");
    EXPECT_EQ(p->calendar->workDays, (std::vector<int> {1, 2, 3, 4, 5}));
    p = read("<Project><Calendars><Calendar><Name>Only</Name><WeekDays>"
             "<WeekDay><DayType>2</DayType><DayWorking>0</DayWorking></WeekDay><WeekDay><DayType>3</"
             "DayType><DayWorking>0</DayWorking></WeekDay>"
             "<WeekDay><DayType>4</DayType><DayWorking>0</DayWorking></WeekDay><WeekDay><DayType>5</"
             "DayType><DayWorking>0</DayWorking></WeekDay>"
             "<WeekDay><DayType>6</DayType><DayWorking>0</DayWorking></WeekDay></WeekDays>"
             "<Exceptions><Exception><TimePeriod><FromDate>2025-01-06T00:00:00</FromDate><ToDate>2025-01-03T23:59:00</"
             "ToDate>"
             "</TimePeriod><Name>backwards</Name></Exception></Exceptions></Calendar></Calendars></Project>");
    // A calendar without a UID gets "1". The day types 2 to 6 stand for the workdays 1 to 5, so
    // switching them off leaves no workday at all.
    EXPECT_EQ(p->calendar->uid, "1");
    EXPECT_EQ(p->calendar->name, "Only");
    EXPECT_TRUE(p->calendar->workDays.empty());
    // An exception that ends before it begins cannot be a plain run of days and is counted with
    // the repeating ones. The empty week is kept as read, and the warning says which days are used
    // instead.
    EXPECT_EQ(warningsOf(*p),
        (std::vector<std::string> {
            "1 calendar exception repeats (yearly, monthly or on set weekdays), which the editor does not apply "
            "when it reschedules. It is kept in the file when you save.",
            "The calendar has no working weekdays, so the editor reschedules on Monday to Friday instead."}));
}

TEST(ReadProjectXml, BlankNamesAreCountedOnce)
{
    ProjectRef p = read("<Project><Tasks><Task><UID>1</UID></Task><Task><UID>2</UID><Name> </Name></Task>"
                        "<Task><UID>3</UID><Name>Untitled Task</Name></Task></Tasks></Project>");
    // Two of the three tasks are counted. The third really has the name "Untitled Task" in the
    // file, so it is not blank and must not be reported.
    EXPECT_EQ(warningsOf(*p),
        std::vector<std::string> {"2 tasks had a blank name in the source file and were imported as \"Untitled Task\". "
                                  "Search the project's task list to rename them."});
    p = read("<Project><Tasks><Task><UID>1</UID></Task></Tasks></Project>");
    // The first 47 characters are enough to show that a single task gets the singular wording.
    EXPECT_EQ(warningsOf(*p)[0].substr(0, 47), "1 task had a blank name in the source file and ");
}

// A blank row (IsNull 1) holds no task: it is skipped, so the summary above
// it keeps the rows below it as its subtasks, and it counts as no blank name.
TEST(ReadProjectXml, BlankRowsAreNotTasks)
{
    ProjectRef p = read("<Project><Tasks>"
                        "<Task><UID>1</UID><Name>Phase</Name><OutlineLevel>1</OutlineLevel><Summary>1</Summary></Task>"
                        "<Task><UID>2</UID><Name>Design</Name><OutlineLevel>2</OutlineLevel></Task>"
                        "<Task><UID>3</UID><ID>3</ID><IsNull>1</IsNull><CreateDate>2024-03-01T08:00:00</CreateDate>"
                        "</Task>"
                        "<Task><UID>4</UID><Name>Build</Name><OutlineLevel>2</OutlineLevel>"
                        "<PredecessorLink><PredecessorUID>2</PredecessorUID></PredecessorLink></Task>"
                        "<Task><UID>5</UID><Name>Kept</Name><IsNull>0</IsNull></Task>"
                        "</Tasks></Project>");
    std::vector<std::string> uids;
    for (auto const& t : p->tasks) uids.push_back(t.uid.str());
    EXPECT_EQ(uids, (std::vector<std::string> {"1", "2", "4", "5"}));
    // The blank row has no outline level, and a task without one would count as level 1. Kept as a
    // task, it would end the phase after Design and leave Build outside.
    EXPECT_TRUE(hasSubtasks(p->tasks, 0));
    // The end is one past the last subtask: Phase is 0, Design 1, Build 2, and Kept at 3 is
    // outside again.
    EXPECT_EQ(subtreeEnd(p->tasks, 0), 3u);
    EXPECT_TRUE(p->warnings.empty());
}

TEST(ReadProjectXml, NotesInRtfHtmlAndPlainText)
{
    ProjectRef p = readFixture("notes.xml");
    ASSERT_EQ(p->tasks.size(), 4u);
    EXPECT_EQ(p->tasks[0].notes, "**Done**\nnext");
    EXPECT_EQ(p->tasks[0].notesOriginal.view().substr(0, 5), "{\\rtf");
    EXPECT_EQ(p->tasks[1].notes, "One\n\nTwo & **three**");
    EXPECT_EQ(p->tasks[1].notesOriginal, "<p>One</p><p>Two &amp; <b>three</b></p>");
    // Plain notes are not tidied: the CRLF stays, and no original is kept because nothing was
    // converted.
    EXPECT_EQ(p->tasks[2].notes, "Caf\xC3\xA9 1 < 2\r\nline 2");
    EXPECT_TRUE(p->tasks[2].notesOriginal.empty());
    EXPECT_TRUE(p->tasks[3].notes.empty());
}

// The same plan saved in each encoding reads the same.
// Characters XML cannot carry (which a save leaves out) are gone from every
// text read, so a task's texts read back from a save as they read from the
// file: its uid, and its notes, which are told apart (plain, HTML or RTF) by
// how they begin.
TEST(ReadProjectXml, TextsHoldNoCharacterASaveLeavesOut)
{
    ProjectRef holder;
    ProjectTask const& rtf =
        taskOf(holder, "<Notes>\x01{\\rtf1 {\\b Done}\\par next}</Notes><Name>A\x1E</Name><ID>4\x02</ID>");
    // The stray character in front would hide the RTF beginning, so it has to go before the kind
    // of notes is decided. The original is kept without it as well.
    EXPECT_EQ(rtf.notes, "**Done**\nnext");
    EXPECT_EQ(rtf.notesOriginal, "{\\rtf1 {\\b Done}\\par next}");
    EXPECT_EQ(rtf.name, "A");
    EXPECT_EQ(rtf.id, "4");
    // A UID that consists only of such a character is empty once cleaned, and its task is then
    // skipped like one without a UID.
    ProjectRef p = read("<Project><Tasks><Task><UID>2\x1E</UID></Task><Task><UID>\x1E</UID></Task></Tasks></Project>");
    ASSERT_EQ(p->tasks.size(), 1u);
    EXPECT_EQ(p->tasks[0].uid, "2");
    // With 99 characters in front, the tag would run past the first 100 that are searched for
    // HTML. The notes are recognised because the characters are removed first.
    ProjectTask const& html = taskOf(holder, "<Notes>" + std::string(99, '\x01') + "&lt;b&gt;Bold&lt;/b&gt;</Notes>");
    EXPECT_EQ(html.notes, "**Bold**");
    // These are a form feed and U+FFFF, neither of which XML allows. The literal is split because
    // the b that follows would be read as a hex digit.
    ProjectTask const& plain = taskOf(holder,
        "<Notes>a\x0C\xEF\xBF\xBF"
        "b</Notes>");
    EXPECT_EQ(plain.notes, "ab");
    EXPECT_TRUE(plain.notesOriginal.empty());
}

TEST(ReadProjectXml, EncodingsWithAndWithoutByteOrderMarks)
{
    // The text holds characters of two and of four bytes in UTF-8, so the UTF-16 forms need both
    // single units and a surrogate pair.
    std::string const text = "<?xml version=\"1.0\"?><Project><Name>Caf\xC3\xA9 \xF0\x9F\x93\x85</Name><Tasks><Task>"
                             "<UID>1</UID><Name>\xC3\x84rger</Name></Task></Tasks></Project>";
    auto utf16 = [&](bool bigEndian) {
        std::u32string codePoints;
        for (std::size_t i = 0; i < text.size();) {
            auto const b = static_cast<unsigned char>(text[i]);
            // The first byte of a character tells its length: below 0x80 one byte, below 0xE0 two,
            // below 0xF0 three, otherwise four. This relies on the text above being well-formed
            // UTF-8.
            std::size_t const n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
            // Each further byte adds its low six bits: F0 9F 93 85 becomes U+1F4C5.
            for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            codePoints.push_back(c);
            i += n;
        }
        // The byte order mark comes first, in the same byte order as the units that follow.
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        auto unit = [&](char16_t u) {
            char const hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out += bigEndian ? std::string {hi, lo} : std::string {lo, hi};
        };
        for (char32_t c : codePoints) {
            if (c < 0x10000)
                unit(static_cast<char16_t>(c));
            else {
                // Above U+FFFF a character takes two units: for U+1F4C5 the rest after subtracting
                // 0x10000 is 0xF4C5, its upper bits give 0xD83D and its lower ten bits 0xDCC5.
                unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
        }
        return out;
    };
    // The four forms are UTF-8 without and with a mark, then UTF-16 with the low byte first and
    // with the high byte first.
    for (std::string const& bytes : {text, "\xEF\xBB\xBF" + text, utf16(false), utf16(true)}) {
        ProjectXmlRead r = readProjectXmlBytes(bytes);
        ASSERT_EQ(test::errorOf(r), "");
        EXPECT_EQ(test::planOf(r)->name, "Caf\xC3\xA9 \xF0\x9F\x93\x85");
        EXPECT_EQ(test::planOf(r)->tasks[0].name, "\xC3\x84rger");
    }
}

TEST(ReadProjectXml, BadInputIsAParseErrorNeverACrash)
{
    std::string binary;
    // The factor 7919 is odd, so each run of 256 bytes holds every byte value once. The input
    // looks random but is the same in each run.
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) % 256));
    std::string deep = "<Project>";
    // The tags are never closed, and there are so many that a reader going one call deeper for
    // each could exhaust its stack.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    // The length is given for the UTF-16 input because the literal contains NUL bytes, at which a
    // plain C string would end.
    for (std::string const& input : {std::string(), std::string("<Project><Tasks><Task><UID>1</UI"), binary, deep,
             std::string("\xFF\xFE<\0P\0", 6), std::string("<Project>&#0;</Project")}) {
        ProjectXmlRead r = readProjectXmlBytes(input);
        // Each input must give a refusal with a sentence for the user. The empty input is one of
        // them and does not count as an empty plan.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.code(), RefusalCode::Unreadable);
        EXPECT_FALSE(r.sentence().empty());
    }
}

// Reading where the bytes lie gives what reading a copy gives; text that is
// not well formed is answered `spoiled`, so that the caller asks a copy for
// the reason with its line and column.
TEST(ReadProjectXml, InPlaceReadsAsACopyDoes)
{
    std::vector<std::string> files;
    for (char const* fixture : {"calendars.xml", "fields_and_costs.xml", "notes.xml", "written_plan.xml"})
        files.push_back(readFile(std::string(VENDRIX_FIXTURES_DIR) + "/" + fixture));
    // Whatever lies in the samples folder takes part, so a new sample is covered without a change
    // here.
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR))
        files.push_back(readFile(entry.path().string()));
    std::string const small = "<Project><Name>Caf\xC3\xA9</Name><Tasks><Task><UID>1</UID></Task></Tasks></Project>";
    files.push_back("\xEF\xBB\xBF" + small);
    files.push_back(small + "\xFF");  // not UTF-8: decoded into a copy first
    files.push_back(std::string("\xFF\xFE<\0P\0/\0>\0", 10));  // UTF-16
    std::string deep = "<Project>";
    // 150 levels are over the limit of 100 but well formed. So this file is refused with a reason
    // in both ways of reading and is not reported as spoiled.
    for (int i = 0; i < 150; ++i) deep += "<a>";
    for (int i = 0; i < 150; ++i) deep += "</a>";
    files.push_back(deep + "</Project>");
    files.push_back("");
    files.push_back("<?xml version=\"1.0\"?>");

    // One reader serves all the files in turn, so anything left over from one reading would show
    // up as a difference in the next.
    ProjectXmlReader inPlace;
    for (std::string const& file : files) {
        ProjectXmlRead const copy = readProjectXmlBytes(file);
        // Reading in place needs room behind the text: the zero bytes are added to the buffer, but
        // the size passed on is that of the file alone.
        std::string bytes = file + std::string(xmlReadPadding, '\0');
        ProjectXmlRead const read = inPlace.readBytesInPlace(bytes.data(), file.size());
        EXPECT_FALSE(test::isSpoiled(read)) << file.substr(0, 80);
        EXPECT_EQ(test::errorOf(read), test::errorOf(copy));
        // Both ways must agree on whether there is a plan before the two plans are compared, as a
        // refusal has none.
        ASSERT_EQ(test::planOf(read) != nullptr, test::planOf(copy) != nullptr) << file.substr(0, 80);
        if (test::planOf(copy)) {
            EXPECT_TRUE(*test::planOf(read) == *test::planOf(copy)) << test::planOf(copy)->name.view();
        }

        // Straight to a snapshot, which the page adopts as the very plan.
        std::string again = file + std::string(xmlReadPadding, '\0');
        std::string snapshot;
        PlanSnapshotStream stream(snapshot);
        // This reading gets a fresh copy of the bytes, because the earlier one was free to change
        // its buffer.
        Result<> const streamed = inPlace.snapshotBytesInPlace(again.data(), file.size(), stream);
        EXPECT_EQ(test::errorOf(streamed), test::errorOf(copy));
        if (test::planOf(copy)) {
            PlanSnapshotRead const adopted = readPlanSnapshot(snapshot);
            // The snapshot has to be accepted by its own reader as well, so writer and reader of
            // snapshots are tested together here.
            ASSERT_NE(test::planOf(adopted), nullptr) << test::errorOf(adopted);
            EXPECT_TRUE(*test::planOf(adopted) == *test::planOf(copy)) << test::planOf(copy)->name.view();
        }
    }

    // The kinds of damage are a tag cut off, an end tag of another name, a space inside a name, a
    // byte that is not UTF-8 after a cut, and a NUL. The last needs its length of 35, or the
    // string would end at the NUL.
    for (std::string const& malformed : {std::string("<Project><Tasks><Task><UID>1</UI"),
             std::string("<Project>\r\n<Name>A</Title></Project>"), std::string("<Project><Na me/></Project>"),
             small.substr(0, 40) + "\xFF", std::string("<Project><Name>A\0B</Name></Project>", 35)}) {
        std::string bytes = malformed + std::string(xmlReadPadding, '\0');
        ProjectXmlRead const read = inPlace.readBytesInPlace(bytes.data(), malformed.size());
        EXPECT_TRUE(test::isSpoiled(read)) << malformed;
        EXPECT_EQ(test::planOf(read), nullptr);
        // Spoiled is neither a plan nor a refusal: there is no reason in it, which is why the copy
        // is asked for one on the next line.
        EXPECT_EQ(test::errorOf(read), "");
        EXPECT_NE(test::errorOf(readProjectXmlBytes(malformed)), "");
        if (malformed.find('\0') != std::string::npos) {
            // The NUL stands after "<Project><Name>A", which is 16 characters, so it is reported
            // at column 17.
            EXPECT_EQ(test::errorOf(readProjectXmlBytes(malformed)),
                "The XML is not well formed: it holds a NUL character, which XML does not allow (line 1, column 17).");
        }
        std::string again = malformed + std::string(xmlReadPadding, '\0');
        std::string snapshot;
        PlanSnapshotStream stream(snapshot);
        // The way through the snapshot must give the same answer, although it writes its output
        // while it reads.
        EXPECT_TRUE(test::isSpoiled(inPlace.snapshotBytesInPlace(again.data(), malformed.size(), stream))) << malformed;
    }
}

// Elements nested `levels` deep, with a little text at the bottom.
std::string nest(int levels)
{
    std::string out;
    for (int i = 0; i < levels; ++i) out += "<d>";
    out += "x";
    for (int i = 0; i < levels; ++i) out += "</d>";
    return out;
}

// Tasks enough that their snapshot leaves in several parts before the last.
std::string manyTasks(int count)
{
    std::string out;
    // The uids run from 1 to the count, so a caller that adds a task of its own must give it a
    // higher one, as the cases with 9999 and 400 do.
    for (int i = 1; i <= count; ++i)
        out += "<Task><UID>" + std::to_string(i) + "</UID><Name>Task " + std::to_string(i) +
            "</Name><Start>2024-03-04T08:00:00</Start><Finish>2024-03-04T17:00:00</Finish></Task>";
    return out;
}

struct DepthCase {
    char const* label;
    std::string before;  // the nest goes between before and after
    std::string after;
    // The root counts as depth 1: in Project > Tasks > Task > Extra the parent lies at 4. A wrong
    // number here would move the nest off the limit and make the case test nothing.
    int parentDepth;  // how deep the nest's parent lies
    // Holds only when enough tasks come before the deep nest to fill a part; a refusal earlier in
    // the file leaves nothing sent.
    bool refusedAfterParts = false;  // parts of the snapshot leave before the refusal
};

class NestingLimit : public testing::TestWithParam<DepthCase> { };

// Wherever deep nesting lies (in what the reader reads, in what it skips, in
// the tasks or around them), every way of reading refuses it with the same
// reason, and accepts the same file one level shallower. A refusal after
// parts of the snapshot left still refuses: the receiver drops the parts.
TEST_P(NestingLimit, IsTheSameWhereverTheNestingLies)
{
    DepthCase const& c = GetParam();
    for (int const deepest : {maxXmlDepth, maxXmlDepth + 1}) {
        // The nest fills up what is missing to the wanted depth: under a parent at 4 it is 96
        // levels for the accepted file and 97 for the refused one.
        std::string const file = c.before + nest(deepest - c.parentDepth) + c.after;
        bool const refused = deepest > maxXmlDepth;
        std::string const reason = refused ? "Its elements are nested more than 100 deep." : "";
        SCOPED_TRACE(std::to_string(deepest));

        ProjectXmlRead const copy = readProjectXml(file);
        EXPECT_EQ(test::errorOf(copy), reason);
        EXPECT_EQ(test::planOf(copy) == nullptr, refused);
        if (refused) {
            // The code is the same as for damaged XML, so only the sentence tells the two apart.
            EXPECT_EQ(copy.code(), RefusalCode::Unreadable);
        }

        ProjectXmlReader reader;
        ElementInventory inventory;
        std::string bytes = file + std::string(xmlReadPadding, '\0');
        ProjectXmlRead const inPlace = reader.readBytesInPlace(bytes.data(), file.size(), &inventory);
        EXPECT_EQ(test::errorOf(inPlace), reason);
        EXPECT_EQ(test::planOf(inPlace) == nullptr, refused);
        if (!refused) {
            // The names are compared only for an accepted file, since a refused reading stops
            // before it has seen them all.
            EXPECT_EQ(inventory.take(), elementNamesOf(file));
        }

        bytes = file + std::string(xmlReadPadding, '\0');
        std::string snapshot;
        PlanSnapshotStream stream(snapshot);
        std::vector<std::string> parts;
        // The callback takes a plain pointer for its context, so the lambda captures nothing and
        // gets the list through that pointer. Each part is copied because it is passed as a view.
        // The small size of 4096 makes parts leave early.
        stream.onPart(
            [](void* sent, std::string_view part) { static_cast<std::vector<std::string>*>(sent)->emplace_back(part); },
            &parts, 4096);
        Result<> const streamed = reader.snapshotBytesInPlace(bytes.data(), file.size(), stream);
        EXPECT_EQ(test::errorOf(streamed), reason);
        // Deep nesting is refused with its reason at once, so the caller does not have to read a
        // copy to learn it.
        EXPECT_FALSE(test::isSpoiled(streamed));
        if (refused) {
            // Checks both directions: the flagged case must have sent parts before the refusal,
            // and the others must not have.
            EXPECT_EQ(!parts.empty(), c.refusedAfterParts);
        } else {
            ASSERT_NE(test::planOf(copy), nullptr);
            // Adopted part by part, as the page adopts them.
            PlanSnapshotAdoption adoption;
            // Parts are added in the order in which they left. What never left as a part is still
            // in the snapshot string and goes in with the finish.
            for (std::string const& part : parts) EXPECT_TRUE(adoption.add(part));
            PlanSnapshotRead const adopted = adoption.finish(snapshot);
            ASSERT_NE(test::planOf(adopted), nullptr) << test::errorOf(adopted);
            EXPECT_TRUE(*test::planOf(adopted) == *test::planOf(copy));
        }
    }
}

// The places differ in how the reader treats them: fields it reads, fields it skips, the summary
// task it drops, a second group of tasks, and a root that is no project. A skipped place could
// easily go uncounted, and then the ways of reading would disagree on the same file.
INSTANTIATE_TEST_SUITE_P(Reader, NestingLimit,
    testing::Values(DepthCase {"in_an_unknown_task_field", "<Project><Tasks><Task><UID>1</UID><Extra>",
                        "</Extra></Task></Tasks></Project>", 4},
        DepthCase {"in_a_task_field_with_text", "<Project><Tasks><Task><UID>1</UID><Name>A",
            "</Name></Task></Tasks></Project>", 4},
        DepthCase {"directly_in_a_task", "<Project><Tasks><Task><UID>1</UID>", "</Task></Tasks></Project>", 3},
        DepthCase {"in_a_link",
            "<Project><Tasks><Task><UID>2</UID><PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>",
            "</LinkLag></PredecessorLink></Task></Tasks></Project>", 5},
        DepthCase {"in_a_custom_value",
            "<Project><Tasks><Task><UID>1</UID><ExtendedAttribute><FieldID>188743731</FieldID><Value>",
            "</Value></ExtendedAttribute></Task></Tasks></Project>", 5},
        DepthCase {"in_a_baseline_not_read",
            "<Project><Tasks><Task><UID>1</UID><Baseline><Number>0</Number></Baseline><Baseline><Number>1</"
            "Number><Start>",
            "</Start></Baseline></Task></Tasks></Project>", 5},
        DepthCase {"in_the_summary_tasks_link",
            "<Project><Tasks><Task><UID>0</UID><PredecessorLink><PredecessorUID>1</PredecessorUID>",
            "</PredecessorLink></Task></Tasks></Project>", 4},
        DepthCase {"in_the_summary_tasks_value", "<Project><Tasks><Task><UID>0</UID><ExtendedAttribute>",
            "</ExtendedAttribute></Task></Tasks></Project>", 4},
        DepthCase {
            "beside_the_tasks", "<Project><Tasks><Task><UID>1</UID></Task><Other>", "</Other></Tasks></Project>", 3},
        DepthCase {"in_the_second_group_of_tasks", "<Project><Tasks/><Tasks><Task><UID>1</UID><Extra>",
            "</Extra></Task></Tasks></Project>", 4},
        DepthCase {"after_the_tasks", "<Project><Tasks><Task><UID>1</UID></Task></Tasks><Resources><Resource>",
            "</Resource></Resources></Project>", 3},
        DepthCase {"before_the_tasks", "<Project><Calendars><Calendar>",
            "</Calendar></Calendars><Tasks><Task><UID>1</UID></Task></Tasks></Project>", 3},
        DepthCase {"in_the_last_of_many_tasks", "<Project><Tasks>" + manyTasks(2000) + "<Task><UID>9999</UID><Extra>",
            "</Extra></Task></Tasks></Project>", 4, true},
        DepthCase {"under_another_root", "<Plan><Tasks><Task><UID>1</UID>", "</Task></Tasks></Plan>", 3}),
    CaseLabel());

struct OutlineDepthCase {
    char const* label;
    std::string file;
    // Tells the expected outcome; the reason is the same sentence for each refused case.
    bool refused;
};

class OutlineDepthLimit : public testing::TestWithParam<OutlineDepthCase> { };

// A task more than 100 levels below the plan's top level is refused the same
// way by every way of reading, also when parts of the snapshot have left.
TEST_P(OutlineDepthLimit, RefusesTasksTooFarBelowTheTop)
{
    OutlineDepthCase const& c = GetParam();
    std::string const reason =
        c.refused ? "Its tasks are nested more than 100 levels below the top level of its outline." : "";
    ProjectXmlRead const copy = readProjectXml(c.file);
    EXPECT_EQ(test::errorOf(copy), reason);
    EXPECT_EQ(test::planOf(copy) == nullptr, c.refused);

    ProjectXmlReader reader;
    std::string bytes = c.file + std::string(xmlReadPadding, '\0');
    ProjectXmlRead const inPlace = reader.readBytesInPlace(bytes.data(), c.file.size());
    EXPECT_EQ(test::errorOf(inPlace), reason);
    EXPECT_EQ(test::planOf(inPlace) == nullptr, c.refused);

    bytes = c.file + std::string(xmlReadPadding, '\0');
    std::string snapshot;
    PlanSnapshotStream stream(snapshot);
    // The parts are thrown away. The callback is there only so that parts do leave before the
    // reader meets the task that lies too deep.
    stream.onPart([](void*, std::string_view) {}, nullptr, 4096);
    EXPECT_EQ(test::errorOf(reader.snapshotBytesInPlace(bytes.data(), c.file.size(), stream)), reason);
}

// The depth is counted from the shallowest level in the plan: level 101 over a top of 1 is 100
// below and passes, 102 does not. Two tasks both at level 2000000000 are at the top of their own
// plan and pass too. An unreadable level counts as 1, while a blank row at level 1 does not count,
// or the task at 150 would be refused.
INSTANTIATE_TEST_SUITE_P(Reader, OutlineDepthLimit,
    testing::Values(OutlineDepthCase {"staircase_to_the_limit", testing_support::outlineStaircase(101), false},
        OutlineDepthCase {"staircase_past_the_limit", testing_support::outlineStaircase(102), true},
        OutlineDepthCase {"staircase_of_every_task", testing_support::outlineStaircase(100000), true},
        OutlineDepthCase {"one_level_far_below", testing_support::outlineWideUnder(3, 102), true},
        OutlineDepthCase {"one_level_at_the_limit", testing_support::outlineWideUnder(3, 101), false},
        OutlineDepthCase {"all_tasks_far_down_alike",
            "<Project><Tasks>" + testing_support::outlineTask(1, 2000000000) +
                testing_support::outlineTask(2, 2000000000) + "</Tasks></Project>",
            false},
        OutlineDepthCase {"unreadable_levels_count_as_one",
            "<Project><Tasks>" + testing_support::outlineTask(1, 101) +
                "<Task><UID>2</UID><OutlineLevel>x</OutlineLevel></Task></Tasks></Project>",
            false},
        OutlineDepthCase {"blank_rows_do_not_count",
            "<Project><Tasks>" + testing_support::outlineTask(1, 150) +
                "<Task><UID>2</UID><IsNull>1</IsNull><OutlineLevel>1</OutlineLevel></Task></Tasks></Project>",
            false}),
    CaseLabel());

// The element inventory taken while the reader reads is the text's, in order
// of first appearance, wherever a name first appears: in a task, a link, a
// comment or CDATA in a task, the summary task, or before or after the tasks.
TEST(ReadProjectXml, InventoryWhileReadingIsTheTexts)
{
    // The files put a new name in places where it is easily missed: in a link, in the summary
    // task, beside the tasks and after them. Other names appear first in one place and again in
    // another, which must not list them twice. One name is longer than the others by far, and one
    // file has prefixes on all its elements.
    std::vector<std::string> files = {
        "<Project><Tasks><Task><UID>1</UID><Odd>1</Odd><PredecessorLink><PredecessorUID>2</PredecessorUID><Weird/>"
        "</PredecessorLink><!-- <InComment/> --><Notes><![CDATA[<InData>]]></Notes></Task><Task><UID>0</UID>"
        "<PredecessorLink><OnlyInSummary/></PredecessorLink><ExtendedAttribute><SummaryValue/></ExtendedAttribute>"
        "</Task><Extra><Deeper><Deepest/></Deeper></Extra></Tasks><Resources><Resource><UID>1</UID><Odd/><Late/>"
        "</Resource></Resources><Name>late</Name></Project>",
        "<Project><UID>9</UID><Type>1</Type><Odd/><Tasks><Task><Type>2</Type><UID>1</UID><Odd/><Early/>"
        "<ExtendedAttribute><FieldID>1</FieldID><Value>v</Value><Type>3</Type></ExtendedAttribute></Task></Tasks>"
        "<Assignments><Assignment><Early/><Value/></Assignment></Assignments></Project>",
        "<Project><Tasks><Task><UID>1</UID><AVeryLongElementNameOfMoreThanAKey>1</AVeryLongElementNameOfMoreThanAKey>"
        "</Task><Task><UID>2</UID><AVeryLongElementNameOfMoreThanAKey/></Task></Tasks>"
        "<AVeryLongElementNameOfMoreThanAKey/></Project>",
        "<p:Project><p:Tasks><p:Task><p:UID>1</p:UID><x:Name>A</x:Name></p:Task></p:Tasks></p:Project>",
        "<!DOCTYPE Project [<!-- <InDoctype/> -->]><Project><Tasks>" + manyTasks(300) +
            "<Task><UID>400</UID><LastOnly/></Task></Tasks></Project>",
    };
    for (char const* fixture : {"calendars.xml", "fields_and_costs.xml", "notes.xml", "written_plan.xml"})
        files.push_back(readFile(std::string(VENDRIX_FIXTURES_DIR) + "/" + fixture));
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR))
        files.push_back(readFile(entry.path().string()));

    ProjectXmlReader reader;
    for (std::string const& file : files) {
        std::string scratch;
        // The scratch string must stay alive while the decoded text is taken from it. The expected
        // names come from this text in a pass of their own, independent of the reader.
        std::string const text(decodeScheduleBytes(file, scratch));
        std::vector<std::string> const expected = elementNamesOf(text);
        {
            // Each way of reading gets an empty inventory, so names collected by one cannot cover
            // for names the other missed.
            ElementInventory inventory;
            ASSERT_TRUE(test::planOf(reader.readBytes(file, &inventory))) << text.substr(0, 120);
            EXPECT_EQ(inventory.take(), expected) << text.substr(0, 120);
        }
        {
            ElementInventory inventory;
            std::string bytes = file + std::string(xmlReadPadding, '\0');
            std::string snapshot;
            PlanSnapshotStream stream(snapshot);
            // The snapshot is not looked at here; the stream is needed because this way of reading
            // has its own path through the tasks, and the names must be complete there too.
            Result<> const streamed = reader.snapshotBytesInPlace(bytes.data(), file.size(), stream, &inventory);
            ASSERT_EQ(test::errorOf(streamed), "");
            EXPECT_EQ(inventory.take(), expected) << text.substr(0, 120);
        }
    }
}

}  // namespace
}  // namespace vx
