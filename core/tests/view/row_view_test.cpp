// The rows a view lists: the editor's filters in their order with their
// counts, the sort within parents, the outline with collapsed summaries left
// out, open states that survive a new query, and links by listed position.

#include "support/view_test_support.h"
#include "view/row_view.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::datedTask;
using test::day;

// Site (1) > Earthworks (2) > Dig (3), Fill (4); Pour (5); Office (6) > Paint (7).
ProjectRef sitePlan()
{
    // The third argument is the outline level, and the tasks are stored in uid order, so uid "3"
    // is tasks[2]. Tests below edit records by that index, and a new task put in the middle would
    // shift them.
    auto site = datedTask("1", "Site", 1, "2025-03-03", "2025-03-21");
    auto earth = datedTask("2", "Earthworks", 2, "2025-03-03", "2025-03-14");
    auto dig = datedTask("3", "Dig", 3, "2025-03-03", "2025-03-07");
    auto fill = datedTask("4", "Fill", 3, "2025-03-10", "2025-03-14");
    fill.predecessorLinks = List<PredecessorLink>({PredecessorLink {Text("3"), LinkType::FS, 0, 0}});
    auto pour = datedTask("5", "Pour", 2, "2025-03-17", "2025-03-21");
    pour.predecessorLinks = List<PredecessorLink>({PredecessorLink {Text("4"), LinkType::FS, 0, 0}});
    pour.isCritical = true;
    auto office = datedTask("6", "Office", 1, "2025-03-24", "2025-03-28");
    auto paint = datedTask("7", "Paint", 2, "2025-03-24", "2025-03-28");
    // This link joins starts and crosses from Site to Office. It is the one link whose two ends
    // stay listed when Earthworks is closed.
    paint.predecessorLinks = List<PredecessorLink>({PredecessorLink {Text("5"), LinkType::SS, 0, 0}});
    return test::viewPlan({site, earth, dig, fill, pour, office, paint});
}

RowView::Source sourceOf(ProjectRef const& plan)
{
    // Each call builds a new model, so two sources of one plan share no model and equal results
    // cannot come from comparing the same object.
    return {buildChartModel(*plan), defaultEngineCalendar(480), 480, plan};
}

// The same without the plan: every row of both models is read.
RowView::Source modelOnly(ProjectRef const& plan)
{
    return {buildChartModel(*plan), defaultEngineCalendar(480), 480};
}

// Reads the uids by listed position, from 0 up to listedCount(), so rows inside a closed summary
// or dropped by a filter do not appear.
std::vector<std::string> listed(RowView const& view)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < view.listedCount(); ++i) out.push_back(view.uidAt(i).str());
    return out;
}

RowQuery query(std::string_view json)
{
    std::string reason;
    std::optional<RowQuery> q = rowQueryFromJson(json, &reason);
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. If the JSON is
    // refused, the reason is printed and the test goes on with an empty query.
    EXPECT_TRUE(q) << reason;
    return q.value_or(RowQuery {});
}

TEST(RowView, ListsTheOutlineWithDeeperSummariesCollapsed)
{
    RowViewRef const view = RowView::build(sourceOf(sitePlan()), {});
    // Earthworks is at depth 1: open; nothing deeper is a summary here.
    EXPECT_EQ(listed(*view), (std::vector<std::string> {"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(view->shownCount(), 7u);

    // withOpen answers a new view and leaves the old one as it was, which is why view is used
    // again below. With Dig and Fill gone the positions close up: Pour moves from 4 to 2, and a
    // hidden row answers -1.
    RowViewRef const closed = view->withOpen("2", false);
    EXPECT_EQ(listed(*closed), (std::vector<std::string> {"1", "2", "5", "6", "7"}));
    EXPECT_EQ(closed->listedIndexOf("3"), -1);
    EXPECT_EQ(closed->listedIndexOf("5"), 2);
    EXPECT_TRUE(view->withOpen("2", true)->sameListing(*view));

    RowViewRef const collapsed = view->withAllOpen(false);
    EXPECT_EQ(listed(*collapsed), (std::vector<std::string> {"1", "6"}));
    // Revealing Fill opens its ancestors Site and Earthworks and nothing else: Office stays
    // closed, so Paint is still missing. Revealing a row that is already listed gives back an
    // equal reference.
    RowViewRef const revealed = collapsed->revealing("4");
    EXPECT_EQ(listed(*revealed), (std::vector<std::string> {"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(revealed->revealing("4"), revealed);

    // Open states survive a new query; forceOpen shows everything.
    RowViewRef const found = collapsed->rebuilt(sourceOf(sitePlan()), query(R"({"find":"pai"})"));
    // "pai" matches Paint, and Office is kept as its parent. Office is still closed from
    // collapsed, so Paint stays hidden until forceOpen overrides the open states.
    EXPECT_EQ(listed(*found), (std::vector<std::string> {"6"}));
    EXPECT_EQ(listed(*collapsed->rebuilt(sourceOf(sitePlan()), query(R"({"find":"pai","forceOpen":true})"))),
        (std::vector<std::string> {"6", "7"}));
}

TEST(RowView, FiltersNarrowInTheirOrderAndCountTheirOwnMatches)
{
    Project p = *sitePlan();
    ProjectResource crew;
    crew.uid = "1";
    crew.name = "Crew";
    p.resources = List<ProjectResource>({crew});
    p.assignments =
        List<Assignment>({{Text("3"), Text("1"), 100}, {Text("5"), Text("1"), 100}, {Text("7"), Text("1"), 100}});
    RowView::Source const source {buildChartModel(p), defaultEngineCalendar(480), 480};

    // The spaces around "P" are trimmed, or no name would match. The open end of the date range
    // and the empty text filter on the name narrow nothing, so the start date alone decides among
    // the column filters.
    RowViewRef const view = RowView::build(source,
        query(
            R"({"resourceUid":"1","ids":["3","5","7","2"],"taskFilter":{"maxLevel":2},"find":"  P ",)"
            R"("columnFilters":{"startLabel":{"kind":"date","from":"2025-03-20","to":""},"text":{"kind":"text","contains":""}}})"));
    // Crew: Dig, Pour, Paint (3), kept with Site, Earthworks and Office. Of
    // those, the set names Dig, Pour, Paint and Earthworks (4). Two levels:
    // all but Dig (5). "p": Pour, Paint (2). Starting 20 March or later:
    // Office and Paint (2).
    EXPECT_EQ(listed(*view), (std::vector<std::string> {"6", "7"}));
    FilterCounts const& c = view->counts();
    // Counts are of a filter's own matches, without the ancestors kept for the outline: six rows
    // remain after this step, but only 3 have the resource. Office does count under columns below,
    // because its own start matches.
    EXPECT_EQ(c.resource, 3u);
    EXPECT_EQ(c.ids, 4u);
    EXPECT_EQ(c.taskFilter, 5u);
    EXPECT_EQ(c.find, 2u);
    EXPECT_EQ(c.columns, 2u);

    // Filters the query does not use leave counts that test false, unlike a filter that ran and
    // found rows.
    RowViewRef const all = RowView::build(source, {});
    EXPECT_FALSE(all->counts().resource || all->counts().find || all->counts().columns);

    ViewFlags hideDone;
    hideDone.hideCompleted = true;
    RowQuery q;
    q.flags = hideDone;
    EXPECT_EQ(RowView::build(source, q)->listedCount(), 7u);  // nothing is done
}

TEST(RowView, SortsWithinParentsAndKeepsChildrenUnderThem)
{
    // Sorting works on one set of siblings at a time. By name descending, Site comes before
    // Office, Pour before Earthworks within Site, and Fill before Dig within Earthworks.
    RowViewRef const byName = RowView::build(sourceOf(sitePlan()), query(R"({"sort":{"key":"text","order":"desc"}})"));
    EXPECT_EQ(listed(*byName), (std::vector<std::string> {"1", "5", "2", "4", "3", "6", "7"}));
    // By start descending, Office (March 24) leads Site (March 3) and takes Paint along. Inside
    // Site, Pour (March 17) comes before Earthworks (March 3).
    RowViewRef const byStart =
        RowView::build(sourceOf(sitePlan()), query(R"({"sort":{"key":"startLabel","order":"desc"}})"));
    EXPECT_EQ(listed(*byStart), (std::vector<std::string> {"6", "7", "1", "5", "2", "4", "3"}));
}

TEST(RowView, RowsAndLinksByListedPosition)
{
    RowViewRef const view = RowView::build(sourceOf(sitePlan()), {});
    // row() takes a listed position, not a uid. With everything open, position 4 is the fifth
    // task, Pour.
    GanttTaskRow const pour = view->row(4);
    EXPECT_EQ(pour.id, "5");
    EXPECT_EQ(pour.parent, "1");
    EXPECT_EQ(pour.preds, "4");
    // The end is the day after the finish: Pour finishes on March 21, so its bar ends at March 22.
    EXPECT_EQ(pour.end, day("2025-03-22"));

    // Links come in the order of the rows they lead to: Fill, Pour, Paint. Their ends are listed
    // positions, so the same link gets other numbers once rows are hidden or sorted.
    std::vector<ListedLink> const links = view->links();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].from, 2u);  // Dig -> Fill
    EXPECT_EQ(links[0].to, 3u);
    EXPECT_EQ(links[0].fromEnd, day("2025-03-08"));
    EXPECT_EQ(links[2].type, LinkType::SS);

    // A link into a collapsed summary's row is not drawn.
    EXPECT_EQ(view->withOpen("2", false)->links().size(), 1u);
}

TEST(RowView, TellsWhetherTwoViewsListTheSame)
{
    RowViewRef const a = RowView::build(sourceOf(sitePlan()), {});
    RowViewRef const b = RowView::build(sourceOf(sitePlan()), {});
    // The two views come from separate plans and models, so this holds by what they list, not by
    // identity.
    EXPECT_TRUE(a->sameListing(*b));
    EXPECT_FALSE(a->sameListing(*a->withOpen("2", false)));
    EXPECT_FALSE(a->sameListing(*RowView::build(sourceOf(sitePlan()), query(R"({"find":"d"})"))));
}

TEST(RowView, AnEditOfDatesKeepsTheOutlineAndReadsTheNewValues)
{
    ProjectRef const plan = sitePlan();
    RowViewRef const before = RowView::build(sourceOf(plan), {});
    auto longer = plan->tasks[2];  // Dig
    longer.finish = "2025-03-12T17:00:00";
    Project p = *plan;
    // set() answers a new list, which goes into the copy p. The original plan stays unchanged, and
    // the older view can still be asked for its old days below.
    p.tasks = p.tasks.set(2, makeTask(longer));
    ProjectRef const edited = makeProject(p);
    RowViewRef const after = before->rebuilt(sourceOf(edited), {});
    // An empty query reads no dates, so a later finish cannot change which rows are listed or
    // their order, and the new view takes the layout over.
    EXPECT_TRUE(after->sharesLayout(*before));
    // Sharing the layout must not share the values: the new view ends Dig on March 13 for a finish
    // on the 12th, while the old one still answers March 8.
    EXPECT_EQ(after->row(2).end, day("2025-03-13"));
    EXPECT_EQ(before->row(2).end, day("2025-03-08"));
    EXPECT_TRUE(after->sameListing(*before));
    // Without the plans, every row of both models is compared.
    RowViewRef const byModels = RowView::build(modelOnly(plan), {});
    EXPECT_TRUE(byModels->rebuilt(modelOnly(edited), {})->sharesLayout(*byModels));
}

// A find reads names only: an edit of other values keeps its rows, a name
// that stops or starts matching lists them again.
TEST(RowView, AFindKeepsItsRowsUntilANameChanges)
{
    ProjectRef const plan = sitePlan();
    // Changes one record in a copy of the plan and makes a new project from it. Each case
    // therefore differs from plan by one edit, and the edits do not add up.
    auto changed = [&](std::size_t row, auto&& change) {
        Project p = *plan;
        auto task = p.tasks[row];
        change(task);
        p.tasks = p.tasks.set(row, makeTask(task));
        return makeProject(p);
    };
    ProjectRef const later = changed(2, [](ProjectTask& t) { t.finish = "2025-03-12T17:00:00"; });
    // "Backfill" still contains "i", so the rows come out the same, yet the layout is not shared:
    // a changed name is reason enough to run the find again.
    ProjectRef const renamed = changed(3, [](ProjectTask& t) { t.name = "Backfill"; });
    // "Excavate" has no "i", so Dig drops out. Earthworks stays, because Fill below it still
    // matches.
    ProjectRef const unmatched = changed(2, [](ProjectTask& t) { t.name = "Excavate"; });
    // "i" is in Site, Dig, Fill, Office and Paint. Earthworks is listed only as the parent of
    // matches, and Pour not at all.
    RowQuery const find = query(R"({"find":"i","forceOpen":true})");
    struct Case {
        char const* what;
        ProjectRef after;
        bool shares;
        std::vector<std::string> rows;
    };
    std::vector<Case> const cases {
        {"a later finish", later, true, {"1", "2", "3", "4", "6", "7"}},
        {"a name that still matches", renamed, false, {"1", "2", "3", "4", "6", "7"}},
        {"a name that no longer matches", unmatched, false, {"1", "2", "4", "6", "7"}},
    };
    // Both sources must reach the same answers: one carries the plan, the other leaves just the
    // models to compare.
    for (auto source : {&sourceOf, &modelOnly}) {
        RowViewRef const before = RowView::build(source(plan), find);
        ASSERT_EQ(listed(*before), (std::vector<std::string> {"1", "2", "3", "4", "6", "7"}));
        for (Case const& c : cases) {
            RowViewRef const after = before->rebuilt(source(c.after), find);
            EXPECT_EQ(after->sharesLayout(*before), c.shares) << c.what;
            EXPECT_EQ(listed(*after), c.rows) << c.what;
            EXPECT_EQ(after->counts().find, c.rows.size() - 1) << c.what;  // less Earthworks, kept as an ancestor
        }
    }
    // The new view reads the new values.
    EXPECT_EQ(RowView::build(sourceOf(plan), find)->rebuilt(sourceOf(later), find)->row(2).end, day("2025-03-13"));
}

TEST(RowView, AViewThatTakesTheOutlineOverAnswersItsOwnLinks)
{
    ProjectRef const plan = sitePlan();
    RowViewRef const before = RowView::build(sourceOf(plan), {});
    // Asking for the links before the rebuild matters: the next view then takes over a layout
    // whose link places are already known, and must still fill in its own days.
    ASSERT_EQ(before->links().size(), 3u);  // the places are worked out here

    // Dig finishes later: the same places, the new days.
    Project later = *plan;
    auto dig = later.tasks[2];
    dig.finish = "2025-03-12T17:00:00";
    later.tasks = later.tasks.set(2, makeTask(dig));
    RowViewRef const moved = before->rebuilt(sourceOf(makeProject(later)), {});
    ASSERT_TRUE(moved->sharesLayout(*before));
    std::vector<ListedLink> const links = moved->links();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].fromEnd, day("2025-03-13"));
    // The older view is asked again after the rebuild, to show that the new days were not written
    // into anything the two share.
    EXPECT_EQ(before->links()[0].fromEnd, day("2025-03-08"));

    // Paint also follows Dig: the rows stay, the links do not.
    Project linked = later;
    auto paint = linked.tasks[6];
    paint.predecessorLinks = paint.predecessorLinks.pushed(PredecessorLink {Text("3"), LinkType::FF, 0, 0});
    linked.tasks = linked.tasks.set(6, makeTask(paint));
    // Rebuilt from moved, itself a view that took its layout over, so this is the second takeover
    // in a row. The layout is still shared, but the link places must be worked out anew.
    RowViewRef const more = moved->rebuilt(sourceOf(makeProject(linked)), {});
    ASSERT_TRUE(more->sharesLayout(*moved));
    std::vector<ListedLink> const four = more->links();
    ASSERT_EQ(four.size(), 4u);
    // The new link comes last because Paint is the last row and the link was added after its link
    // from Pour.
    EXPECT_EQ(four[3].from, 2u);  // Dig -> Paint
    EXPECT_EQ(four[3].to, 6u);
    EXPECT_EQ(four[3].type, LinkType::FF);
    EXPECT_EQ(moved->links().size(), 3u);
}

TEST(RowView, ValuesReadByTheQueryOrChangedRowsLayTheRowsOutAgain)
{
    ProjectRef const plan = sitePlan();
    Project p = *plan;
    auto later = p.tasks[2];
    // Dig moves from March 3 to March 5, still ahead of Fill on March 10, so the sorted order
    // stays the same. The layout is laid out again all the same, since the sort reads the start.
    later.start = "2025-03-05T08:00:00";
    p.tasks = p.tasks.set(2, makeTask(later));
    ProjectRef const edited = makeProject(p);
    RowQuery const sorted = query(R"({"sort":{"key":"startLabel","order":"asc"}})");
    RowViewRef const bySort = RowView::build(sourceOf(plan), sorted);
    EXPECT_FALSE(bySort->rebuilt(sourceOf(edited), sorted)->sharesLayout(*bySort));

    Project fewer = *plan;
    // The range is half open, so erase(6, 7) removes Paint alone. The list is renumbered after a
    // row leaves, as it is below after one is added.
    fewer.tasks = renumberTasks(fewer.tasks.erase(6, 7));
    RowViewRef const before = RowView::build(sourceOf(plan), {});
    RowViewRef const withoutPaint = before->rebuilt(sourceOf(makeProject(fewer)), {});
    EXPECT_FALSE(withoutPaint->sharesLayout(*before));
    EXPECT_EQ(withoutPaint->listedCount(), 6u);

    // An undated task that gets dates is listed from then on.
    Project withNotes = *plan;
    withNotes.tasks =
        renumberTasks(withNotes.tasks.pushBack(makeTask(test::datedTask("8", "Notes", 1, nullptr, nullptr))));
    // This project is made before withNotes gets the dated record, so undated and dated hold the
    // two states of the same task.
    ProjectRef const undated = makeProject(withNotes);
    auto notes = withNotes.tasks[7];
    notes.start = "2025-03-31T08:00:00";
    notes.finish = "2025-03-31T17:00:00";
    withNotes.tasks = withNotes.tasks.set(7, makeTask(notes));
    ProjectRef const dated = makeProject(withNotes);
    for (auto source : {&sourceOf, &modelOnly}) {
        RowViewRef const first = RowView::build(source(undated), {});
        EXPECT_EQ(first->listedIndexOf("8"), -1);
        RowViewRef const next = first->rebuilt(source(dated), {});
        // No filter or sort is set, yet dates decide here whether a row is listed at all. Notes
        // goes from -1 to position 7, after the seven others, so the old layout cannot be kept.
        EXPECT_FALSE(next->sharesLayout(*first));
        EXPECT_EQ(next->listedIndexOf("8"), 7);
    }
}

TEST(RowView, QueriesThatAreNoQuery)
{
    std::string reason;
    // An array is valid JSON but not a query, so there is no result and the reason is filled in.
    EXPECT_FALSE(rowQueryFromJson("[]", &reason));
    EXPECT_EQ(reason, "A row query is a JSON object.");
    // Inside an object, parts that cannot be used are dropped one by one instead of refusing the
    // query: the filter of unknown kind, the sort without a key and the list with one month. The
    // null minimum does not cost the filter its maximum, and the label pattern is kept.
    RowQuery const q = query(R"({"columnFilters":{"pct":{"kind":"number","min":null,"max":50},"x":{"kind":"odd"}},)"
                             R"("sort":{"key":""},"dates":{"shortMonths":["a"],"labelPattern":"{day}/{month}"}})");
    EXPECT_EQ(q.columnFilters.size(), 1u);
    EXPECT_EQ(q.columnFilters.at("pct").max, 50);
    EXPECT_FALSE(q.sort);
    EXPECT_TRUE(q.dates.shortMonths.empty());  // twelve names or none
    EXPECT_EQ(q.dates.labelPattern, "{day}/{month}");
}

// A link carries its two bars' days as the rows show them, whether the view
// lists few links for its rows (each end looked up) or many (the rows' days
// read once).
TEST(RowView, LinksCarryTheDaysTheirRowsShow)
{
    RowViewRef const open = RowView::build(sourceOf(sitePlan()), {});
    RowViewRef const collapsed = open->withOpen("2", false);
    ASSERT_EQ(open->links().size(), 3u);
    // Makes sure the two views fall on different sides: closed, 1 link times 4 is below 5 rows;
    // open, 3 links times 4 is above 7 rows. If the plan above changes, this stops the test before
    // both views take the same way.
    ASSERT_LT(collapsed->links().size() * 4, collapsed->listedCount());
    for (RowViewRef const& view : {open, collapsed}) {
        for (ListedLink const& link : view->links()) {
            // The link's ends go straight into row(), so this also checks that they are positions
            // in this very view, with the rows closed up after Earthworks is collapsed.
            GanttTaskRow const from = view->row(link.from);
            GanttTaskRow const to = view->row(link.to);
            EXPECT_EQ(link.fromStart, from.start) << from.id.str();
            EXPECT_EQ(link.fromEnd, from.end) << from.id.str();
            EXPECT_EQ(link.toStart, to.start) << to.id.str();
            EXPECT_EQ(link.toEnd, to.end) << to.id.str();
        }
    }
}

}  // namespace
}  // namespace vx
