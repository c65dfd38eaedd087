/*
 * Turns plans into snapshot bytes and back, expecting an equal plan or a fixed error message. The
 * bytes come from writePlanSnapshot in one go, or from a PlanSnapshotStream driven in the order
 * begin, then task or taskTexts for the rows, then finish; the stream can hand parts to a callback
 * while it writes. On the other side readPlanSnapshot takes the whole text, while a
 * PlanSnapshotAdoption takes the parts in order through add and the remaining bytes through
 * finish. Both routes have to agree on the bytes and on the plan.
 */
#include "model/plan_snapshot.h"
#include "support/result_checks.h"

#include "model/task_texts.h"
#include "support/xml_test_support.h"
#include "xml/project_xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vx {
namespace {

// Plans of our own fixtures and of every sample written by other programs.
std::vector<ProjectRef> fixtureAndSamplePlans()
{
    std::vector<ProjectRef> plans;
    for (char const* fixture : {"calendars.xml", "fields_and_costs.xml", "notes.xml"})
        plans.push_back(
            test::planOf(readProjectXml(testing_support::readFile(std::string(VENDRIX_FIXTURES_DIR) + "/" + fixture))));
    // Nothing is checked here: the callers assert that an entry is not null before they
    // dereference it. Directory order is unspecified, so their failures print the plan's name.
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR))
        plans.push_back(test::planOf(readProjectXmlBytes(testing_support::readFile(entry.path().string()))));
    return plans;
}

TEST(PlanSnapshot, GivesBackEqualPlans)
{
    std::vector<ProjectRef> plans = fixtureAndSamplePlans();
    Project converted;
    converted.readFields = SourceFields {SourceField::Deadlines, SourceField::ActivityIds};
    ProjectTask task;
    task.uid = "1";
    task.activityId = "A-100";
    // This slack does not fit in 32 bits, so it comes back wrong if the value is narrowed on the
    // way.
    task.totalSlackMinutes = -12345678901;
    converted.tasks = TaskList({makeTask(task)});
    plans.push_back(makeProject(converted));

    for (auto const& plan : plans) {
        ASSERT_NE(plan, nullptr);
        std::string bytes;
        writePlanSnapshot(*plan, bytes);
        PlanSnapshotRead back = readPlanSnapshot(bytes);
        ASSERT_EQ(test::errorOf(back), "");
        EXPECT_TRUE(*test::planOf(back) == *plan) << plan->name.view();
    }
}

TEST(PlanSnapshot, KeepsDatesOfEveryShape)
{
    // Days and date-times cross as numbers; everything else as its text.
    std::vector<std::string> const shapes = {"2024-01-08", "2024-01-08T08:00:00", "0001-01-01T00:00:00",
        "9999-12-31T23:59:59", "2024-02-29", " 2024-01-08", "2024-02-30", "2024-01-08T25:00:00", "2024-01-08T08:00",
        "2024-01-08 08:00:00", "next week", "2024-01-08T08:00:00Z"};
    std::vector<TaskRef> tasks;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        ProjectTask task;
        task.uid = std::to_string(i + 1);
        task.start = shapes[i];
        // The finish walks the list from the other end: the first task pairs 2024-01-08 with
        // 2024-01-08T08:00:00Z. With twelve shapes no task gets the same text for both.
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
    ASSERT_EQ(test::errorOf(back), "");
    EXPECT_TRUE(*test::planOf(back) == p);
    // Compares the texts themselves, so " 2024-01-08" must keep its leading space and 2024-02-30
    // must not roll over into March.
    for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(test::planOf(back)->tasks[i].start.text(), shapes[i]);
    EXPECT_EQ(test::planOf(back)->endDate.text(), "sometime");
}

// Collects the parts a stream hands over. The static callback finds its collector through the
// pointer given to onPart, so the collector has to live as long as the stream may call it. The
// view is copied into a string, which keeps the part after the call returns.
struct Parts {
    std::vector<std::string> parts;
    static void take(void* self, std::string_view part) { static_cast<Parts*>(self)->parts.emplace_back(part); }
};

// A snapshot handed on in parts while it is written, and adopted part by
// part, gives the plan back, whatever the size of the parts.
TEST(PlanSnapshot, ArrivesInPartsWhileWritten)
{
    std::vector<ProjectRef> plans = fixtureAndSamplePlans();
    plans.push_back(makeProject(Project {}));  // no tasks at all

    for (auto const& plan : plans) {
        ASSERT_NE(plan, nullptr);
        std::string whole;
        writePlanSnapshot(*plan, whole);
        for (std::size_t partSize : {std::size_t(1), std::size_t(300), std::size_t(1) << 20}) {
            Parts handed;
            // The stream appends to what the string already holds. These four letters must survive
            // the hand-overs, and the checks below skip them with substr(4).
            std::string out = "kept";
            PlanSnapshotStream stream(out);
            stream.onPart(&Parts::take, &handed, partSize);
            stream.begin(*plan);
            for (auto const& task : plan->tasks) stream.task(task);
            stream.finish(plan->warnings);
            ASSERT_EQ(out.substr(0, 4), "kept");
            std::string joined;
            for (auto const& part : handed.parts) joined += part;
            EXPECT_EQ(joined + out.substr(4), whole) << plan->name.view() << " in parts of " << partSize;
            // At a part size of 1 each task closes a part, so the plan without tasks hands over
            // none and its bytes all stay in out.
            if (partSize == 1) {
                EXPECT_EQ(handed.parts.size(), plan->tasks.size());
            }

            PlanSnapshotAdoption adoption;
            for (auto const& part : handed.parts) EXPECT_TRUE(adoption.add(part));
            PlanSnapshotRead back = adoption.finish(std::string_view(out).substr(4));
            ASSERT_EQ(test::errorOf(back), "");
            EXPECT_TRUE(*test::planOf(back) == *plan) << plan->name.view();
        }
    }

    // A damaged part spoils the adoption, and finishing tells so.
    ProjectRef const& several =
        *std::find_if(plans.begin(), plans.end(), [](ProjectRef const& p) { return p->tasks.size() >= 2; });
    // A part size of 1 with at least two tasks gives at least two parts, which leaves a good one
    // to offer after the bad one.
    Parts handed;
    std::string out;
    PlanSnapshotStream stream(out);
    stream.onPart(&Parts::take, &handed, 1);
    stream.begin(*several);
    for (auto const& task : several->tasks) stream.task(task);
    stream.finish(several->warnings);
    ASSERT_GE(handed.parts.size(), 2u);
    PlanSnapshotAdoption adoption;
    EXPECT_TRUE(adoption.add(handed.parts[0]));
    EXPECT_FALSE(adoption.add("\x07"));
    // Once spoiled, the adoption also turns down a part that is good in itself, and finish reports
    // the damage although its tail is intact.
    EXPECT_FALSE(adoption.add(handed.parts[1]));
    EXPECT_EQ(test::errorOf(adoption.finish(out)), "The plan snapshot is damaged.");
    // A wrong opening is told apart from damage: finish answers with the other message, even when
    // it is given nothing more.
    PlanSnapshotAdoption foreign;
    EXPECT_FALSE(foreign.add("<Project>"));
    EXPECT_EQ(test::errorOf(foreign.finish("")), "The plan snapshot is not one this core wrote.");
}

// A task may cross as the texts it was read from: the adopting side converts
// them as the reader would, and a cut anywhere in them is damage, not a fault.
TEST(PlanSnapshot, ConvertsTheTextsOfATaskAsTheReaderWould)
{
    Project plan;
    plan.name = "Texts";
    TaskTexts texts;
    texts.texts[TaskTexts::UID] = "7";
    texts.texts[TaskTexts::Name] = "";
    texts.texts[TaskTexts::Start] = "2024-03-04T08:00:00";
    texts.texts[TaskTexts::PercentComplete] = "40";
    texts.texts[TaskTexts::Milestone] = "1";
    texts.texts[TaskTexts::ChosenBaselineCost] = "2500";
    // The members are predecessor, type code and lag. Code 3 becomes SS, and the lag counts tenths
    // of a minute: 4800 gives 480 minutes, or 1 day.
    texts.links.push_back({"3", "3", "4800"});
    texts.links.push_back({"", "1", std::nullopt});  // no predecessor: dropped
    texts.links.push_back({"4", std::nullopt, "x"});  // unreadable lag: none
    texts.values.push_back({Text("188743731"), Text("Blue")});
    std::string bytes;
    PlanSnapshotStream stream(bytes);
    stream.begin(plan);
    // The plan passed to begin has no tasks; the only row arrives here, as texts.
    stream.taskTexts(texts);
    stream.finish({});

    PlanSnapshotRead const back = readPlanSnapshot(bytes);
    ASSERT_EQ(test::errorOf(back), "");
    ASSERT_EQ(test::planOf(back)->tasks.size(), 1u);
    ProjectTask const& task = *test::planOf(back)->tasks.begin();
    EXPECT_EQ(task.uid, "7");
    EXPECT_EQ(task.name, "Untitled Task");
    EXPECT_EQ(task.start, DateText("2024-03-04T08:00:00"));
    EXPECT_EQ(task.percentComplete, 40);
    EXPECT_TRUE(task.isMilestone);
    EXPECT_FALSE(task.isSummary);
    EXPECT_EQ(task.priority, 500);
    // The cost text counts hundredths, so 2500 reads as 25.
    EXPECT_EQ(task.baselineCost, 25.0);
    // Three links went in and the one without a predecessor is gone, so index 1 is the link to 4,
    // with FS for its missing type.
    ASSERT_EQ(task.predecessorLinks.size(), 2u);
    EXPECT_EQ(task.predecessorLinks[0].predecessorUid, "3");
    EXPECT_EQ(task.predecessorLinks[0].type, LinkType::SS);
    EXPECT_EQ(task.predecessorLinks[0].lagDays, 1.0);
    EXPECT_EQ(task.predecessorLinks[0].lagMinutes, 480);
    EXPECT_EQ(task.predecessorLinks[1].type, LinkType::FS);
    EXPECT_EQ(task.predecessorLinks[1].lagMinutes, std::nullopt);
    ASSERT_EQ(task.extendedValues.size(), 1u);
    EXPECT_EQ(task.extendedValues[0].value, "Blue");

    // The first five bytes are the opening letters and the version. Cuts begin right after them,
    // because a shorter text would fail on the opening instead.
    for (std::size_t cut = 5; cut < bytes.size(); ++cut)
        EXPECT_EQ(
            test::errorOf(readPlanSnapshot(std::string_view(bytes).substr(0, cut))), "The plan snapshot is damaged.")
            << cut;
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
    EXPECT_EQ(test::errorOf(readPlanSnapshot("<Project/>")), "The plan snapshot is not one this core wrote.");
    // The fifth byte is the version: 1 is refused with a message of its own, while the oversized
    // text below carries 2 and gets as far as its name.
    EXPECT_EQ(test::errorOf(readPlanSnapshot(std::string("VXPS\x01", 5))),
        "The plan snapshot comes from another version of the core.");
    for (std::size_t cut = 5; cut < bytes.size(); ++cut)
        EXPECT_EQ(
            test::errorOf(readPlanSnapshot(std::string_view(bytes).substr(0, cut))), "The plan snapshot is damaged.")
            << cut;
    // The reader has to use up its input exactly; one byte left over is damage too.
    EXPECT_EQ(test::errorOf(readPlanSnapshot(bytes + "x")), "The plan snapshot is damaged.");
    std::string huge = "VXPS\x02";
    huge += "\xFF\xFF\xFF\xFF\x0F";  // a name claiming 4 GiB
    // Only ten bytes are there, so the claimed length cannot be met and has to end in the same
    // message as a cut.
    EXPECT_EQ(test::errorOf(readPlanSnapshot(huge)), "The plan snapshot is damaged.");
}

}  // namespace
}  // namespace vx
