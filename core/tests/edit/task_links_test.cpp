// Links: the outline and loop rules, the link edits, and the predecessor
// text of the task table.

#include "edit/task_links.h"
#include "support/edit_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::linkFrom;
using test::taskOf;

// Phase A (A1, A2), Phase B (B1, B2), Loose; B1 waits on A1.
ProjectRef phasesPlan()
{
    auto b1 = taskOf("B1", "Frame", 2);
    b1.predecessorLinks = List<PredecessorLink>({linkFrom("A1")});
    // The third argument of taskOf is the outline level. A level 2 task belongs to the nearest
    // level 1 task before it, so the order of this list decides which phase holds which task.
    return test::planOf({taskOf("A", "Phase A"), taskOf("A1", "Dig", 2), taskOf("A2", "Pour", 2),
        taskOf("B", "Phase B"), b1, taskOf("B2", "Roof", 2), taskOf("L", "Loose")});
}

// Each case asks whether the successor may wait on the predecessor. An accepted link has no
// refusal, which compares equal to nullopt.
TEST(LinkRefusal, OutlineRulesAndLoops)
{
    struct Case {
        char const* predecessor;
        char const* successor;
        std::optional<std::string> reason;
    };
    // Loops are judged through the outline too. B1 waits on A1, so Phase B as a whole waits on
    // Phase A, and a link from B to A would close a circle although neither summary has a link of
    // its own. B2 may precede A1 because B2 itself waits on nothing.
    Case const cases[] = {
        {"X", "A1", "That task is not in this schedule."},
        {"A1", "X", "That task is not in this schedule."},
        {"A1", "A1", "A task cannot depend on itself."},
        {"A", "A2", "\"Pour\" is inside \"Phase A\", so it cannot depend on it."},
        {"A2", "A", "\"Pour\" is inside \"Phase A\", so it cannot come before it."},
        {"B1", "A1", "That would create a loop: \"Frame\" already waits on \"Dig\"."},
        {"B", "A", "That would create a loop: \"Phase B\" already waits on \"Phase A\"."},
        {"B2", "A1", std::nullopt},  // leaves under different summaries
        {"A2", "B2", std::nullopt},
        {"L", "A", std::nullopt},
    };
    ProjectRef const plan = phasesPlan();
    for (auto const& c : cases)
        EXPECT_EQ(test::refusalOf(linkRefusal(plan->tasks, c.predecessor, c.successor)), c.reason)
            << c.predecessor << " -> " << c.successor;
}

TEST(LinkRefusal, WalksLongChainsWithoutRecursion)
{
    std::vector<ProjectTask> tasks;
    // Each task waits on the one before, so the refused link from 19999 to 0 can only be found by
    // following the whole chain. One call per link would nest about 20000 deep and could exhaust
    // the stack.
    for (int i = 0; i < 20000; ++i) {
        auto t = taskOf(std::to_string(i), "T" + std::to_string(i));
        if (i > 0) t.predecessorLinks = List<PredecessorLink>({linkFrom(std::to_string(i - 1))});
        tasks.push_back(t);
    }
    ProjectRef const chain = test::planOf(tasks);
    EXPECT_EQ(test::refusalOf(linkRefusal(chain->tasks, "19999", "0")),
        "That would create a loop: \"T19999\" already waits on \"T0\".");
    // The other direction agrees with the order already in place, so it closes no loop.
    EXPECT_TRUE(linkRefusal(chain->tasks, "0", "19999").ok());
}

TEST(LinkEdits, AddRemoveAndSetPredecessors)
{
    ProjectRef const plan = phasesPlan();
    struct Case {
        EditOperation op;
        char const* reason;
    };
    // A link is identified by its two tasks and its type, not by its lag. That is why adding FS
    // with a lag of 60 still meets the existing FS link, and why two FS entries with different
    // lags count as listed twice. When a list has several predecessors, one bad entry refuses the
    // whole edit: L and B2 would be fine for A1, but B1 is not.
    Case const refusals[] = {
        {AddLinkEdit {"A1", "X", "FS", std::nullopt}, "That task is not in this schedule."},
        {AddLinkEdit {"A1", "B1", "XX", std::nullopt}, "\"XX\" is not a link type."},
        {AddLinkEdit {"A1", "B1", "FS", 60}, "Those tasks are already linked that way."},
        {AddLinkEdit {"B1", "A1", "SS", std::nullopt}, "That would create a loop: \"Frame\" already waits on \"Dig\"."},
        {RemoveLinkEdit {"A1", "B1", "SS"}, "Those tasks are not linked."},
        {RemoveLinkEdit {"A1", "X", "FS"}, "That task is not in this schedule."},
        {SetPredecessorsEdit {"X", {}}, "That task is not in this schedule."},
        {SetPredecessorsEdit {"B2", {linkFrom("A1"), linkFrom("A1", LinkType::FS, 480)}},
            "The same predecessor is listed twice with the same type."},
        {SetPredecessorsEdit {"A1", {linkFrom("L"), linkFrom("B2"), linkFrom("B1")}},
            "That would create a loop: \"Frame\" already waits on \"Dig\"."},
        {SetPredecessorsEdit {"A1", {linkFrom("A")}}, "\"Dig\" is inside \"Phase A\", so it cannot depend on it."},
    };
    for (auto const& c : refusals) EXPECT_EQ(test::refusalOf(test::tryEdit(plan, c.op)), c.reason);

    // The lag is given in minutes and stored in both forms: 240 of the 480 minutes in a day are
    // 0.5 days.
    ProjectRef next = test::applied(plan, AddLinkEdit {"A1", "B1", "SS", 240});
    auto const& links = test::taskByUid(next, "B1").predecessorLinks;
    ASSERT_EQ(links.size(), 2u);  // links of different types coexist
    EXPECT_EQ(links[1], (PredecessorLink {Text("A1"), LinkType::SS, 0.5, 240}));
    // Removal matches the type, so only the FS link goes and the SS link between the same tasks
    // stays.
    next = test::applied(next, RemoveLinkEdit {"A1", "B1", "FS"});
    ASSERT_EQ(test::taskByUid(next, "B1").predecessorLinks.size(), 1u);
    EXPECT_EQ(test::taskByUid(next, "B1").predecessorLinks[0].type, LinkType::SS);

    // Summaries may receive predecessors; the list replaces the old one.
    next = test::applied(plan, SetPredecessorsEdit {"B", {linkFrom("L", LinkType::FF), linkFrom("A2")}});
    EXPECT_EQ(test::taskByUid(next, "B").predecessorLinks,
        List<PredecessorLink>({linkFrom("L", LinkType::FF), linkFrom("A2")}));
    // Setting the list that is already there is no change and returns the same plan object.
    EXPECT_EQ(test::tryEdit(plan, SetPredecessorsEdit {"B1", {linkFrom("A1")}})->project, plan);
}

RowNumberToUid rows()
{
    // Keys are row numbers as text, and row 4 is missing so that the refusal test can ask for it.
    // Since the lookup compares text, "03" does not find row 3.
    return {{"3", "u3"}, {"5", "u5"}, {"7", "u7"}};
}

TEST(ParsePredecessorText, ReadsRowsTypesAndLags)
{
    struct Case {
        char const* text;
        std::vector<PredecessorLink> links;
    };
    // Derives the lag in days from the minutes, at the 480 minutes per day that is passed to the
    // parser below.
    auto link = [](char const* uid, LinkType type, std::int64_t lag) {
        return PredecessorLink {Text(uid), type, static_cast<double>(lag) / 480, lag};
    };
    // Type and unit are read in either case, FS is the default type and days the default unit:
    // "+2" is 2 x 480 = 960 minutes. A week is five working days, so "+1w" is 2400, and minus 1.5
    // hours is -90. An exact repeat is merged here, whereas SetPredecessorsEdit refuses one; the
    // same row with another type is a second link.
    Case const cases[] = {
        {"3, 5SS-1d; 7ff+4h",
            {link("u3", LinkType::FS, 0), link("u5", LinkType::SS, -480), link("u7", LinkType::FF, 240)}},
        {"3FS+2", {link("u3", LinkType::FS, 960)}},
        {"3+1w", {link("u3", LinkType::FS, 2400)}},
        {" 3 sf - 1.5 hours ", {link("u3", LinkType::SF, -90)}},
        {"3+2.5MIN", {link("u3", LinkType::FS, 3)}},  // rounded half up
        {"3, 3", {link("u3", LinkType::FS, 0)}},
        {"3, 3SS", {link("u3", LinkType::FS, 0), link("u3", LinkType::SS, 0)}},
        {" ;, ", {}},
    };
    for (auto const& c : cases) {
        auto const r = parsePredecessorText(c.text, rows(), 480);
        EXPECT_TRUE(r.ok()) << c.text << ": " << r.sentence();
        EXPECT_EQ(r.value(), c.links) << c.text;
    }
}

TEST(ParsePredecessorText, Refusals)
{
    struct Case {
        char const* text;
        char const* reason;
    };
    // The reason quotes the faulty piece and not the whole text, so "3, 3XX" reports "3XX". A lag
    // needs its sign and a digit before the point. An unknown unit in an otherwise well-formed lag
    // gets a sentence of its own.
    Case const cases[] = {
        {"3FS2d",
            "\"3FS2d\" is not a predecessor. Use the row number, an optional type (FS, SS, FF, SF) and an "
            "optional lag, like 3FS+2d."},
        {"3, 3XX",
            "\"3XX\" is not a predecessor. Use the row number, an optional type (FS, SS, FF, SF) and an "
            "optional lag, like 3FS+2d."},
        {"3+.5d",
            "\"3+.5d\" is not a predecessor. Use the row number, an optional type (FS, SS, FF, SF) and an "
            "optional lag, like 3FS+2d."},
        {"3+2y", "\"y\" is not a lag unit. Use d, h, w or m."},
        {"03", "No task has the row number 03."},
        {"4", "No task has the row number 4."},
    };
    for (auto const& c : cases) {
        auto const r = parsePredecessorText(c.text, rows(), 480);
        EXPECT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(test::refusalOf(r), c.reason);
    }
}

TEST(FormatPredecessors, WritesWhatTheParserReads)
{
    // The second argument is the minutes in a day, which is why 450 reads as one day in the last
    // check. Days are rounded to two decimals: 160 / 480 becomes 0.33, so such a lag does not read
    // back exactly.
    EXPECT_EQ(formatLag(240, 480), "+0.5d");
    EXPECT_EQ(formatLag(160, 480), "+0.33d");
    EXPECT_EQ(formatLag(-960, 480), "-2d");
    EXPECT_EQ(formatLag(450, 450), "+1d");

    UidToRowNumber const numbers {{"u3", "3"}, {"u5", "5"}};
    PredecessorLink fromDays {Text("u5"), LinkType::FS, 2, std::nullopt};  // lag only in days
    // A plain FS link without lag is written as the row number alone, but FS is spelled out once
    // there is a lag. The link from "gone" has no row number and is left out, so five links give
    // four pieces.
    std::vector<PredecessorLink> const links {{Text("u3"), LinkType::FS, 0, 0}, {Text("u3"), LinkType::SS, 0, 0},
        fromDays, {Text("gone"), LinkType::FS, 0, 0}, {Text("u5"), LinkType::FF, -0.5, -240}};
    std::string const text = formatPredecessors(links, numbers, 480);
    EXPECT_EQ(text, "3, 3SS, 5FS+2d, 5FF-0.5d");
    RowNumberToUid const back {{"3", "u3"}, {"5", "u5"}};
    auto const reread = parsePredecessorText(text, back, 480);
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread.value().size(), 4u);
    // The link that had only days comes back with minutes: 2 x 480 = 960.
    EXPECT_EQ(reread.value()[2].lagMinutes, 960);
}

}  // namespace
}  // namespace vx
