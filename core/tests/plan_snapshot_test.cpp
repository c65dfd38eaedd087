/*
 * Writes plans to a byte string with writePlanSnapshot, reads them back with readPlanSnapshot and
 * compares the two. The first two tests expect an empty error and an equal project, over plans
 * read from XML and plans built by hand. The last one feeds in altered bytes and checks which
 * error text comes back.
 */
#include "plan_snapshot.h"

#include "project_xml_reader.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vx {
namespace {

TEST(PlanSnapshot, GivesBackEqualPlans)
{
    std::vector<ProjectRef> plans;
    for (char const* fixture : {"calendars.xml", "fields_and_costs.xml", "notes.xml"}) {
        plans.push_back(readProjectXml(testing_support::readFile(std::string(VENDRIX_FIXTURES_DIR) + "/" + fixture)).project);
    }
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR))
        plans.push_back(readProjectXmlBytes(testing_support::readFile(entry.path().string())).project);
    // The hand-built plan sets readFields and an activity id, and a slack of -12345678901 minutes,
    // which does not fit in 32 bits.
    Project converted;
    converted.readFields = SourceFields{SourceField::Deadlines, SourceField::ActivityIds};
    ProjectTask task;
    task.uid = "1";
    task.activityId = "A-100";
    task.totalSlackMinutes = -12345678901;
    converted.tasks = TaskList({makeTask(task)});
    plans.push_back(makeProject(converted));

    for (auto const& plan : plans) {
        ASSERT_NE(plan, nullptr);
        std::string bytes;
        writePlanSnapshot(*plan, bytes);
        PlanSnapshotRead back = readPlanSnapshot(bytes);
        // This has to stop the test on failure, because the next line dereferences back.project.
        ASSERT_EQ(back.error, "");
        EXPECT_TRUE(*back.project == *plan) << plan->name.view();
    }
}

TEST(PlanSnapshot, KeepsDatesOfEveryShape)
{
    // Days and date-times cross as numbers; everything else as its text.
    std::vector<std::string> const shapes = {
        "2024-01-08", "2024-01-08T08:00:00", "0001-01-01T00:00:00", "9999-12-31T23:59:59", "2024-02-29",
        " 2024-01-08", "2024-02-30", "2024-01-08T25:00:00", "2024-01-08T08:00", "2024-01-08 08:00:00",
        "next week", "2024-01-08T08:00:00Z"};
    std::vector<TaskRef> tasks;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        ProjectTask task;
        task.uid = std::to_string(i + 1);
        task.start = shapes[i];
        // Finish takes the shapes in reverse. With twelve of them, i and 11 - i never meet, so
        // each task carries two different shapes.
        task.finish = shapes[shapes.size() - 1 - i];
        task.baselineStart = shapes[i];
        tasks.push_back(makeTask(task));
    }
    Project p;
    p.startDate = "2024-01-08T08:00:00";
    p.endDate = "sometime";
    p.tasks = TaskList(std::move(tasks));
    std::string bytes;
    writePlanSnapshot(p, bytes);
    PlanSnapshotRead back = readPlanSnapshot(bytes);
    ASSERT_EQ(back.error, "");
    EXPECT_TRUE(*back.project == p);
    // Comparing text as well as equality pins the exact spelling, such as the leading space in "
    // 2024-01-08".
    for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(back.project->tasks[i].start.text(), shapes[i]);
    EXPECT_EQ(back.project->endDate.text(), "sometime");
}

TEST(PlanSnapshot, RefusesForeignAndDamagedBytes)
{
    std::string bytes;
    Project p;
    p.name = "Cut";
    ProjectTask task;
    task.uid = "1";
    p.tasks = TaskList({makeTask(task)});
    writePlanSnapshot(p, bytes);
    EXPECT_EQ(readPlanSnapshot("<Project/>").error, "The plan snapshot is not one this core wrote.");
    EXPECT_EQ(readPlanSnapshot(std::string("VXPS\x02", 5)).error, "The plan snapshot comes from another version of the core.");
    // Cuts start at 5 to keep the four letters and the version byte whole; the error is then about
    // damage, not origin or version.
    for (std::size_t cut = 5; cut < bytes.size(); ++cut)
        EXPECT_EQ(readPlanSnapshot(std::string_view(bytes).substr(0, cut)).error, "The plan snapshot is damaged.") << cut;
    EXPECT_EQ(readPlanSnapshot(bytes + "x").error, "The plan snapshot is damaged.");
    std::string huge = "VXPS\x01";
    // Nothing follows the claimed length, so the reader must check it against the bytes that are
    // left.
    huge += "\xFF\xFF\xFF\xFF\x0F";  // a name claiming 4 GiB
    EXPECT_EQ(readPlanSnapshot(huge).error, "The plan snapshot is damaged.");
}

}  // namespace
}  // namespace vx
