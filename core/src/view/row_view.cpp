/*
 * Works out which rows a view shows, in what order, and answers questions about them by position
 * or uid. build filters and sorts the model's rows and has Layout::arrange set up the outline; a
 * listed position then leads to a tree row, a shown row and a model row, and the uid lookups go
 * the opposite way. The methods that change the source, query or folding return another view, or
 * the same one if nothing differs, and views may share one Layout. A Layout must be arranged
 * before its positions are used, and listed again whenever open states change.
 */
#include "view/row_view.h"

#include "base/json_input.h"
#include "base/unicode_text.h"
#include "base/utf8_text.h"
#include "view/view_json_input.h"

#include <algorithm>
#include <utility>

namespace vx {
namespace {

using json::Value;

std::int64_t const kNone = -1;

// A missing value or one that is not an object gives an empty map, and entries that cannot be read
// as text are dropped.
std::map<std::string, std::string, std::less<>> textMapOf(Value const* v)
{
    std::map<std::string, std::string, std::less<>> out;
    if (!v || !v->is_object()) return out;
    for (auto const& [key, value] : v->items())
        if (auto text = json::text(value)) out.emplace(key, *text);
    return out;
}

// A row test that matches every active column filter.
class ColumnTest {
public:
    // Copies the active filters once, so the test of each row does not meet the inactive ones. The
    // context is held by reference and must outlive this object.
    ColumnTest(ColumnFilters const& filters, CellContext const& context)
        : context_(context)
    {
        for (auto const& [column, filter] : filters)
            if (isColumnFilterActive(filter)) active_.emplace_back(column, filter);
    }
    bool any() const { return !active_.empty(); }
    bool operator()(ChartTask const& task) const
    {
        for (auto const& [column, filter] : active_)
            if (!matchesColumnFilter(cellValue(task, column, context_), filter)) return false;
        return true;
    }

private:
    CellContext const& context_;
    std::vector<std::pair<std::string, ColumnFilter>> active_;
};

// The rows sorted within their parents (a parent among the rows groups its
// children; the others are at the top).
std::vector<std::size_t> sortedRows(
    std::vector<std::size_t> const& rows, ChartModel const& model, SortState const& sort, CellContext const& context)
{
    OutlineRows outline;
    outline.rows.reserve(rows.size());
    outline.parents.assign(rows.size(), -1);
    // Maps a model row to its position in `rows`. With rows {2, 5, 7}, where 2 is the parent of 5
    // and 7, the parents become {-1, 0, 0}. A parent that was filtered out keeps kNone here, which
    // puts its children at the top.
    std::vector<std::int64_t> positionOf(model.tasks.size(), kNone);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ChartTask const& t = model.tasks[rows[i]];
        outline.rows.push_back({t.uid.view(), t.title.view()});
        positionOf[rows[i]] = static_cast<std::int64_t>(i);
    }
    // A second pass, so that each position is known before a parent is looked up, whatever the
    // order of `rows`.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::int64_t const parent = model.tasks[rows[i]].parentRow;
        if (parent >= 0) outline.parents[i] = positionOf[static_cast<std::size_t>(parent)];
    }
    // Both the callback's index and the returned order are positions in `rows`, not model rows, so
    // each is translated through `rows`.
    std::vector<std::size_t> const order = sortTaskTree(outline, sort,
        [&](std::size_t i, std::string_view key) { return cellSortValue(model.tasks[rows[i]], key, context); });
    std::vector<std::size_t> out;
    out.reserve(order.size());
    for (std::size_t i : order) out.push_back(rows[i]);
    return out;
}

}  // namespace

// Gives nothing, and a reason if the caller passed a place for it, when the value is not an
// object. Missing members leave the query's defaults or empty values.
std::optional<RowQuery> rowQueryFromJson(std::string_view text, std::string* reason)
{
    Value const v = json::parse(text);
    if (!v.is_object()) {
        if (reason) *reason = "A row query is a JSON object.";
        return std::nullopt;
    }
    RowQuery q;
    if (Value const* flags = json::member(v, "flags")) q.flags = viewFlagsOf(*flags);
    q.resourceUid = json::textAt(v, "resourceUid").value_or("");
    // An empty list is not the same as a missing one: it still sets `ids`, so build runs the id
    // filter.
    if (auto ids = json::textsAt(v, "ids")) q.ids.emplace(ids->begin(), ids->end());
    if (Value const* filter = json::member(v, "taskFilter")) q.taskFilter = taskFilterOf(*filter);
    q.find = json::textAt(v, "find").value_or("");
    if (Value const* filters = json::member(v, "columnFilters"); filters && filters->is_object()) {
        for (auto const& [column, value] : filters->items())
            if (auto f = columnFilterOf(value)) q.columnFilters.emplace(column, std::move(*f));
    }
    if (Value const* sort = json::member(v, "sort"); sort && sort->is_object()) {
        std::optional<std::string> key = json::textAt(*sort, "key");
        std::optional<std::string> const order = json::textAt(*sort, "order");
        // Anything but "desc", including no order at all, sorts ascending. An empty key means no
        // sort.
        if (key && !key->empty()) q.sort = SortState {*key, order == "desc" ? SortOrder::desc : SortOrder::asc};
    }
    q.forceOpen = json::booleanAt(v, "forceOpen").value_or(false);
    q.epicNames = textMapOf(json::member(v, "epicNames"));
    if (Value const* dates = json::member(v, "dates")) {
        std::vector<std::string> months = json::textsAt(*dates, "shortMonths").value_or(std::vector<std::string>());
        // Month names are taken only as a full set of twelve; with any other number the defaults
        // stay.
        if (months.size() == 12) q.dates.shortMonths = std::move(months);
        if (auto pattern = json::textAt(*dates, "labelPattern")) q.dates.labelPattern = *pattern;
    }
    return q;
}

namespace {

// A query whose rows depend on no value of a row but its place in the outline
// and its name (the find reads names only): the same rows stay listed whatever
// an edit changes in them besides a name.
bool readsNoValueButNames(RowQuery const& q)
{
    bool const columns = std::any_of(q.columnFilters.begin(), q.columnFilters.end(),
        [](auto const& entry) { return isColumnFilterActive(entry.second); });
    // Each term is a way for an edited value to add, drop or move a row. A find is left to
    // readsNames, since it only matters when a name changed.
    return q.resourceUid.empty() && !isTaskFilterActive(q.taskFilter) && !columns && !q.sort && !q.flags.hideCompleted;
}

// Trims as build does, so a find of nothing but spaces counts as no find.
bool readsNames(RowQuery const& q)
{
    return !trimWhiteSpace(q.find).empty();
}

// hasBar has to agree because build lists only rows with bars: a task that gains or loses its bar
// changes the listing although its uid and parent stay.
bool sameRow(ChartTask const& x, ChartTask const& y, BarRowFlags const& flags)
{
    return x.parentRow == y.parentRow && hasBar(x, flags) == hasBar(y, flags) && x.uid == y.uid;
}

// The same rows (uids and parents) in the same order, with bars on the same
// rows. With both plans known, only the rows whose records changed are read.
bool sameRows(RowView::Source const& a, RowView::Source const& b, BarRowFlags const& flags)
{
    ChartModel const& x = *a.model;
    ChartModel const& y = *b.model;
    if (&x == &y) return true;
    if (x.tasks.size() != y.tasks.size()) return false;
    // Completed tasks are shown whenever a view keeps its outline, so a row
    // has a bar exactly when it has its dates.
    if (a.plan && b.plan && a.plan->tasks.size() == x.tasks.size() && b.plan->tasks.size() == y.tasks.size() &&
        !flags.hideDone)
        return sameRowsAndDates(*a.plan, *b.plan);
    // Reached when a plan is missing, its task count differs from the model's, or done tasks are
    // hidden. The comparison of plan records does not look at completion, so here hasBar is asked
    // with the flags for each row.
    for (std::size_t i = 0; i < x.tasks.size(); ++i)
        if (!sameRow(x.tasks[i], y.tasks[i], flags)) return false;
    return true;
}

// The same name on every row (of the same rows). With both plans known, only
// the records an edit replaced are read: a typed duration keeps a find's rows
// without matching ten thousand names again.
bool sameNames(RowView::Source const& a, RowView::Source const& b)
{
    ChartModel const& x = *a.model;
    ChartModel const& y = *b.model;
    if (&x == &y) return true;
    if (x.tasks.size() != y.tasks.size()) return false;
    if (a.plan && b.plan && a.plan->tasks.size() == x.tasks.size() && b.plan->tasks.size() == y.tasks.size()) {
        // The sizes are equal, so `before` can step along with `after`. A shared record has the
        // same name by nature, which leaves only replaced ones to compare.
        auto before = a.plan->tasks.begin();
        for (auto after = b.plan->tasks.begin(); after != b.plan->tasks.end(); ++after, ++before)
            if (after.ref() != before.ref() && !(after->name == before->name)) return false;
        return true;
    }
    for (std::size_t i = 0; i < x.tasks.size(); ++i)
        if (!(x.tasks[i].title == y.tasks[i].title)) return false;
    return true;
}

}  // namespace

GanttRowOptions RowView::rowOptions(OpenOverrides const* overrides) const
{
    // Filled by position, so the order must follow the fields of GanttRowOptions. The calendar and
    // the overrides are bare pointers; the result must not outlive this view or the overrides
    // passed in.
    return {source_.minutesPerDay, source_.calendar.get(), overrides, query_.flags, query_.forceOpen};
}

// The order matters: rows with bars first, then each filter on what the one before left, then the
// sort, and the outline last. The arguments are moved into the view before anything refers to
// them, because the references and the cell context below point into the view's own members.
RowViewRef RowView::build(Source source, RowQuery query, OpenOverrides overrides)
{
    std::shared_ptr<RowView> v(new RowView());
    v->source_ = std::move(source);
    v->query_ = std::move(query);
    v->overrides_ = std::move(overrides);
    ChartModel const& model = *v->source_.model;
    RowQuery const& q = v->query_;
    auto layout = std::make_shared<Layout>();

    BarRowFlags const flags = barFlagsOf(q.flags);
    std::vector<std::size_t> rows;
    rows.reserve(model.tasks.size());
    for (std::size_t i = 0; i < model.tasks.size(); ++i)
        if (hasBar(model.tasks[i], flags)) rows.push_back(i);

    FilterCounts& counts = layout->counts;
    // Stores the filter's own match count, which need not equal the number of rows it leaves. A
    // filter that is not run leaves its count without a value.
    auto narrow = [&rows](FilterResult result, std::optional<std::size_t>& count) {
        count = result.matchCount;
        rows = std::move(result.rows);
    };
    if (!q.resourceUid.empty()) narrow(filterRowsByResource(rows, model, q.resourceUid), counts.resource);
    if (q.ids) narrow(filterRowsByIds(rows, model, q.ids), counts.ids);
    if (isTaskFilterActive(q.taskFilter)) narrow(applyTaskFilter(rows, model, q.taskFilter), counts.taskFilter);
    // Lower-cased once here and each title in the test below, so the find ignores case and
    // surrounding white space.
    std::string const needle = lowerCaseText(trimWhiteSpace(q.find));
    if (!needle.empty()) {
        narrow(keepMatchesWithAncestors(rows, model,
                   [&](std::size_t row) {
                       return lowerCaseText(model.tasks[row].title.view()).find(needle) != std::string::npos;
                   }),
            counts.find);
    }
    CellContext const context {&model, v->source_.minutesPerDay, &q.dates, &q.epicNames};
    ColumnTest const columns(q.columnFilters, context);
    if (columns.any())
        narrow(keepMatchesWithAncestors(rows, model, [&](std::size_t row) { return columns(model.tasks[row]); }),
            counts.columns);
    if (q.sort && rows.size() > 1) rows = sortedRows(rows, model, *q.sort, context);

    layout->shown.assign(rows.begin(), rows.end());
    layout->arrange(model, v->rowOptions(&v->overrides_));
    v->layout_ = std::move(layout);
    return v;
}

// Puts the placed rows into depth-first order without recursion or a list per row. All children
// lie in one array, those of placed row p from firstChild[p] up to but not including firstChild[p
// + 1]. As an example for the steps below, take four rows placed in shown order: 0 is the root, 1
// and 2 are its children, and 3 is a child of 2.
void RowView::Layout::arrange(ChartModel const& model, GanttRowOptions const& options)
{
    std::vector<GanttTreeRow> placed = ganttTree(shown, model, options);

    // Parents before their subtrees, roots and children in the order placed:
    // each row's children counted, then laid out depth first.
    std::size_t const n = placed.size();
    // `bar` and `parent` are positions in `shown`, while the arrays below are indexed by position
    // in `placed`; this joins the two numberings.
    std::vector<std::int64_t> placedOfShown(n, -1);
    for (std::size_t i = 0; i < n; ++i) placedOfShown[placed[i].bar] = static_cast<std::int64_t>(i);
    std::vector<std::uint32_t> firstChild(n + 1, 0);
    for (GanttTreeRow const& row : placed)
        if (row.parent >= 0)
            ++firstChild[static_cast<std::size_t>(placedOfShown[static_cast<std::size_t>(row.parent)])];
    std::uint32_t sum = 0;
    // Turns counts into start offsets: each slot receives the sum so far, and its old count is
    // added to the sum. The example's counts {2, 0, 1, 0, 0} become {0, 2, 2, 3, 3}. The extra
    // last slot marks where the last row's children end.
    for (std::size_t i = 0; i <= n; ++i) sum += std::exchange(firstChild[i], sum);
    std::vector<std::uint32_t> children(n);
    // The next free slot of each parent. Filling through this copy keeps siblings in placed order
    // and leaves firstChild intact for the walk below.
    std::vector<std::uint32_t> fill(firstChild.begin(), firstChild.end() - 1);
    std::vector<std::uint32_t> roots;
    for (std::size_t i = 0; i < n; ++i) {
        if (placed[i].parent < 0) {
            roots.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        auto const up = static_cast<std::size_t>(placedOfShown[static_cast<std::size_t>(placed[i].parent)]);
        children[fill[up]++] = static_cast<std::uint32_t>(i);
    }
    tree.clear();
    tree.reserve(n);
    // Reversed, so that the first root is on top of the stack and comes out first.
    std::vector<std::uint32_t> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        std::uint32_t const at = stack.back();
        stack.pop_back();
        tree.push_back(placed[at]);
        // Children are pushed last to first for the same reason: in the example 2 then 1 go on, so
        // 1 comes out before 2, and 3 follows 2. The unsigned counter is compared before it is
        // decremented, so the loop also ends when the start is 0.
        for (std::uint32_t c = firstChild[at + 1]; c-- > firstChild[at];) stack.push_back(children[c]);
    }

    // The ways back, from model row to shown row and from shown row to tree row; -1 marks a model
    // row that is not shown. The listing comes last because it reads the finished tree.
    shownOfModelRow.assign(model.tasks.size(), -1);
    for (std::size_t i = 0; i < shown.size(); ++i) shownOfModelRow[shown[i]] = static_cast<std::int64_t>(i);
    treeOfShown.assign(shown.size(), -1);
    for (std::size_t i = 0; i < tree.size(); ++i) treeOfShown[tree[i].bar] = static_cast<std::int64_t>(i);
    list();
}

// Lists the tree without what lies under closed rows, relying on a subtree following its parent
// directly. With depths 0, 1, 2, 1 and the second row closed, rows 0, 1 and 3 are listed: the
// third is deeper than the closed row, and the fourth, at the same depth, ends the skipping. A
// skipped row keeps -1 in listedOfTree.
void RowView::Layout::list()
{
    listed.clear();
    listed.reserve(tree.size());
    listedOfTree.assign(tree.size(), -1);
    int closedAt = -1;  // depth of the collapsed row being passed, or -1
    for (std::size_t i = 0; i < tree.size(); ++i) {
        GanttTreeRow const& row = tree[i];
        if (closedAt >= 0 && row.depth > closedAt) continue;
        closedAt = -1;
        listedOfTree[i] = static_cast<std::int64_t>(listed.size());
        listed.push_back(static_cast<std::uint32_t>(i));
        // Compared with false on purpose: a row without shown children has no open state and must
        // not start a skip.
        if (row.open == false) closedAt = row.depth;
    }
}

// Keeps the outline when the query is unchanged and no edit could have altered the listing;
// otherwise builds anew with the current overrides. After a typed duration without filters or a
// sort, for instance, only the source is exchanged.
RowViewRef RowView::rebuilt(Source source, RowQuery query) const
{
    if (query == query_ && readsNoValueButNames(query) && sameRows(source_, source, barFlagsOf(query.flags)) &&
        (!readsNames(query) || sameNames(source_, source))) {
        // The copy shares the layout. Its places are positions in the model, and row values are
        // read through the source when asked for, so edited values appear without arranging again.
        std::shared_ptr<RowView> v(new RowView(*this));
        v->source_ = std::move(source);
        return v;
    }
    return build(std::move(source), std::move(query), overrides_);
}

// Folding changes neither which rows pass the filters nor their order in the tree, so only the
// open states and the listing are redone.
RowViewRef RowView::withOverrides(OpenOverrides overrides) const
{
    if (overrides == overrides_) return shared_from_this();
    std::shared_ptr<RowView> v(new RowView(*this));
    v->overrides_ = std::move(overrides);
    // Copied before it is altered, since other views may share the present layout.
    auto layout = std::make_shared<Layout>(*layout_);
    layout->linkPlaces.reset();  // other rows are listed
    ChartModel const& model = *source_.model;
    GanttRowOptions const options = v->rowOptions(&v->overrides_);
    // forceOpen beats an override, and an override beats the default, which opens depths 0 and 1
    // and closes deeper parents. Rows without shown children keep no open state.
    for (GanttTreeRow& row : layout->tree) {
        if (!row.hasChildren) continue;
        Text const& uid = model.tasks[layout->shown[row.bar]].uid;
        if (options.forceOpen)
            row.open = true;
        else if (auto found = v->overrides_.find(uid.view()); found != v->overrides_.end())
            row.open = found->second;
        else
            row.open = row.depth <= 1;
    }
    layout->list();
    v->layout_ = std::move(layout);
    return v;
}

// The uid is not looked up: the choice is kept among the overrides even for a row that is not
// shown, and rebuilt passes it on.
RowViewRef RowView::withOpen(std::string_view uid, bool open) const
{
    OpenOverrides next = overrides_;
    next[std::string(uid)] = open;
    return withOverrides(std::move(next));
}

// Covers each parent in the tree, also those inside closed rows, so opening all leaves no closed
// level further down. Overrides of other rows are kept.
RowViewRef RowView::withAllOpen(bool open) const
{
    OpenOverrides next = overrides_;
    for (GanttTreeRow const& row : layout_->tree)
        if (row.hasChildren) next[source_.model->tasks[layout_->shown[row.bar]].uid.str()] = open;
    return withOverrides(std::move(next));
}

// Walks the model's parents up to the top and opens the closed ones, so that the row can be
// listed. A uid the model does not know returns this view, as does a row whose ancestors are all
// open already, because the overrides then stay equal.
RowViewRef RowView::revealing(std::string_view uid) const
{
    ChartModel const& model = *source_.model;
    std::int64_t const row = model.rowOf(uid);
    if (row < 0) return shared_from_this();
    OpenOverrides next = overrides_;
    for (std::int64_t at = model.tasks[static_cast<std::size_t>(row)].parentRow; at >= 0;
         at = model.tasks[static_cast<std::size_t>(at)].parentRow) {
        Text const& ancestor = model.tasks[static_cast<std::size_t>(at)].uid;
        std::int64_t const shown = layout_->shownOfModelRow[static_cast<std::size_t>(at)];
        bool open = false;
        // For a shown ancestor the tree has the state in force, including the default by depth.
        // One that is filtered out has only its override to go by, and without one it is recorded
        // as open.
        if (shown >= 0) {
            open =
                layout_->tree[static_cast<std::size_t>(layout_->treeOfShown[static_cast<std::size_t>(shown)])].open !=
                false;
        } else {
            auto const found = next.find(ancestor.view());
            open = found != next.end() && found->second;
        }
        if (!open) next[ancestor.str()] = true;
    }
    return withOverrides(std::move(next));
}

// The full path from a listed position through the tree and the shown rows to the model row.
// `listed` must be below listedCount().
std::size_t RowView::modelRowAt(std::size_t listed) const
{
    return layout_->shown[layout_->tree[layout_->listed[listed]].bar];
}

// Works the values out on demand from the current source. The parent is the shown one from the
// tree, which is empty at the top even if the model has a parent that was filtered out.
GanttTaskRow RowView::row(std::size_t listed) const
{
    ChartModel const& model = *source_.model;
    GanttTreeRow const& tree = layout_->tree[layout_->listed[listed]];
    std::size_t const modelRow = layout_->shown[tree.bar];
    GanttRowOptions const options = rowOptions(&overrides_);
    Text const parent =
        tree.parent >= 0 ? model.tasks[layout_->shown[static_cast<std::size_t>(tree.parent)]].uid : Text();
    return ganttTaskRow(
        barRowOf(model.tasks[modelRow], modelRow, barFlagsOf(query_.flags)), tree, parent, model, options);
}

// Finds a row even inside a closed parent; kNone means that the uid is unknown or its row is not
// among the shown ones.
std::int64_t RowView::treeIndexOf(std::string_view uid) const
{
    std::int64_t const modelRow = source_.model->rowOf(uid);
    if (modelRow < 0) return kNone;
    std::int64_t const shown = layout_->shownOfModelRow[static_cast<std::size_t>(modelRow)];
    return shown < 0 ? kNone : layout_->treeOfShown[static_cast<std::size_t>(shown)];
}

// Stricter than treeIndexOf: a row hidden under a closed ancestor is in the tree but has -1 here.
std::int64_t RowView::listedIndexOf(std::string_view uid) const
{
    std::int64_t const tree = treeIndexOf(uid);
    return tree < 0 ? kNone : layout_->listedOfTree[static_cast<std::size_t>(tree)];
}

// Goes by the tree, so a row folded away still gives its bar.
std::optional<BarRow> RowView::shownBar(std::string_view uid) const
{
    std::int64_t const tree = treeIndexOf(uid);
    if (tree < 0) return std::nullopt;
    std::size_t const modelRow = layout_->shown[layout_->tree[static_cast<std::size_t>(tree)].bar];
    return barRowOf(source_.model->tasks[modelRow], modelRow, barFlagsOf(query_.flags));
}

bool RowView::hasShownChildren(std::string_view uid) const
{
    std::int64_t const tree = treeIndexOf(uid);
    return tree >= 0 && layout_->tree[static_cast<std::size_t>(tree)].hasChildren;
}

// Finds the listed positions of both ends of each link and keeps them in the layout. No dates are
// stored, so the result outlasts edits that only move tasks.
std::shared_ptr<RowView::Layout::LinkPlaces const> RowView::linkPlaces() const
{
    ChartModel const& model = *source_.model;
    std::shared_ptr<Layout::LinkPlaces const> places = layout_->linkPlaces;
    // The model an edit derives shares its links while they stay the same, so
    // this is a comparison of two pointers after most edits.
    if (places && places->dependencies == model.dependencies) return places;
    auto made = std::make_shared<Layout::LinkPlaces>();
    made->dependencies = model.dependencies;
    for (std::size_t to = 0; to < layout_->listed.size(); ++to) {
        ChartTask const& task = model.tasks[modelRowAt(to)];
        for (auto d = model.predecessorsBegin(task); d != model.predecessorsEnd(task); ++d) {
            // The loop supplies a listed successor, so only the predecessor is checked; a link to
            // a filtered or folded row is left out.
            std::int64_t const from = listedIndexOf(d->predecessorId.view());
            if (from < 0) continue;
            ListedLink link;
            link.from = static_cast<std::uint32_t>(from);
            link.to = static_cast<std::uint32_t>(to);
            link.type = d->type;
            made->links.push_back(link);
        }
    }
    // Kept in the layout, so views sharing it reuse the result. withOverrides drops it from its
    // copy because listed positions change there.
    layout_->linkPlaces = made;
    return made;
}

// Works on a copy of the cached places and fills in the days from the current source, so the cache
// itself stays free of dates.
std::vector<ListedLink> RowView::links() const
{
    ChartModel const& model = *source_.model;
    struct BarDays {
        Day start = 0;
        Day end = 0;
    };
    auto daysAt = [&](std::size_t listed) {
        // A missing start counts as day 0 and a missing due date as the start. A milestone ends at
        // its start, whatever its due date says.
        ChartTask const& t = model.tasks[modelRowAt(listed)];
        Day const start = t.startDate.value_or(0);
        return BarDays {start, toKitEndDate(t.isMilestone ? start : t.dueDate.value_or(start), t.isMilestone)};
    };
    std::vector<ListedLink> out = linkPlaces()->links;
    // Where links are many, every listed row's days are read once, in row
    // order, into a small table: looking both ends of each link up in the
    // model would reach for two tasks at random per link (on a large plan,
    // a cache miss each).
    std::vector<BarDays> table;
    // With 1,000 listed rows the table is used from 250 links upwards; below that, only the rows
    // at the ends of links are read.
    bool const tabled = out.size() * 4 >= listedCount();
    if (tabled) {
        table.resize(listedCount());
        for (std::size_t i = 0; i < table.size(); ++i) table[i] = daysAt(i);
    }
    for (ListedLink& link : out) {
        BarDays const from = tabled ? table[link.from] : daysAt(link.from);
        BarDays const to = tabled ? table[link.to] : daysAt(link.to);
        link.fromStart = from.start;
        link.fromEnd = from.end;
        link.toStart = to.start;
        link.toEnd = to.end;
    }
    return out;
}

// Compares what is listed and how it is folded, not dates or other values, so true means that the
// same rows stand at the same positions.
bool RowView::sameListing(RowView const& other) const
{
    if (listedCount() != other.listedCount()) return false;
    // One outline is shared only by views of the same rows (see rebuilt).
    if (layout_ == other.layout_) return true;
    for (std::size_t i = 0; i < listedCount(); ++i) {
        GanttTreeRow const& a = layout_->tree[layout_->listed[i]];
        GanttTreeRow const& b = other.layout_->tree[other.layout_->listed[i]];
        // These plain values are compared before the uids, so a difference in folding is found
        // without reading the model.
        if (a.depth != b.depth || a.hasChildren != b.hasChildren || a.open != b.open) return false;
        if (!(uidAt(i) == other.uidAt(i))) return false;
    }
    return true;
}

}  // namespace vx
