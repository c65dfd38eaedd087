// The analyses on real Project XML files written by other programs: every one
// is explained, checked and compared with itself without a fault.

#include "analysis/date_drivers.h"
#include "analysis/quality_check.h"
#include "analysis/version_compare.h"
#include "support/result_checks.h"
#include "xml/project_xml_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx {
namespace {

// These checks run the date-driver analysis, the quality check and the version comparison over
// real XML files and test rules that hold for any plan, with no expected values per file. The
// sample paths are collected and sorted, then each file is read into a plan and passed to the
// three analyses in turn. The number of leaf tasks, counted straight from the plan, is the
// yardstick that the drives, the report's activity count and the matched tasks must all meet. A
// failure carries the file's name.
std::vector<std::filesystem::path> samples()
{
    std::vector<std::filesystem::path> out;
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR))
        if (entry.path().extension() == ".xml") out.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes runs and their failures comparable.
    std::sort(out.begin(), out.end());
    return out;
}

ProjectRef readSample(std::filesystem::path const& path)
{
    // Binary mode, so that the reader gets the bytes without line-end translation.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return test::planOf(readProjectXmlBytes(bytes.str()));
}

TEST(AnalysesOnSamples, EverySampleIsExplainedCheckedAndMatchesItself)
{
    auto const files = samples();
    // With no sample found, the loop below would pass without checking anything.
    ASSERT_FALSE(files.empty());
    // A fixed day, so that the report does not change with the day the test runs.
    Day const today = *dayFromCivil(2024, 6, 3);
    for (auto const& file : files) {
        SCOPED_TRACE(file.filename().string());
        ProjectRef const plan = readSample(file);
        ASSERT_TRUE(plan);

        std::size_t leaves = 0;
        for (std::size_t r = 0; r < plan->tasks.size(); ++r) leaves += !hasSubtasks(plan->tasks, r);

        DateDrivers const drivers = analyzeDateDrivers(*plan);
        EXPECT_EQ(drivers.drives.size(), leaves);
        for (auto const& drive : drivers.drives) {
            EXPECT_EQ(drive.allowedStart.has_value(), drive.reason != DriveReason::undated) << drive.uid.view();
            EXPECT_EQ(drive.gapDays != 0, drive.reason == DriveReason::later || drive.reason == DriveReason::earlier);
        }
        for (auto const& task : plan->tasks) EXPECT_TRUE(explainTaskDates(*plan, drivers, task.uid));

        QualityReport const report = checkScheduleQuality(*plan, {}, today);
        ASSERT_EQ(report.checks.size(), 14u);
        EXPECT_EQ(report.summary.passed + report.summary.failed + report.summary.notAssessed, 14);
        EXPECT_EQ(report.activityCount, static_cast<std::int64_t>(leaves));
        for (auto const& c : report.checks) {
            EXPECT_LE(c.items.size(), 50u) << c.key;
            // The critical path test names its test task whether or not it passes.
            if (c.key != "criticalPathTest") {
                // The items are capped at 50 while `flagged` is not, so it may be the larger of
                // the two.
                EXPECT_GE(c.flagged, static_cast<std::int64_t>(c.items.size())) << c.key;
            }
            EXPECT_EQ(c.status == CheckStatus::NotAssessed, !c.reason.empty()) << c.key;
        }

        // Activity IDs come only with converted plans; these files match by the other two.
        for (MatchMethod method : {MatchMethod::Uid, MatchMethod::OutlinePathAndName}) {
            CompareOptions options;
            options.match = method;
            ComparisonResult const same = compareVersions(*plan, *plan, options);
            EXPECT_TRUE(same.tasks.empty()) << matchMethodName(method);
            EXPECT_FALSE(same.calendarChanged);
            EXPECT_EQ(same.finish.workingDays.value_or(0), 0);
        }
        ComparisonResult const byUid = compareVersions(*plan, *plan);
        EXPECT_EQ(byUid.matching.matched, static_cast<std::int64_t>(leaves));
    }
}

}  // namespace
}  // namespace vx
