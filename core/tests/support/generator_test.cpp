#include "schedule/reschedule.h"
#include "support/plan_generator.h"
#include "support/schedule_checks.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using testing::generatePlan;
using testing::PlanShape;

Day const kToday = *dayFromCivil(2024, 1, 8);

TEST(Generator, SameSeedSamePlan)
{
    ProjectRef a = generatePlan({500, 3});
    ProjectRef b = generatePlan({500, 3});
    EXPECT_EQ(*a, *b);
    EXPECT_FALSE(*a == *generatePlan({500, 4}));
}

TEST(Generator, HasTheShapeAsked)
{
    ProjectRef p = generatePlan({3000, 1});
    std::size_t leaves = 0, links = 0, summaryLinks = 0, negative = 0, positive = 0, constrained = 0;
    int deepest = 0;
    bool types[4] = {};
    for (std::size_t r = 0; r < p->tasks.size(); ++r) {
        ProjectTask const& t = p->tasks[r];
        deepest = std::max(deepest, t.outlineLevel);
        if (t.constraintType != Constraint::ASAP) ++constrained;
        if (hasSubtasks(p->tasks, r)) continue;
        ++leaves;
        for (auto const& l : t.predecessorLinks) {
            ++links;
            types[static_cast<int>(l.type)] = true;
            if (l.lagDays < 0) ++negative;
            if (l.lagDays > 0) ++positive;
            std::int64_t from = taskIndex(p->tasks, l.predecessorUid.view());
            ASSERT_GE(from, 0);
            if (hasSubtasks(p->tasks, static_cast<std::size_t>(from))) ++summaryLinks;
        }
    }
    // The size is every row; most of them are leaves.
    EXPECT_EQ(p->tasks.size(), 3000u);
    EXPECT_EQ(leaves, testing::leafCount(*p));
    EXPECT_GT(leaves, 2400u);
    EXPECT_LT(leaves, 2800u);
    EXPECT_EQ(p->name.str(), "Generated plan of 3000 tasks");
    EXPECT_EQ(deepest, 4);
    EXPECT_NEAR(static_cast<double>(links) / static_cast<double>(leaves), 1.5, 0.1);
    EXPECT_TRUE(types[0] && types[1] && types[2] && types[3]);
    EXPECT_GT(negative, 0u);
    EXPECT_GT(positive, 0u);
    EXPECT_GT(summaryLinks, 0u);
    EXPECT_GT(constrained, 100u);
    EXPECT_EQ(p->calendar->exceptions.size(), 200u);
}

// Every size gets exactly its rows, with each leaf under a summary one level
// up, even where the outline's groups do not come out even or the plan is
// smaller than the outline is deep.
TEST(Generator, EverySizeHoldsExactlyItsTasks)
{
    for (std::size_t tasks : {0u, 1u, 2u, 3u, 4u, 5u, 17u, 999u, 1000u, 1001u, 10000u}) {
        ProjectRef p = generatePlan({tasks, 2});
        ASSERT_EQ(p->tasks.size(), tasks);
        int level = 0;
        for (std::size_t r = 0; r < p->tasks.size(); ++r) {
            ProjectTask const& t = p->tasks[r];
            EXPECT_LE(t.outlineLevel, level + 1) << tasks << " tasks, row " << r;
            EXPECT_EQ(t.isSummary, hasSubtasks(p->tasks, r)) << tasks << " tasks, row " << r;
            level = t.outlineLevel;
        }
        if (tasks > 0) {
            EXPECT_FALSE(p->tasks[tasks - 1].isSummary) << tasks;
        }
    }
}

TEST(Generator, RescheduledPlansHonourTheirLinks)
{
    // Sizes on both sides of the engine's day tables (used from 4,096 tasks).
    for (auto [tasks, seed] : {std::pair<std::size_t, std::uint64_t> {2000, 1}, {2000, 2}, {6000, 3}}) {
        ProjectRef p = generatePlan({tasks, seed});
        RescheduleResult r = rescheduleProject(p, kToday);
        ASSERT_FALSE(r.summary.cyclic);
        std::vector<std::string> problems = testing::scheduleProblems(*r.project);
        EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
        // Rescheduling a rescheduled plan settles: a task that a finish
        // constraint pulls before the project start lowers the next start
        // once, and from then on the same plan value comes back.
        ProjectRef settled = rescheduleProject(rescheduleProject(r.project, kToday).project, kToday).project;
        EXPECT_EQ(rescheduleProject(settled, kToday).project, settled) << seed;
        EXPECT_TRUE(testing::scheduleProblems(*settled).empty());
    }
}

}  // namespace
}  // namespace vx
