// What a chart export takes from the editor's view, and the options the page sends.

#include "export/chart_input.h"

#include "export/chart_writers.h"
#include "support/analyses_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vx {
namespace {

using testing::D;
using testing::PlanRows;

// Phase (1) > Dig (2) > Trench (3), Pour (4, after Trench, done); Close (5).
ProjectRef phasePlan()
{
    // Rows go in by outline order, each with its uid, dates and, where nested, its level. Task 4
    // is the one at 100 percent, which the hidden-completed test relies on, and no summary is
    // marked complete.
    PlanRows p;
    p.add("1", "2024-03-04", "2024-03-08").isSummary = true;
    p.add("2", "2024-03-04", "2024-03-05", 2).isSummary = true;
    p.add("3", "2024-03-04", "2024-03-05", 3);
    p.add("4", "2024-03-06", "2024-03-08", 2).percentComplete = 100;
    p.add("5", "2024-03-11", "2024-03-11");
    p.link("3", "4");
    // This link names a type so that the check on the second link can tell that the type is
    // carried over, not just the two ends.
    p.link("4", "5", LinkType::SS);
    return makeProject(p.build());
}

RowViewRef viewOf(ProjectRef const& plan, RowQuery query = {})
{
    RowView::Source source {buildChartModel(*plan), engineCalendar(*plan), 480, plan};
    // The last argument closes row 1, so the view lists rows 1 and 5 alone. The tests need that
    // closed state to show that an export does not follow it.
    return RowView::build(std::move(source), std::move(query), {{"1", false}});
}

TEST(ChartInput, EverySummaryIsOpenAndLinksJoinTheRows)
{
    RowViewRef const view = viewOf(phasePlan());
    // Stops the test if the phase were open from the start, since five exported rows would then
    // prove nothing.
    ASSERT_EQ(view->listedCount(), 2u);  // the phase is collapsed in the editor
    ChartInput const input = chartInputOf(*view);
    // Row 1 and the nested summary 2 are both opened: the two listed rows become five. The order
    // compared below is outline order.
    ASSERT_EQ(input.rows.size(), 5u);
    std::vector<std::string> uids;
    for (auto const& row : input.rows) uids.push_back(row.id.str());
    EXPECT_EQ(uids, (std::vector<std::string> {"1", "2", "3", "4", "5"}));
    ASSERT_EQ(input.links.size(), 2u);
    EXPECT_EQ(input.links[0].source, "3");
    EXPECT_EQ(input.links[0].target, "4");
    EXPECT_EQ(input.links[1].type, LinkType::SS);
    // With no filter set, this count equals the number of rows, so a chart has no reason to say
    // that tasks were left out.
    EXPECT_EQ(input.rowsWithCompletedShown, 5u);
}

TEST(ChartInput, HiddenCompletedTasksAreCountedForTheNote)
{
    RowQuery query;
    // Hiding completed work drops task 4, so five rows become four. Unlike a closed summary, this
    // filter does carry over into the export.
    query.flags.hideCompleted = true;
    RowViewRef const view = viewOf(phasePlan(), query);
    ChartInput const input = chartInputOf(*view);
    EXPECT_EQ(input.rows.size(), 4u);
    EXPECT_EQ(input.rowsWithCompletedShown, 5u);

    ChartRequest request;
    request.options.today = D("2024-03-06");
    // Goes through the whole path from view to layout, so the two counts checked above must reach
    // the note without the request giving a total.
    ChartLayout const layout = layoutChart(view, request);
    EXPECT_EQ(layout.note, "Showing 4 of 5 tasks.");
    ASSERT_NE(layout.calendar, nullptr);
    // 2024-03-09 is a Saturday. The layout has to carry the plan's calendar for this to be
    // answered, hence the null check first.
    EXPECT_FALSE(layout.calendar->isWorkingDay(D("2024-03-09")));
}

TEST(ChartInput, TheRequestAsThePageSendsIt)
{
    std::string reason;
    // Some words differ from the enum names they select: "png" gives picture and "print" gives
    // printing. February 2024 ends on the 29th, so the "to" date cannot be read.
    auto const request = chartRequestFromJson(R"({"output":"png","paper":"TABLOID","orientation":"portrait",
        "margins":"wide","pagesWide":3,"scale":"week","from":"2024-03-01","to":"2024-02-30","showDates":false,
        "showLinks":false,"content":"table","title":"Plan","today":"2024-03-06","siteUrl":"https://x.example",
        "totalRows":12,"undrawnBaseline":{"kind":"comparison","name":"march"},"purpose":"print"})",
        &reason);
    ASSERT_TRUE(request) << reason;
    ChartOptions const& o = request->options;
    EXPECT_EQ(request->output, ChartOutput::picture);
    EXPECT_EQ(o.paper, Paper::TABLOID);
    EXPECT_EQ(o.orientation, Orientation::portrait);
    EXPECT_EQ(o.margins, Margins::wide);
    EXPECT_EQ(o.pagesWide, 3);
    EXPECT_EQ(o.scale, ScaleChoice::week);
    EXPECT_EQ(o.from, D("2024-03-01"));
    // An unreadable date leaves its option unset and the rest of the request still stands.
    EXPECT_FALSE(o.to.has_value());  // not a real day
    EXPECT_FALSE(o.showDates);
    EXPECT_FALSE(o.showLinks);
    EXPECT_EQ(o.content, ChartContent::table);
    EXPECT_EQ(o.today, D("2024-03-06"));
    EXPECT_EQ(o.totalRows, 12);
    EXPECT_EQ(o.undrawnBaseline.kind, UndrawnBaseline::Kind::comparison);
    EXPECT_EQ(o.undrawnBaseline.name, "march");
    EXPECT_EQ(o.purpose, LayoutPurpose::printing);

    // An unknown paper and a number where a word belongs both fall back to the defaults, A4 and
    // automatic, rather than failing the request.
    auto const defaults = chartRequestFromJson(R"({"paper":"B5","scale":7})", &reason);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->output, ChartOutput::pages);
    EXPECT_EQ(defaults->options.paper, Paper::A4);
    // Margins stay unset instead of taking a default value, so later code can tell "not chosen"
    // from a choice.
    EXPECT_FALSE(defaults->options.margins.has_value());
    EXPECT_EQ(defaults->options.scale, ScaleChoice::automatic);
    EXPECT_TRUE(defaults->options.showDates);

    // An array is valid JSON but not an options object, while the lone brace does not parse at
    // all. Both must give an empty result.
    EXPECT_FALSE(chartRequestFromJson("[1]", &reason));
    EXPECT_EQ(reason, "The export options could not be read.");
    EXPECT_FALSE(chartRequestFromJson("{", &reason));
}

TEST(ChartInput, TheDisplayListAsJsonForThePainter)
{
    DisplayList list;
    // 3.456 is there to show rounding: it must come out as 3.46, while whole numbers stay as they
    // are.
    list.push_back(RectItem {1, 2, 3.456, 4, "#ffffff"});
    LineItem const dashed {0, 1, 2, 3, "#dc2626", 0.8, {3, 2}};
    // The empty braces leave the fill unset, which must be written as null.
    PathItem const open {{1, 2, 3, 4}, false, {}, "#475569", 0.6};
    list.push_back(dashed);
    list.push_back(open);
    // The quotes and the line break would make the output invalid JSON if they were not escaped.
    // The parse below turns them back.
    list.push_back(TextItem {5, 6, "Say \"hi\"\n", 7.5, "#1e293b", FontWeight::bold, TextAlign::center});
    nlohmann::json const items = nlohmann::json::parse(displayListJson(list));
    ASSERT_EQ(items.size(), 4u);
    // Comparing the whole object also fails on an extra or renamed key, which checks on single
    // fields would miss.
    EXPECT_EQ(items[0], nlohmann::json::parse(R"({"k":"rect","x":1,"y":2,"w":3.46,"h":4,"fill":"#ffffff"})"));
    EXPECT_EQ(items[1]["dash"], nlohmann::json::parse("[3,2]"));
    EXPECT_EQ(items[2]["fill"], nullptr);
    EXPECT_EQ(items[2]["closed"], false);
    EXPECT_EQ(items[3]["text"], "Say \"hi\"\n");
    EXPECT_EQ(items[3]["bold"], true);
    EXPECT_EQ(items[3]["align"], "center");
}

}  // namespace
}  // namespace vx
