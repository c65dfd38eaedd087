// Real Project XML files from other programs (read where they lie): every one
// gets its critical path rechecked without a date moving, reschedules into a
// plan that honours its links, settles, and gives a chart model.

#include "model/plan_snapshot.h"
#include "schedule/reschedule.h"
#include "support/result_checks.h"
#include "support/schedule_checks.h"
#include "support/xml_test_support.h"
#include "view/chart_model.h"
#include "xml/project_xml_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx {
namespace {

TEST(SampleSchedules, RecheckRescheduleAndChart)
{
    Day const today = *dayFromCivil(2024, 1, 8);
    std::size_t read = 0;
    for (auto const& path : testing_support::sampleFiles()) {
        SCOPED_TRACE(path.filename().string());
        ProjectXmlRead file = readProjectXmlBytes(testing_support::readFile(path));
        ASSERT_TRUE(test::planOf(file)) << test::errorOf(file);
        ++read;
        ProjectRef plan = test::planOf(file);

        CriticalRecheck recheck = recheckCriticalPath(plan, today);
        for (std::size_t row = 0; row < plan->tasks.size(); ++row) {
            ASSERT_EQ(recheck.project->tasks[row].start, plan->tasks[row].start);
            ASSERT_EQ(recheck.project->tasks[row].finish, plan->tasks[row].finish);
        }

        RescheduleResult r = rescheduleProject(plan, today);
        if (r.summary.cyclic) {
            EXPECT_EQ(r.project, plan);
            continue;
        }
        std::vector<std::string> problems = testing::scheduleProblems(*r.project);
        EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
        ProjectRef settled = rescheduleProject(rescheduleProject(r.project, today).project, today).project;
        EXPECT_EQ(rescheduleProject(settled, today).project, settled);

        ChartModelRef model = buildChartModel(*r.project);
        EXPECT_EQ(model->tasks.size(), r.project->tasks.size());
    }
    EXPECT_GE(read, 10u);
}

// The page rechecks a plan it has just adopted from the parse worker's
// snapshot in place: for every real file that answers what a recheck into
// copies answers, in the records the adoption made.
TEST(SampleSchedules, RecheckInPlaceOfAnAdoptedPlanAnswersAsACopyingOne)
{
    Day const today = *dayFromCivil(2024, 1, 8);
    std::size_t checked = 0;
    for (auto const& path : testing_support::sampleFiles()) {
        SCOPED_TRACE(path.filename().string());
        ProjectRef const read = test::planOf(readProjectXmlBytes(testing_support::readFile(path)));
        ASSERT_TRUE(read);
        std::string snapshot;
        writePlanSnapshot(*read, snapshot);
        CriticalRecheck const copied = recheckCriticalPath(test::planOf(readPlanSnapshot(snapshot)), today);
        ProjectRef adopted = test::planOf(readPlanSnapshot(snapshot));
        ASSERT_TRUE(adopted->tasks.heldAlone());
        std::vector<ProjectTask const*> records;
        for (ProjectTask const& t : adopted->tasks) records.push_back(&t);

        CriticalRecheck const inPlace = recheckCriticalPathInPlace(std::move(adopted), today);
        EXPECT_EQ(inPlace.criticalCount, copied.criticalCount);
        EXPECT_EQ(inPlace.fileCriticalCount, copied.fileCriticalCount);
        EXPECT_EQ(inPlace.fellBack, copied.fellBack);
        ASSERT_EQ(inPlace.project->tasks.size(), copied.project->tasks.size());
        for (std::size_t row = 0; row < records.size(); ++row) {
            ASSERT_EQ(inPlace.project->tasks[row], copied.project->tasks[row]) << "row " << row;
            ASSERT_EQ(&inPlace.project->tasks[row], records[row]) << "row " << row;
        }
        ++checked;
    }
    EXPECT_GE(checked, 10u);
}

// ProjectLibre writes zero-length tasks without the milestone flag. Counted as
// a day each, they put every later task a day further out per such task;
// lasting nothing, they leave every task that takes time on the days the
// file gives it.
TEST(SampleSchedules, ZeroLengthTasksLeaveTheirSuccessorsWhereTheFilePutsThem)
{
    std::ifstream in(std::string(VENDRIX_SAMPLES_DIR) + "/claur__ProjectLibre__New Product.xml", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ProjectXmlRead const file = readProjectXmlBytes(bytes.str());
    ASSERT_TRUE(file.ok());
    ProjectRef const plan = file.value();
    ProjectRef const rescheduled = rescheduleProject(plan, *dayFromCivil(2024, 1, 8)).project;
    std::size_t zeroLength = 0, timed = 0;
    for (std::size_t row = 0; row < plan->tasks.size(); ++row) {
        ProjectTask const& before = plan->tasks[row];
        if (hasSubtasks(plan->tasks, row)) continue;
        if (takesNoTime(before)) {
            ++zeroLength;
            continue;
        }
        ++timed;
        ProjectTask const& after = rescheduled->tasks[row];
        EXPECT_EQ(after.start.day(), before.start.day()) << before.name.view();
        EXPECT_EQ(after.finish.day(), before.finish.day()) << before.name.view();
    }
    EXPECT_EQ(zeroLength, 12u);
    EXPECT_EQ(timed, 24u);
}

}  // namespace
}  // namespace vx
