/*
 * Tests how a save reports what it would lose. The element names of a source file are listed,
 * names that the written text also uses are taken away, the rest are sorted into groups, and the
 * groups become one sentence or none. The list can come from a scan of the text or from the
 * parser, and both routes must agree. The last test sends sample files through reading, writing
 * and reading again, and compares the two plans.
 */
#include "support/result_checks.h"
#include "xml/save_fidelity.h"

#include "support/xml_test_support.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"
#include "xml/text_decoding.h"
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

namespace vx {
namespace {

using Names = std::vector<std::string>;

TEST(ElementNamesOf, ListsLocalNamesInOrderOfFirstAppearance)
{
    // The scan works on plain text, so names inside the comment and the CDATA section count too.
    // Three openings give no name: a:b:c has two colons, 1bad starts with a digit, and Open runs
    // into the next < before any space, slash or closing bracket.
    std::string_view const xml =
        "<?xml version=\"1.0\"?><!DOCTYPE p><p:Project xmlns:p=\"x\">\n<Name>a</Name><Tasks><Task/><Task >"
        "<Name/></Task></Tasks><!-- <Hidden> --><![CDATA[<InData>x]]><a:b:c/><1bad/><Tail\t/><Open</p:Project>";
    EXPECT_EQ(elementNamesOf(xml), (Names {"Project", "Name", "Tasks", "Task", "Hidden", "InData", "Tail"}));
}

// The worker takes the inventory from the tree the reader parsed; it must be
// the very list the text scan gives.
TEST(ElementNamesOf, TheTreeGivesTheTextsInventory)
{
    // The literal is split after \xA2 because a hex escape takes in every hex digit that follows,
    // and the c of "che" is one.
    std::vector<std::string> texts = {
        "<?xml version=\"1.0\"?><!DOCTYPE p:Project [<!ENTITY e \"<InEntity/>\">]><!-- <Lead> --><p:Project>"
        "<a:b:c/><Name>x<!-- <InComment a> --></Name><Data><![CDATA[<InData>]]></Data><T\xC3\xA2"
        "che/><_x.y-z/></p:Project>",
    };
    for (char const* fixture : {"calendars.xml", "fields_and_costs.xml", "notes.xml", "written_plan.xml"})
        texts.push_back(testing_support::readFile(std::string(VENDRIX_FIXTURES_DIR) + "/" + fixture));
    // There is no filter on the extension here, so whatever lies in the samples directory has to
    // decode and parse.
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR))
        texts.push_back(testing_support::readFile(entry.path().string()));
    for (auto const& bytes : texts) {
        // The view returned below owns no characters, so scratch must live until both inventories
        // have been compared.
        std::string scratch;
        std::string_view const text = decodeScheduleBytes(bytes, scratch);
        XmlDocument document;
        ElementInventory inventory;
        ASSERT_TRUE(document.parse(text, &inventory).ok());
        EXPECT_EQ(inventory.take(), elementNamesOf(text)) << text.substr(0, 120);
    }
    // The loop proves only that the two routes agree; this pins what they agree on, so the
    // handwritten text must stay first in the list. The element with a non-ASCII name is in
    // neither inventory, while _x.y-z is kept whole.
    EXPECT_EQ(elementNamesOf(texts[0]),
        (Names {"InEntity", "Lead", "Project", "Name", "InComment", "Data", "InData", "_x.y-z"}));
}

struct SentenceCase {
    char const* label;
    Names dropped;
    // No value means there is nothing to tell, which is different from an empty sentence.
    std::optional<std::string> sentence;
};

class FieldLossSentences : public testing::TestWithParam<SentenceCase> { };

TEST_P(FieldLossSentences, NameWhatASaveLoses)
{
    EXPECT_EQ(fieldLossSentence(groupDroppedElements(GetParam().dropped)), GetParam().sentence);
}

// Names of one group merge, so ACWP and BCWS give a single phrase. Phrases follow the group table,
// not the input: IsCollapsed comes first in its row, yet display options are named last. At most
// four phrases are spelled out, and whatever remains becomes "among other settings". If no name
// has a group, a general sentence is used instead.
INSTANTIATE_TEST_SUITE_P(Table, FieldLossSentences,
    testing::Values(SentenceCase {"nothing", {}, std::nullopt},
        SentenceCase {"one_group", {"ACWP", "BCWS"}, "Saving will not write back work and actuals."},
        SentenceCase {"two_groups", {"Work", "ActualWork", "BarStyles"},
            "Saving will not write back work and actuals and display options."},
        SentenceCase {"three_groups_in_table_order", {"IsCollapsed", "WBS", "Work"},
            "Saving will not write back work and actuals, WBS codes and display options."},
        SentenceCase {"five_groups", {"Work", "WBS", "Masks", "IgnoreResourceCalendar", "Autolink"},
            "Saving will not write back work and actuals, WBS codes, custom outline codes and their lookup "
            "lists and per-task calendars, among other settings."},
        SentenceCase {"four_groups_and_others", {"Work", "WBS", "Masks", "CalendarUID", "Hyperlink"},
            "Saving will not write back work and actuals, WBS codes, custom outline codes and their lookup "
            "lists and per-task calendars, among other settings."},
        SentenceCase {"only_others", {"Hyperlink", "Contact"},
            "Saving keeps what Vendrix Schedule understands. Some settings this file carries will not be "
            "written back."}),
    testing_support::CaseLabel());

// Finishes a save writes as their tasks' starts (they lay before them) are
// named first, counted, with whatever else the save drops.
TEST(FieldLossSentences, NameFinishesWrittenAsStarts)
{
    struct Case {
        Names dropped;
        std::size_t finishes;
        std::optional<std::string> sentence;
    };
    // The finishes take one of the four places: in the fourth row only three groups follow them,
    // and Autolink falls under "other settings". Hyperlink alone would give the general sentence,
    // but beside a finish it only adds the closing words.
    Case const cases[] = {
        {{}, 1, "Saving will not write back the finish of 1 task that finishes before it starts."},
        {{"Work"}, 3,
            "Saving will not write back the finishes of 3 tasks that finish before they start and work and "
            "actuals."},
        {{"Hyperlink"}, 2,
            "Saving will not write back the finishes of 2 tasks that finish before they start, among other "
            "settings."},
        {{"Work", "WBS", "Masks", "Autolink"}, 1,
            "Saving will not write back the finish of 1 task that finishes before it starts, work and actuals, "
            "WBS codes and custom outline codes and their lookup lists, among other settings."},
        {{}, 0, std::nullopt},
    };
    for (auto const& c : cases) {
        DroppedGroups groups = groupDroppedElements(c.dropped);
        // Element names cannot show this count, so it is set by hand after the grouping.
        groups.finishesWrittenAsStarts = c.finishes;
        EXPECT_EQ(fieldLossSentence(groups), c.sentence);
    }
}

TEST(GroupDroppedElements, CountsNamesNoGroupClaims)
{
    // Work and FYStartDate each bring in a group, Hyperlink and Contact make up the other count of
    // 2, and names holds all four, grouped or not.
    DroppedGroups const groups = groupDroppedElements({"Hyperlink", "Work", "Contact", "FYStartDate"});
    EXPECT_EQ(groups.groups, (Names {"work and actuals", "the fiscal year and week start"}));
    EXPECT_EQ(groups.otherCount, 2u);
    EXPECT_EQ(groups.names.size(), 4u);
}

TEST(ElementsDroppedBySave, KeepsANameTheWriterUsesElsewhere)
{
    // CalendarUID of a task is dropped, but the writer puts one on the project.
    Names const source = elementNamesOf("<Project><Tasks><Task><CalendarUID>2</CalendarUID><Work>PT8H</Work>"
                                        "<Hyperlink>x</Hyperlink></Task></Tasks></Project>");
    Project plan;
    plan.name = "P";
    // The plan needs a task so that the written text has a Task element, as the source does.
    ProjectTask task;
    task.uid = "1";
    plan.tasks = TaskList({makeTask(task)});
    std::string const written = writeProjectXml(plan);
    // The result keeps the order of the source's list.
    EXPECT_EQ(elementsDroppedBySave(source, written), (Names {"Work", "Hyperlink"}));
    // Given the written text's inventory instead of the text, the same names.
    EXPECT_EQ(elementsDroppedBySave(source, elementNamesOf(written)), (Names {"Work", "Hyperlink"}));
    // After the save the inventory is the written text's: nothing more is lost.
    EXPECT_TRUE(elementsDroppedBySave(elementNamesOf(written), written).empty());
}

// Real files from other programs: each opens, and what the writer keeps
// survives a round trip.
TEST(SampleFiles, OpenAndRoundTripWhatTheWriterKeeps)
{
    std::filesystem::path const dir = VENDRIX_SAMPLES_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (auto const& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".xml") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        std::string const bytes = testing_support::readFile(entry.path().string());
        ProjectXmlRead first = readProjectXmlBytes(bytes);
        ASSERT_EQ(test::errorOf(first), "");
        std::string const written = writeProjectXml(*test::planOf(first));
        ProjectXmlRead second = readProjectXml(written);
        ASSERT_EQ(test::errorOf(second), "");
        Project const& a = *test::planOf(first);
        Project const& b = *test::planOf(second);
        // The loop uses one index for both lists, so unequal sizes must stop the test here.
        ASSERT_EQ(a.tasks.size(), b.tasks.size());
        for (std::size_t i = 0; i < a.tasks.size(); ++i) {
            ProjectTask const& x = a.tasks[i];
            ProjectTask const& y = b.tasks[i];
            EXPECT_EQ(x.uid, y.uid);
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(x.outlineLevel, y.outlineLevel);
            EXPECT_EQ(x.isSummary, y.isSummary);
            EXPECT_EQ(x.isMilestone, y.isMilestone);
            // Only days are compared, because the writer adds a time to a bare date. A sample
            // whose finish lies on an earlier day than its start would fail on the finish, which
            // is written as the start.
            EXPECT_EQ(x.start.day(), y.start.day());
            EXPECT_EQ(x.finish.day(), y.finish.day());
            EXPECT_EQ(x.predecessorLinks, y.predecessorLinks);
            EXPECT_EQ(x.extendedValues, y.extendedValues);
            EXPECT_EQ(x.constraintType, y.constraintType);
        }
        EXPECT_EQ(a.resources, b.resources);
        EXPECT_EQ(a.assignments, b.assignments);
        EXPECT_EQ(a.extendedAttributes.size(), b.extendedAttributes.size());
        // Lets the checks below test only a's calendar before they dereference both.
        ASSERT_EQ(a.calendar != nullptr, b.calendar != nullptr);
        if (a.calendar && !a.calendar->workDays.empty()) {
            EXPECT_EQ(a.calendar->workDays, b.calendar->workDays);
        }
        if (a.calendar) {
            auto datesOf = [](ProjectCalendar const& c) {
                // A set ignores order and repeats, so an exception given twice in the file matches
                // one written once. Exceptions lacking either date are skipped, as the writer
                // leaves undated ones out.
                std::set<std::tuple<std::string, std::string, bool>> dates;
                for (auto const& e : c.exceptions)
                    if (!e.from.empty() && !e.to.empty()) dates.emplace(e.from.text(), e.to.text(), e.working);
                return dates;
            };
            EXPECT_EQ(datesOf(*a.calendar), datesOf(*b.calendar));
        }
    }
    // Without a minimum, a directory with no XML files would pass with nothing checked.
    EXPECT_GE(files, 13);
}

}  // namespace
}  // namespace vx
