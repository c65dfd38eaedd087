// The times of day of a plan read from a file, rescheduled and written again:
// the engine places tasks on whole days and each keeps its own times where the
// day can carry them in order, so no task is written finishing before it
// starts, nor a task that takes time as starting and finishing at once.

#include "schedule/reschedule.h"
#include "support/result_checks.h"
#include "support/xml_test_support.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace vx {
namespace {

Day const kToday = *dayFromCivil(2024, 3, 4);

struct WrittenTask {
    std::string start, finish;
    bool milestone = false;
};

// The Start, Finish and Milestone of every task a written text holds.
std::vector<WrittenTask> writtenTasks(std::string const& xml)
{
    std::vector<WrittenTask> out;
    std::regex const field("<(Start|Finish|Milestone)>([^<]*)</");
    for (std::size_t at = xml.find("<Task>"); at != std::string::npos; at = xml.find("<Task>", at + 1)) {
        std::string const body = xml.substr(at, xml.find("</Task>", at) - at);
        WrittenTask task;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), field); it != std::sregex_iterator(); ++it) {
            std::string const name = (*it)[1];
            if (name == "Start" && task.start.empty()) task.start = (*it)[2];
            if (name == "Finish" && task.finish.empty()) task.finish = (*it)[2];
            if (name == "Milestone") task.milestone = (*it)[2] == "1";
        }
        out.push_back(task);
    }
    return out;
}

ProjectRef readFixture(char const* name)
{
    return test::planOf(readProjectXmlBytes(testing_support::readFile(std::string(VENDRIX_FIXTURES_DIR) + "/" + name)));
}

TEST(TimesOfDay, ARescheduleKeepsEachTaskInOrderAndTheSaveWritesIt)
{
    ProjectRef const plan = readFixture("times_of_day.xml");
    ASSERT_NE(plan, nullptr);
    ProjectRef const rescheduled = rescheduleProject(plan, kToday).project;
    std::vector<WrittenTask> const written = writtenTasks(writeProjectXml(*rescheduled));
    ASSERT_EQ(written.size(), 4u);
    // Behind the noon finish the task from 13:00 to 12:00 lands on one day,
    // which cannot carry its times in order: it takes the day's usual ones.
    EXPECT_EQ(written[1].start, "2024-03-05T08:00:00");
    EXPECT_EQ(written[1].finish, "2024-03-05T17:00:00");
    EXPECT_EQ(written[2].start, written[2].finish);
    // The midnight finish was the end of the day before.
    EXPECT_EQ(written[3].start, "2024-03-06T00:00:00");
    EXPECT_EQ(written[3].finish, "2024-03-06T17:00:00");
}

// Every real file, rescheduled and written: no task finishes before it starts,
// a task that takes time finishes after it starts, and a milestone finishes
// when it starts.
TEST(TimesOfDay, NoSavedSampleHoldsATaskFinishingBeforeItStarts)
{
    std::size_t files = 0;
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR)) {
        if (entry.path().extension() != ".xml") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        ProjectRef const plan = test::planOf(readProjectXmlBytes(testing_support::readFile(entry.path().string())));
        ASSERT_NE(plan, nullptr);
        ProjectRef const rescheduled = rescheduleProject(plan, kToday).project;
        std::vector<WrittenTask> const written = writtenTasks(writeProjectXml(*rescheduled));
        ASSERT_EQ(written.size(), rescheduled->tasks.size());
        for (std::size_t row = 0; row < written.size(); ++row) {
            WrittenTask const& t = written[row];
            if (t.start.empty() || t.finish.empty()) continue;
            SCOPED_TRACE(rescheduled->tasks[row].name.str());
            if (t.milestone) {
                EXPECT_EQ(t.finish, t.start);
            } else if (hasSubtasks(rescheduled->tasks, row) || !takesNoTime(rescheduled->tasks[row])) {
                EXPECT_LT(t.start, t.finish);
            }
        }
        // The plan as read, saved without a reschedule, holds none either.
        for (WrittenTask const& t : writtenTasks(writeProjectXml(*plan))) {
            if (!t.start.empty() && !t.finish.empty()) {
                EXPECT_LE(t.start, t.finish);
            }
        }
    }
    EXPECT_GE(files, 12u);
}

}  // namespace
}  // namespace vx
