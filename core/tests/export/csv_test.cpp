// The task table and the comparison as CSV, read back with Python's csv module.

#include "export/csv.h"

#include "support/analyses_support.h"
#include "support/export_checks.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using testing::D;
using testing::PlanRows;
using testing_support::CsvRows;
using testing_support::readCsvWithPython;
using Cells = std::vector<std::string>;

// A value with its kind and the exact cell expected. The kind matters for a leading minus, which
// is normal in a number but could start a formula in a text.
struct CellCase {
    char const* label;
    char const* value;
    CsvValueKind kind;
    char const* written;
};

// Two steps are tested, and their order shows in the last case: the apostrophe goes in front of
// the text first, then the result is quoted, giving "'=A1,B1" inside the quotes. A tab at the
// start calls for the apostrophe but no quotes, while a carriage return needs both. Spaces at
// either end are quoted so that they survive reading.
TEST(CsvCell, FormulasAreTextAndSpecialTextsAreQuoted)
{
    CellCase const cases[] = {
        {"formula", "=SUM(A1)", CsvValueKind::text, "'=SUM(A1)"},
        {"leading minus", "-pending-", CsvValueKind::text, "'-pending-"},
        {"plus", "+44 20", CsvValueKind::text, "'+44 20"},
        {"at", "@cmd", CsvValueKind::text, "'@cmd"},
        {"tab", "\tx", CsvValueKind::text, "'\tx"},
        {"carriage return", "\rx", CsvValueKind::text, "\"'\rx\""},
        {"negative number", "-2.5", CsvValueKind::number, "-2.5"},
        {"comma", "Design, build", CsvValueKind::text, "\"Design, build\""},
        {"leading space", " Lead", CsvValueKind::text, "\" Lead\""},
        {"trailing space", "Trail ", CsvValueKind::text, "\"Trail \""},
        {"quote", "The \"big\" one", CsvValueKind::text, "\"The \"\"big\"\" one\""},
        {"line feed", "two\nlines", CsvValueKind::text, "\"two\nlines\""},
        {"plain", "Plain", CsvValueKind::text, "Plain"},
        {"empty", "", CsvValueKind::text, ""},
        {"formula with comma", "=A1,B1", CsvValueKind::text, "\"'=A1,B1\""},
    };
    for (auto const& c : cases) EXPECT_EQ(csvCell(c.value, c.kind), c.written) << c.label;
}

// The first argument is in minutes, the second the minutes of a working day: 720 / 480 is 1.5, and
// 160 / 480 is 0.333, cut to 0.33. The sign is kept for negative float.
TEST(CsvDays, TwoDecimalsInShortestForm)
{
    EXPECT_EQ(csvDays(960, 480), "2");
    EXPECT_EQ(csvDays(720, 480), "1.5");
    EXPECT_EQ(csvDays(160, 480), "0.33");
    EXPECT_EQ(csvDays(-240, 480), "-0.5");
    EXPECT_EQ(csvDays(5, 480), "0.01");  // 0.0104 rounds to 0.01
}

TEST(TaskCsv, AnEmptyPlanIsTheMarkTheHeaderAndOneLineEnd)
{
    Project empty;
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding.
    std::string header = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < taskCsvColumns.size(); ++i) header += std::string(i ? "," : "") + taskCsvColumns[i];
    EXPECT_EQ(buildTaskCsv(empty), header + "\r\n");
}

// Builds five tasks that between them reach the special cases of the table: texts that need an
// apostrophe or quotes, a task without dates, a zero duration, negative float, and assignments
// that are repeated or lead nowhere. The minutes per day are a parameter, as the day columns
// depend on them.
Project taskTable(std::optional<double> minutesPerDay)
{
    PlanRows p;
    p.add("1", "2024-03-04", "2024-03-08").name = "Phase";
    p.add("2", "2024-03-04", "2024-03-05", 2).name = "=SUM(A1)";
    p.add("3", "2024-03-06", "2024-03-06", 2).name = " Lead, with comma";
    p.add("4", "2024-03-08", "2024-03-08", 2).name = "Say \"done\"";
    p.add("5").name = "No dates";
    // Twelve hours are 720 minutes, so this reads 1.5 days at 480 minutes a day and 2 days at 360.
    p["2"].estimatedHours = 12;
    p["2"].totalSlackMinutes = -240;
    p["2"].percentComplete = 40;
    p["2"].isCritical = true;
    p["3"].totalSlackMinutes = 960;
    p["4"].isMilestone = true;
    // A duration of zero is set on purpose: it must be written as "0", whereas a task without a
    // duration gets an empty cell.
    p["4"].estimatedHours = 0;
    p.link("2", "3");
    // A start-to-start link with a lag is written "3SS+1d". The plain link above it is
    // finish-to-start without lag and is written as the bare number "2".
    p.link("3", "4", LinkType::SS, 1);
    p.plan().minutesPerDay = minutesPerDay;
    ProjectResource crane, nameless;
    crane.uid = "1";
    crane.name = "Crane";
    nameless.uid = "7";
    p.plan().resources = {crane, nameless};
    // Task 2 has resource 1 twice, which must appear once, and a resource without a name, shown as
    // "Resource 7". Resource 99 does not exist in the plan, so task 3's cell stays empty.
    p.plan().assignments = {{"2", "1", {}}, {"2", "7", {}}, {"2", "1", {}}, {"3", "99", {}}};
    return p.build();
}

TEST(TaskCsv, EveryColumnOfEveryTaskReadsBack)
{
    CsvRows const rows = readCsvWithPython(buildTaskCsv(taskTable(480)));
    // The header and five tasks. The check has to be fatal, since the rows are indexed below.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], Cells(taskCsvColumns.begin(), taskCsvColumns.end()));
    // What is not known is shown in different ways: duration and float are left empty, but a
    // percentage that was not set is written as 0.
    EXPECT_EQ(rows[1], (Cells {"1", "1", "Phase", "", "2024-03-04", "2024-03-08", "0", "", "", "No", "No", "Yes", ""}));
    EXPECT_EQ(rows[2],
        (Cells {"2", "2", "'=SUM(A1)", "1.5", "2024-03-04", "2024-03-05", "40", "", "-0.5", "Yes", "No", "No",
            "Crane; Resource 7"}));
    // The leading space comes back from the reader, which shows that the quotes around the cell
    // did their work. The float of 960 minutes is two days.
    EXPECT_EQ(rows[3],
        (Cells {"3", "2", " Lead, with comma", "", "2024-03-06", "2024-03-06", "0", "2", "2", "No", "No", "No", ""}));
    EXPECT_EQ(rows[4],
        (Cells {"4", "2", "Say \"done\"", "0", "2024-03-08", "2024-03-08", "0", "3SS+1d", "", "No", "Yes", "No", ""}));
    EXPECT_EQ(rows[5], (Cells {"5", "1", "No dates", "", "", "", "0", "", "", "No", "No", "No", ""}));
}

// Index 3 is the duration of task 2, 720 minutes. With no value in the plan it comes out as at
// 480, and the plan with 360 shows that a given value is really used.
TEST(TaskCsv, DaysUse480MinutesWhenThePlanGivesNone)
{
    CsvRows const rows = readCsvWithPython(buildTaskCsv(taskTable(std::nullopt)));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[2][3], "1.5");
    CsvRows const shortDays = readCsvWithPython(buildTaskCsv(taskTable(360)));
    EXPECT_EQ(shortDays[2][3], "2");
}

// Works on the raw bytes, because the csv reader hides how lines end. No name in this table holds
// a line feed, so six line feeds mean the header and five tasks.
TEST(TaskCsv, LinesEndInCarriageReturnLineFeed)
{
    std::string const csv = buildTaskCsv(taskTable(480));
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF"));
    ASSERT_TRUE(csv.ends_with("\r\n"));
    std::size_t lineFeeds = 0;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        if (csv[i] != '\n') continue;
        ++lineFeeds;
        // Reading the byte before is within bounds, as the text was checked to begin with the byte
        // order mark and so has no line feed at position 0.
        EXPECT_EQ(csv[i - 1], '\r') << "at byte " << i;
    }
    EXPECT_EQ(lineFeeds, 6u);
}

// ---- Comparison -----------------------------------------------------------

std::size_t column(char const* title)
{
    for (std::size_t i = 0; i < comparisonCsvColumns.size(); ++i)
        if (std::string_view(comparisonCsvColumns[i]) == title) return i;
    ADD_FAILURE() << "no column " << title;
    return 0;
}

// One task carrying a change of each kind that the comparison table shows. In these values the
// other version comes first and this version second, except for links and resources, which list
// what was added and then what was removed.
TaskChange changedTask()
{
    TaskChange c;
    c.kind = TaskChangeKind::changed;
    c.uid = "12";
    c.aUid = "21";
    c.name = "Pour slab";
    c.matchedBy = MatchMethod::Uid;
    c.changes.push_back(DateFieldChange {false, D("2024-03-04"), D("2024-03-07"), 3});
    // The other version has no finish, so no movement can be counted: the date is shown as "None"
    // and the movement cell stays empty.
    c.changes.push_back(DateFieldChange {true, std::nullopt, D("2024-03-08"), std::nullopt});
    // Durations are in hours, while float and lag below are in minutes. At 480 minutes a day 16
    // and 20 hours become 2 and 2.5 days, and a float of 480 and -240 minutes becomes 1 and -0.5.
    c.changes.push_back(DurationChange {16, 20});
    c.changes.push_back(PercentCompleteChange {10, 12.5});
    c.changes.push_back(NameChange {"Pour", "Pour slab"});
    // No parent in the other version reads "Top level". The new parent has a number but no name,
    // so it is called "Task 4".
    c.changes.push_back(OutlineChange {std::nullopt, Text("4"), std::nullopt, std::nullopt, 1, 2});
    c.changes.push_back(ConstraintChange {{Constraint::ASAP, std::nullopt}, {Constraint::SNET, D("2024-03-07")}});
    c.changes.push_back(DeadlineChange {D("2024-04-01"), std::nullopt});
    c.changes.push_back(FloatChange {480, -240});
    c.changes.push_back(CriticalChange {false, true});
    LinkKey const design {"3", "Design", LinkType::FS};
    // A link whose task has no name is shown by its number, "Task 9 (SS)".
    LinkKey const unnamed {"9", "", LinkType::SS};
    c.changes.push_back(LinksChange {{design}, {unnamed}, {{design, 0, 480}}});
    c.changes.push_back(AssignmentsChange {{"Crane"}, {"Alpha", "Beta"}});
    // The letter b stands for this version and a for the other, as the expected text shows. The
    // counts 2 and 1 test both the plural and the singular of "working day".
    c.savedDatesDisagree = {{'b', DriveReason::later, 2}, {'a', DriveReason::earlier, 1}};
    return c;
}

TEST(ComparisonCsv, EachKindOfChangeFillsItsCells)
{
    ComparisonResult result;
    result.tasks.push_back(changedTask());
    TaskChange added;
    added.kind = TaskChangeKind::added;
    added.uid = "30";
    added.name = "-new-";
    result.tasks.push_back(added);
    TaskChange removed;
    removed.kind = TaskChangeKind::removed;
    removed.uid = "8";
    removed.name = "Old";
    result.tasks.push_back(removed);
    // The path is given by the unique IDs of this version. Task 30 is on it and reads "Yes", and
    // task 12 is not and reads "No". The removed task has no place in this version, so its cell
    // stays empty.
    result.finish.onDrivingPath = {"30"};

    CsvRows const rows = readCsvWithPython(buildComparisonCsv(result, {480, ""}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], Cells(comparisonCsvColumns.begin(), comparisonCsvColumns.end()));
    // Each row needs all 33 cells, even where a kind of change is absent. This must hold before
    // the cells are looked up by index.
    for (auto const& row : rows) ASSERT_EQ(row.size(), 33u);

    Cells const& changed = rows[1];
    std::pair<char const*, char const*> const expected[] = {
        {"Change", "Changed"},
        {"Task", "Pour slab"},
        {"Unique ID (this version)", "12"},
        {"Unique ID (other version)", "21"},
        {"Matched by", "Unique ID"},
        {"Start (other version)", "2024-03-04"},
        {"Start (this version)", "2024-03-07"},
        {"Start moved (working days)", "3"},
        {"Finish (other version)", "None"},
        {"Finish (this version)", "2024-03-08"},
        {"Finish moved (working days)", ""},
        {"Duration (other version, days)", "2"},
        {"Duration (this version, days)", "2.5"},
        {"% complete (other version)", "10"},
        {"% complete (this version)", "12.5"},
        {"Name (other version)", "Pour"},
        {"Parent (other version)", "Top level"},
        {"Parent (this version)", "Task 4"},
        {"Constraint (other version)", "None"},
        {"Constraint (this version)", "SNET 2024-03-07"},
        {"Deadline (other version)", "2024-04-01"},
        {"Deadline (this version)", "None"},
        {"Total float (other version, days)", "1"},
        {"Total float (this version, days)", "-0.5"},
        {"Critical (other version)", "No"},
        {"Critical (this version)", "Yes"},
        {"Predecessors added", "Design (FS)"},
        {"Predecessors removed", "Task 9 (SS)"},
        {"Lag changed", "Design (FS): 0 to 1 days"},
        {"Resources added", "Crane"},
        {"Resources removed", "Alpha; Beta"},
        {"On the path to the finish", "No"},
        {"Saved dates disagree with links",
            "This version: saved start 2 working days later than its links need; Other version: saved start 1 "
            "working day earlier than its links allow"},
    };
    for (auto const& [title, value] : expected) EXPECT_EQ(changed[column(title)], value) << title;

    EXPECT_EQ(rows[2][column("Change")], "Added");
    // The apostrophe for texts that could be taken for formulas is applied to this table as well.
    EXPECT_EQ(rows[2][column("Task")], "'-new-");
    EXPECT_EQ(rows[2][column("Unique ID (this version)")], "30");
    EXPECT_EQ(rows[2][column("Unique ID (other version)")], "");
    EXPECT_EQ(rows[2][column("On the path to the finish")], "Yes");

    EXPECT_EQ(rows[3][column("Change")], "Removed");
    // A removed task exists in the other version alone, so its ID goes into that column. For the
    // added task above it is the reverse.
    EXPECT_EQ(rows[3][column("Unique ID (other version)")], "8");
    EXPECT_EQ(rows[3][column("Unique ID (this version)")], "");
    EXPECT_EQ(rows[3][column("On the path to the finish")], "");
}

TEST(ComparisonCsv, ANoteOfFieldsNotComparedEndsTheFileWhenGiven)
{
    ComparisonResult result;
    result.notComparable = NotComparable {{"constraint"}, {'a'}, {SourceField::Constraints}};
    std::string const note = "Constraints were not compared, because plan does not carry constraints.";
    CsvRows const rows = readCsvWithPython(buildComparisonCsv(result, {std::nullopt, note}));
    ASSERT_EQ(rows.size(), 2u);
    // The note takes a row of its own at the end, with "Not compared" in the first cell and the
    // text in the second.
    EXPECT_EQ(rows[1][0], "Not compared");
    EXPECT_EQ(rows[1][1], note);

    // The row needs both a note and something that could not be compared. With either one missing
    // the file holds just the header, even when a note was passed.
    EXPECT_EQ(readCsvWithPython(buildComparisonCsv(result, {std::nullopt, ""})).size(), 1u);
    ComparisonResult comparable;
    EXPECT_EQ(readCsvWithPython(buildComparisonCsv(comparable, {std::nullopt, note})).size(), 1u);
}

// The unique IDs differ between the versions, 1 against 7 and 2 against 8, so the tasks can be
// paired by activity ID but not by unique ID.
TEST(ComparisonCsv, MatchesByActivityIdAreNamedSo)
{
    PlanRows other;
    other.add("1", "2024-03-04", "2024-03-05").activityId = "A100";
    other.add("2", "2024-03-06", "2024-03-07").activityId = "A200";
    PlanRows current;
    current.add("7", "2024-03-04", "2024-03-06").activityId = "A100";
    current.add("8", "2024-03-06", "2024-03-07").activityId = "A200";
    // The names are made equal so that the finish of A100, moved from 5 to 6 March, is the change
    // that remains.
    other["1"].name = current["7"].name = "Survey";
    other["2"].name = current["8"].name = "Stake out";
    CompareOptions options;
    options.match = MatchMethod::ActivityId;
    // The other version is passed first and the current one second. Swapping them would exchange
    // the two sides in the columns checked below.
    ComparisonResult const result = compareVersions(other.build(), current.build(), options);
    CsvRows const rows = readCsvWithPython(buildComparisonCsv(result, {480, ""}));
    // The header and one task: the second pair has the same dates and name, and an unchanged task
    // gets no row although its unique ID differs.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][column("Matched by")], "Activity ID");
    EXPECT_EQ(rows[1][column("Unique ID (this version)")], "7");
    EXPECT_EQ(rows[1][column("Unique ID (other version)")], "1");
    EXPECT_EQ(rows[1][column("Finish (other version)")], "2024-03-05");
    EXPECT_EQ(rows[1][column("Finish (this version)")], "2024-03-06");
}

}  // namespace
}  // namespace vx
