// Small plans with hand-checked dates (tests/fixtures/*.plan): a planner
// checks a schedule by its dates, so these say what each task's dates,
// critical flag and slack must be after a reschedule.

#include "schedule/reschedule.h"
#include "support/plan_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx {
namespace {

// Cuts a date text to its day, so a check ignores the time of day; a text without a day reads
// "none", and a fixture's expected date has to use that same word.
std::string day(DateText const& t)
{
    return t.day() ? dayKey(*t.day()) : "none";
}

std::vector<std::filesystem::path> fixtures()
{
    std::vector<std::filesystem::path> out;
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_FIXTURES_DIR))
        if (entry.path().extension() == ".plan") out.push_back(entry.path());
    // Directory iteration has no set order; sorting makes each run take the fixtures in the same
    // sequence.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ScheduleFixtures, HandCheckedDates)
{
    auto files = fixtures();
    // With a wrong or empty folder the loop would run zero times and the test would pass having
    // checked nothing.
    ASSERT_GE(files.size(), 2u);
    for (auto const& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        testing::PlanText fixture = testing::readPlanText(text.str());
        // Stops the whole test on a text that did not parse, before its plan is dereferenced
        // below.
        ASSERT_EQ(fixture.error, "");
        // The plan's own start date stands in for today, so the expected dates do not depend on
        // when the test runs.
        Day start = *fixture.plan->startDate.day();
        RescheduleResult r = rescheduleProject(fixture.plan, start);
        Project const& p = *r.project;
        double m = minutesPerDayOf(p);
        for (auto const& e : fixture.tasks) {
            SCOPED_TRACE("task " + e.uid);
            std::int64_t row = taskIndex(p.tasks, e.uid);
            // A negative row means the uid was not found; cast to an unsigned index it would
            // become a huge number.
            ASSERT_GE(row, 0);
            ProjectTask const& t = p.tasks[static_cast<std::size_t>(row)];
            EXPECT_EQ(day(t.start), e.start);
            EXPECT_EQ(day(t.finish), e.finish);
            EXPECT_EQ(t.isCritical, e.critical);
            if (e.slackDays) {
                // Fixtures give slack in days and the engine in minutes: 1.5 days at 480 minutes a
                // day is 720. The cast drops any fraction of a minute.
                EXPECT_EQ(t.totalSlackMinutes, static_cast<std::int64_t>(*e.slackDays * m));
            }
            if (e.percent) {
                EXPECT_EQ(t.percentComplete, *e.percent);
            }
            if (e.hours) {
                EXPECT_EQ(t.estimatedHours, *e.hours);
            }
        }
        if (fixture.project) {
            EXPECT_EQ(r.summary.projectStart, fixture.project->start);
            EXPECT_EQ(r.summary.projectFinish, fixture.project->finish);
            if (fixture.project->criticalCount) {
                EXPECT_EQ(r.summary.criticalCount, *fixture.project->criticalCount);
            }
            std::vector<std::pair<std::string, std::int64_t>> misses;
            for (auto const& miss : r.summary.deadlineMisses) misses.emplace_back(miss.taskId.str(), miss.daysLate);
            // Compares whole lists in order, so a miss the fixture does not list fails too.
            EXPECT_EQ(misses, fixture.project->misses);
        }
        std::vector<std::pair<std::string, std::string>> violations;
        for (auto const& v : r.summary.constraintViolations) violations.emplace_back(v.taskId.str(), v.message);
        // Stands outside the project block: a fixture that lists no violations demands that there
        // are none.
        EXPECT_EQ(violations, fixture.violations);
        // The schedule is settled: once more changes nothing.
        EXPECT_EQ(rescheduleProject(r.project, start).project, r.project);
    }
}

// Lines count from 1, and the message repeats the word that was not understood.
TEST(ScheduleFixtures, TextErrorsNameTheLine)
{
    EXPECT_EQ(testing::readPlanText("plan start=2024-03-04\nbogus 1\n").error, "line 2: unknown record bogus");
    EXPECT_EQ(testing::readPlanText("task 1 constraint=XYZ\n").error, "line 1: unknown constraint XYZ");
}

}  // namespace
}  // namespace vx
