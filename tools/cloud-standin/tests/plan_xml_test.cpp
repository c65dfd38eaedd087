/*
 * Checks how apply_change_set rewrites Project XML and what read_plan makes of it. The change
 * tests start from the kPlan text, apply JSON change sets through the uid_of lookup, and then look
 * at the result either as a compact outline or by searching the XML. The link test runs several
 * change sets on one string, so its steps depend on their order.
 */
#include "plan_xml.h"

#include <gtest/gtest.h>

namespace vendrix::standin {
namespace {

using nlohmann::json;

// A summary with two children, then a top-level task linked to the first child.
const std::string kPlan =
    "<Project><Name>Yard</Name><Tasks>"
    "<Task><UID>1</UID><Name>Phase</Name><OutlineLevel>1</OutlineLevel></Task>"
    "<Task><UID>2</UID><Name>Clear</Name><OutlineLevel>2</OutlineLevel></Task>"
    "<Task><UID>3</UID><Name>Fence</Name><OutlineLevel>2</OutlineLevel></Task>"
    "<Task><UID>4</UID><Name>Gate</Name><OutlineLevel>1</OutlineLevel>"
    "<PredecessorLink><PredecessorUID>2</PredecessorUID><Type>1</Type></PredecessorLink></Task>"
    "</Tasks></Project>";

// Workspace ids are "t" + the uid in these cases.
std::optional<std::string> uid_of(const std::string& task_id) {
  // Only the form of the id is checked, not whether the plan has the task: "t77" gives "77". The
  // unknown task case therefore tests what apply_change_set does with a uid that is not in the
  // XML.
  if (task_id.size() < 2 || task_id[0] != 't') return std::nullopt;
  return task_id.substr(1);
}

// Writes one ">" for each level below the first and a space after each name, so kPlan reads "Phase
// >Clear >Fence Gate " with a trailing space. The XML must be readable and its levels at least 1,
// since neither is checked.
std::string outline(const std::string& xml) {
  std::string text;
  auto plan = read_plan(xml);
  for (const PlanTask& task : plan->tasks) {
    text += std::string(static_cast<std::size_t>(task.outline_level - 1), '>') + task.name + " ";
  }
  return text;
}

struct ChangeCase {
  const char* name;
  json changes;
  const char* outline;
};

TEST(PlanXml, ChangeSetsReshapeThePlan) {
  // A created task lands after its parent's last child, and an outdented one moves to the end of
  // the plan. The indented task keeps its place and changes only its level.
  const ChangeCase cases[] = {
      {"rename",
       {{"updates", {{{"taskId", "t3"}, {"fields", {{{"field", "name"}, {"after", "Wall"}}}}}}}},
       "Phase >Clear >Wall Gate "},
      {"create under a parent",
       {{"creates", {{{"uid", "9"}, {"name", "Survey"}, {"parent", {{"taskId", "t1"}, {"uid", "1"}}}}}}},
       "Phase >Clear >Fence >Survey Gate "},
      {"outdent a child to the end",
       {{"moves", {{{"taskId", "t2"}, {"parent", {{"before", {{"taskId", "t1"}}}, {"after", nullptr}}}}}}},
       "Phase >Fence Gate Clear "},
      {"indent the last task where it stands",
       {{"moves", {{{"taskId", "t4"}, {"parent", {{"after", {{"taskId", "t1"}}}}}}}}},
       "Phase >Clear >Fence >Gate "},
      {"delete", {{"deletes", {{{"taskId", "t2"}}}}}, "Phase >Fence Gate "},
      {"unknown task", {{"updates", {{{"taskId", "t77"}, {"fields", json::array()}}}}}, "Phase >Clear >Fence Gate "},
  };
  for (const ChangeCase& c : cases) {
    // Each case needs a fresh copy, because apply_change_set changes the string it is given.
    std::string xml = kPlan;
    apply_change_set(xml, c.changes, uid_of);
    EXPECT_EQ(outline(xml), c.outline) << c.name;
  }
}

TEST(PlanXml, LinksAreAddedRetimedAndRemovedAndGoWithADeletedTask) {
  std::string xml = kPlan;
  Applied applied = apply_change_set(xml,
                                     {{"links",
                                       {{{"kind", "added"},
                                         {"predecessor", {{"taskId", "t3"}}},
                                         {"successor", {{"taskId", "t4"}}},
                                         {"type", "SS"},
                                         {"lagMinutes", 480}},
                                        {{"kind", "retimed"},
                                         {"predecessor", {{"taskId", "t2"}}},
                                         {"successor", {{"taskId", "t4"}}},
                                         {"type", "FS"},
                                         {"lagMinutes", 960}}}}},
                                     uid_of);
  // One added and one retimed link both count as linked, which makes 2.
  EXPECT_EQ(applied.linked, 2);
  // SS is written as type 3, and the lag in tenths of a minute: 480 minutes become 4800. The
  // search text includes line breaks and indentation, so a change in the writer's layout breaks it
  // too.
  EXPECT_NE(xml.find("<PredecessorUID>3</PredecessorUID>\n        <Type>3</Type>\n        <LinkLag>4800</LinkLag>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<LinkLag>9600</LinkLag>"), std::string::npos);

  // Deleting task 2 must also take away the link that task 4 holds to it. That leaves only the
  // added SS link, which the next step removes.
  apply_change_set(xml, {{"deletes", {{{"taskId", "t2"}}}}}, uid_of);
  EXPECT_EQ(xml.find("<PredecessorUID>2</PredecessorUID>"), std::string::npos);
  applied = apply_change_set(xml,
                             {{"links",
                               {{{"kind", "removed"},
                                 {"predecessor", {{"taskId", "t3"}}},
                                 {"successor", {{"taskId", "t4"}}},
                                 {"type", "SS"}}}}},
                             uid_of);
  EXPECT_EQ(applied.unlinked, 1);
  EXPECT_EQ(xml.find("PredecessorLink"), std::string::npos);
}

// The task with uid 0 is left out of the list, and Title serves as the name when the plan has no
// Name. Text that is not XML and XML with another root are both refused.
TEST(PlanXml, ReadsTasksWithoutTheProjectSummaryAndRefusesOtherText) {
  auto plan = read_plan(
      "<Project><Title>T</Title><Tasks><Task><UID>0</UID></Task><Task><UID>5</UID><Name>A</Name>"
      "</Task></Tasks></Project>");
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->name, "T");
  ASSERT_EQ(plan->tasks.size(), 1u);
  EXPECT_EQ(plan->tasks[0].uid, "5");
  EXPECT_FALSE(read_plan("not xml"));
  EXPECT_FALSE(read_plan("<Other/>"));
}

}  // namespace
}  // namespace vendrix::standin
