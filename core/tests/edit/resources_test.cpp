// Resources: names unique ignoring case, the patch rules of the resource
// sheet, and assigning resources to a task by name.

#include "edit/resources.h"
#include "support/edit_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::resourceOf;

// Checks the resource edits against one shared sheet: a work, a material and a cost resource, and
// one without a name, with assignments on two tasks. Each edit takes a plan and returns a result
// that holds either a new plan or a refusal sentence. The plan passed in is left unchanged, so
// tests may start from it again. Where an edit changes nothing, the result must be the same plan
// object, which is why some checks compare refs instead of contents. Uids have gaps on purpose of
// the checks: the next free one is 9, counted from the highest.
ProjectRef sheetPlan()
{
    Project p = *test::planOf({test::taskOf("1", "Pour"), test::taskOf("2", "Cure")});
    ProjectResource ann = resourceOf("1", "Ann");
    ann.maxUnits = 1.5;
    ProjectResource crane = resourceOf("4", "Crane");
    crane.type = ResourceType::Material;
    ProjectResource fee = resourceOf("7", "Émile");
    fee.type = ResourceType::Cost;
    // The last resource has an empty name. It still takes part in the name checks, under the key
    // "Resource 8" made from its uid.
    p.resources = List<ProjectResource>({ann, crane, fee, resourceOf("8", "")});
    // An assignment reads task uid, resource uid, units. Crane (4) is on both tasks and Ann (1) on
    // one, so the tests can tell removal by resource from removal by task.
    p.assignments = List<Assignment>({Assignment {Text("1"), Text("1"), 50}, Assignment {Text("2"), Text("4"), 100},
        Assignment {Text("1"), Text("4"), 20}});
    return makeProject(std::move(p));
}

std::vector<std::string> names(ProjectRef const& plan)
{
    std::vector<std::string> out;
    for (auto const& r : plan->resources) out.push_back(r.name.str());
    return out;
}

TEST(AddResource, NamesUnnamedResourcesInTurn)
{
    ProjectRef plan = test::planOf({});
    // No name and a blank name are treated alike: both get the default name, with a number added
    // once it is taken.
    plan = addResource(plan, std::nullopt).value();
    plan = addResource(plan, "  ").value();
    EXPECT_EQ(names(plan), (std::vector<std::string> {"New resource", "New resource 2"}));
    EXPECT_EQ(plan->resources[1].uid, "2");
    // Renaming the first one frees "New resource", so the next unnamed resource gets that name
    // again without a number. Uids do not go back in the same way: it gets 3.
    plan = updateResource(plan, "1", ResourcePatch {.name = "Crane"}).value();
    plan = addResource(plan, std::nullopt).value();
    EXPECT_EQ(names(plan), (std::vector<std::string> {"Crane", "New resource 2", "New resource"}));
    EXPECT_EQ(plan->resources[2].uid, "3");
}

TEST(AddResource, RefusesTakenNamesAndSeparators)
{
    // The reason quotes the name trimmed but in the case it was typed, so " ANN " is reported as
    // "ANN" although the sheet has "Ann".
    struct Case {
        char const* name;
        char const* reason;
    };
    Case const cases[] = {
        {" ANN ", "Another resource is already called \"ANN\"."},
        {"ÉMILE", "Another resource is already called \"ÉMILE\"."},  // lower-cased beyond ASCII
        {"Resource 8", "Another resource is already called \"Resource 8\"."},  // the unnamed one's key
        {"Ann, Bob",
            "A resource name cannot contain a comma or a semicolon: the Resource names column separates "
            "names with them."},
    };
    for (auto const& c : cases) {
        ProjectEditResult const r = addResource(sheetPlan(), std::string(c.name));
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(test::refusalOf(r), c.reason);
    }
    // A free name is stored trimmed, and the uid is one above the highest in use, 8, not the first
    // gap.
    ProjectEditResult const r = addResource(sheetPlan(), std::string(" Bob "));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value()->resources.back().name, "Bob");
    EXPECT_EQ(r.value()->resources.back().uid, "9");
}

TEST(UpdateResource, Refusals)
{
    // Fields that a patch does not set stay out of the checks, so each case meets just the rule it
    // is about.
    struct Case {
        char const* uid;
        ResourcePatch patch;
        char const* reason;
    };
    // Max units are stored as a factor but refused in percent: 600.5 would be 60050 % and -0.1
    // would be -10 %, both outside 0 to 60000. Several rules depend on the resource's kind, so the
    // cases use Ann (work), Crane (material) and Émile (cost).
    Case const cases[] = {
        {"9", ResourcePatch {.name = "X"}, "That resource is not in this schedule."},
        {"1", ResourcePatch {.name = "  "}, "A resource needs a name."},
        {"1", ResourcePatch {.name = "Ann;Bo"},
            "A resource name cannot contain a comma or a semicolon: the Resource names column separates names with "
            "them."},
        {"1", ResourcePatch {.name = "crane"}, "Another resource is already called \"crane\"."},
        {"1", ResourcePatch {.materialLabel = "t"}, "A material label applies to a material resource only."},
        {"1", ResourcePatch {.email = "ann at example.com"}, "Enter an email address like name@example.com."},
        {"1", ResourcePatch {.email = "ann@@example.com"}, "Enter an email address like name@example.com."},
        {"4", ResourcePatch {.maxUnits = std::optional<double>(1)}, "Max units apply to a work resource only."},
        {"1", ResourcePatch {.maxUnits = std::optional<double>(600.5)}, "Max units are a percentage from 0 to 60000."},
        {"1", ResourcePatch {.maxUnits = std::optional<double>(-0.1)}, "Max units are a percentage from 0 to 60000."},
        {"7", ResourcePatch {.standardRate = std::optional<double>(12)},
            "A cost resource has no rate: its cost is entered on each task."},
        {"1", ResourcePatch {.standardRate = std::optional<double>(-1)}, "A rate is an amount, 0 or more."},
        // The first refusal wins and nothing of the patch lands.
        {"1", ResourcePatch {.name = "Anna", .email = "bad"}, "Enter an email address like name@example.com."},
    };
    for (auto const& c : cases) {
        ProjectEditResult const r = updateResource(sheetPlan(), c.uid, c.patch);
        EXPECT_FALSE(r.ok()) << c.reason;
        EXPECT_EQ(test::refusalOf(r), c.reason);
    }
}

TEST(UpdateResource, AppliesThePatchFieldByField)
{
    ProjectRef const plan = sheetPlan();
    // The check for taken names has to leave out the resource being renamed, or changing only the
    // case would clash with itself.
    ProjectRef next = updateResource(plan, "1", ResourcePatch {.name = "ANN"}).value();
    EXPECT_EQ(next->resources[0].name, "ANN");  // its own name in another case

    // Kind and label arrive in one patch, and the label is judged against the new kind. Judged
    // against the old one, it would be refused, as Ann is a work resource. The switch also drops
    // her max units of 1.5, which a material resource cannot have.
    next = updateResource(plan, "1", ResourcePatch {.kind = ResourceType::Material, .materialLabel = " t "}).value();
    EXPECT_EQ(next->resources[0].maxUnits, std::nullopt);
    EXPECT_EQ(next->resources[0].materialLabel, "t");
    next = updateResource(next, "1", ResourcePatch {.kind = ResourceType::Work}).value();
    EXPECT_EQ(next->resources[0].maxUnits, std::nullopt);  // not restored
    EXPECT_TRUE(next->resources[0].materialLabel.empty());

    // Text fields are trimmed, and a blank group ends up empty. Max units are rounded to four
    // decimals, so 0.333333 is kept as 0.3333, or 33.33 %.
    next = updateResource(plan, "1",
        ResourcePatch {.initials = " AB ",
            .group = " ",
            .email = " ann@example.com ",
            .maxUnits = std::optional<double>(0.333333),
            .standardRate = std::optional<double>(45)})
               .value();
    EXPECT_EQ(next->resources[0].initials, "AB");
    EXPECT_TRUE(next->resources[0].group.empty());
    EXPECT_EQ(next->resources[0].email, "ann@example.com");
    EXPECT_EQ(next->resources[0].maxUnits, 0.3333);
    EXPECT_EQ(next->resources[0].standardRate, 45.0);
    // 600 is exactly 60000 %, the highest value allowed. A rate of 0 is accepted but stored as no
    // rate at all.
    next = updateResource(
        next, "1", ResourcePatch {.maxUnits = std::optional<double>(600), .standardRate = std::optional<double>(0)})
               .value();
    EXPECT_EQ(next->resources[0].maxUnits, 600.0);
    EXPECT_EQ(next->resources[0].standardRate, std::nullopt);

    // Starts with all three amounts set, so that the switch to a cost resource can be seen to
    // clear each of them.
    ProjectResource costly = resourceOf("1", "Ann");
    costly.standardRate = 10;
    costly.overtimeRate = 15;
    costly.costPerUse = 5;
    Project p = *plan;
    p.resources = p.resources.with(0, costly);
    next = updateResource(makeProject(std::move(p)), "1", ResourcePatch {.kind = ResourceType::Cost}).value();
    EXPECT_EQ(next->resources[0].type, ResourceType::Cost);
    EXPECT_EQ(next->resources[0].standardRate, std::nullopt);
    EXPECT_EQ(next->resources[0].overtimeRate, std::nullopt);
    EXPECT_EQ(next->resources[0].costPerUse, std::nullopt);

    // After trimming, this patch asks for what Ann already has, so the same plan object must come
    // back.
    ProjectEditResult const same = updateResource(plan, "1", ResourcePatch {.name = " Ann ", .group = ""});
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value(), plan);
}

TEST(DeleteResource, RemovesItsAssignmentsFromEveryTask)
{
    // Both Crane assignments go, one from each task, and Ann's on task 1 is left. The other
    // resources keep their uids and order.
    ProjectEditResult const r = deleteResource(sheetPlan(), "4");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(names(r.value()), (std::vector<std::string> {"Ann", "Émile", ""}));
    ASSERT_EQ(r.value()->assignments.size(), 1u);
    EXPECT_EQ(r.value()->assignments[0].resourceUid, "1");
    EXPECT_EQ(test::refusalOf(deleteResource(sheetPlan(), "5")), "That resource is not in this schedule.");
}

TEST(SetTaskResources, MatchesNamesIgnoringCaseAndCreatesTheRest)
{
    ProjectRef const plan = sheetPlan();
    // "ann" matches Ann and "ANN" repeats her, so she is assigned once. " bob " is unknown and is
    // created as uid 9. The blank entry is skipped and must not match the unnamed resource 8.
    // Crane is missing from the list, so its assignment to task 1 is dropped.
    ProjectRef const next = setTaskResources(plan, "1", {"ann", " bob ", "ANN", ""}).value();
    EXPECT_EQ(names(next), (std::vector<std::string> {"Ann", "Crane", "Émile", "", "bob"}));
    EXPECT_EQ(next->resources[4].uid, "9");
    ASSERT_EQ(next->assignments.size(), 3u);
    EXPECT_EQ(next->assignments[0], (Assignment {Text("2"), Text("4"), 100}));  // other tasks first, in order
    EXPECT_EQ(next->assignments[1], (Assignment {Text("1"), Text("1"), 50}));  // Ann keeps her units
    // A newly assigned resource starts at 100 units.
    EXPECT_EQ(next->assignments[2], (Assignment {Text("1"), Text("9"), 100}));

    // The same resources in the same order are no change, whatever the case of the names.
    EXPECT_EQ(setTaskResources(next, "1", {"ANN", "Bob"}).value(), next);
    // The order of a task's assignments follows the list given, so swapping two names is a real
    // change.
    ProjectRef const reordered = setTaskResources(next, "1", {"bob", "ann"}).value();
    EXPECT_NE(reordered, next);
    EXPECT_EQ(reordered->assignments[1].resourceUid, "9");

    // Both an unknown task and a name with a separator refuse the edit, the latter because the
    // name would have to be created first.
    EXPECT_EQ(test::refusalOf(setTaskResources(plan, "3", {"Ann"})), "That task is not in this schedule.");
    EXPECT_FALSE(setTaskResources(plan, "1", {"Ann;Bob"}).ok());
    // An empty list clears the task and leaves task 2 alone.
    ProjectRef const none = setTaskResources(plan, "1", {}).value();
    ASSERT_EQ(none->assignments.size(), 1u);
    EXPECT_EQ(none->assignments[0].taskUid, "2");
}

TEST(ResourceHelpers, SplitNamesUidsAndKinds)
{
    // Empty pieces are dropped, but repeats stay: removing duplicates is left to setTaskResources.
    EXPECT_EQ(splitResourceNames(" Ann, bob;; ANN ; "), (std::vector<std::string> {"Ann", "bob", "ANN"}));
    EXPECT_TRUE(splitResourceNames("  ").empty());
    // Uids that are not numbers are passed over when looking for the highest.
    EXPECT_EQ(nextResourceUid(List<ProjectResource>({resourceOf("3", "a"), resourceOf("x", "b")})), "4");
    // The long uid does not fit in 64 bits, so it is passed over as well and the result is 2 + 1 =
    // 3.
    EXPECT_EQ(
        nextResourceUid(List<ProjectResource>({resourceOf("2", "a"), resourceOf("99999999999999999999", "b")})), "3");
    EXPECT_EQ(nextResourceUid({}), "1");
    ProjectRef const plan = sheetPlan();
    // These compare characters; EXPECT_EQ on two C strings would compare pointers.
    EXPECT_STREQ(resourceKind(plan->resources[0]), "work");
    EXPECT_STREQ(resourceKind(plan->resources[1]), "material");
    EXPECT_STREQ(resourceKind(plan->resources[2]), "cost");
}

TEST(ResourceEdits, GoThroughApplyEditWithTheirLabels)
{
    // The same rules must hold when the edit arrives as an operation: an existing resource is
    // matched by name, a new assignment gets 100 units, and a refusal keeps its sentence.
    ProjectRef const plan = sheetPlan();
    EditResult const r = test::tryEdit(plan, SetTaskResourcesEdit {"2", {"Émile"}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->label, "Assign resources");
    EXPECT_EQ(r->project->assignments.back(), (Assignment {Text("2"), Text("7"), 100}));
    EXPECT_EQ(test::refusalOf(test::tryEdit(plan, DeleteResourceEdit {"0"})), "That resource is not in this schedule.");
}

}  // namespace
}  // namespace vx
