#include "view/row_view.h"

#include "base/json_input.h"
#include "base/unicode_text.h"
#include "base/utf8_text.h"

#include <algorithm>

namespace vx {
namespace {

using json::Value;

std::int64_t const kNone = -1;

ViewFlags flagsOf(Value const& v)
{
    ViewFlags f;
    f.criticalPath = json::booleanAt(v, "criticalPath").value_or(f.criticalPath);
    f.floatLabels = json::booleanAt(v, "floatLabels").value_or(f.floatLabels);
    f.hideCompleted = json::booleanAt(v, "hideCompleted").value_or(f.hideCompleted);
    f.baseline = json::booleanAt(v, "baseline").value_or(f.baseline);
    f.taskPath = json::booleanAt(v, "taskPath").value_or(f.taskPath);
    return f;
}

TaskFilter taskFilterOf(Value const& v)
{
    TaskFilter f;
    f.criticalOnly = json::booleanAt(v, "criticalOnly").value_or(false);
    f.phaseId = json::textAt(v, "phaseId").value_or("");
    f.maxLevel = static_cast<int>(std::clamp(json::numberAt(v, "maxLevel").value_or(0), 0.0, 1e6));
    f.from = json::textAt(v, "from").value_or("");
    f.to = json::textAt(v, "to").value_or("");
    return f;
}

std::optional<ColumnFilter> columnFilterOf(Value const& v)
{
    std::optional<std::string> const kind = json::textAt(v, "kind");
    ColumnFilter f;
    if (kind == "text") {
        f.kind = ColumnFilter::Kind::text;
        f.contains = json::textAt(v, "contains").value_or("");
    } else if (kind == "number") {
        f.kind = ColumnFilter::Kind::number;
        f.min = json::numberAt(v, "min");
        f.max = json::numberAt(v, "max");
    } else if (kind == "date") {
        f.kind = ColumnFilter::Kind::date;
        f.from = json::textAt(v, "from").value_or("");
        f.to = json::textAt(v, "to").value_or("");
    } else {
        return std::nullopt;
    }
    return f;
}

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
    std::vector<std::int64_t> positionOf(model.tasks.size(), kNone);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ChartTask const& t = model.tasks[rows[i]];
        outline.rows.push_back({t.uid.view(), t.title.view()});
        positionOf[rows[i]] = static_cast<std::int64_t>(i);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::int64_t const parent = model.tasks[rows[i]].parentRow;
        if (parent >= 0) outline.parents[i] = positionOf[static_cast<std::size_t>(parent)];
    }
    std::vector<std::size_t> const order = sortTaskTree(outline, sort,
        [&](std::size_t i, std::string_view key) { return cellSortValue(model.tasks[rows[i]], key, context); });
    std::vector<std::size_t> out;
    out.reserve(order.size());
    for (std::size_t i : order) out.push_back(rows[i]);
    return out;
}

}  // namespace

std::optional<RowQuery> rowQueryFromJson(std::string_view text, std::string* reason)
{
    Value const v = json::parse(text);
    if (!v.is_object()) {
        if (reason) *reason = "A row query is a JSON object.";
        return std::nullopt;
    }
    RowQuery q;
    if (Value const* flags = json::member(v, "flags")) q.flags = flagsOf(*flags);
    q.resourceUid = json::textAt(v, "resourceUid").value_or("");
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
        if (key && !key->empty()) q.sort = SortState {*key, order == "desc" ? SortOrder::desc : SortOrder::asc};
    }
    q.forceOpen = json::booleanAt(v, "forceOpen").value_or(false);
    q.epicNames = textMapOf(json::member(v, "epicNames"));
    if (Value const* dates = json::member(v, "dates")) {
        std::vector<std::string> months = json::textsAt(*dates, "shortMonths").value_or(std::vector<std::string>());
        if (months.size() == 12) q.dates.shortMonths = std::move(months);
        if (auto pattern = json::textAt(*dates, "labelPattern")) q.dates.labelPattern = *pattern;
    }
    return q;
}

RowViewRef RowView::build(Source source, RowQuery query, OpenOverrides overrides)
{
    std::shared_ptr<RowView> v(new RowView());
    v->source_ = std::move(source);
    v->query_ = std::move(query);
    v->overrides_ = std::move(overrides);
    ChartModel const& model = *v->source_.model;
    RowQuery const& q = v->query_;

    std::vector<BarRow> bars = visibleBarRows(model, q.flags);
    std::vector<std::int64_t> barOfModel(model.tasks.size(), kNone);
    std::vector<std::size_t> rows;
    rows.reserve(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        barOfModel[bars[i].modelRow] = static_cast<std::int64_t>(i);
        rows.push_back(bars[i].modelRow);
    }

    auto narrow = [&rows](FilterResult result, std::optional<std::size_t>& count) {
        count = result.matchCount;
        rows = std::move(result.rows);
    };
    if (!q.resourceUid.empty()) narrow(filterRowsByResource(rows, model, q.resourceUid), v->counts_.resource);
    if (q.ids) narrow(filterRowsByIds(rows, model, q.ids), v->counts_.ids);
    if (isTaskFilterActive(q.taskFilter)) narrow(applyTaskFilter(rows, model, q.taskFilter), v->counts_.taskFilter);
    std::string const needle = lowerCaseText(trimWhiteSpace(q.find));
    if (!needle.empty()) {
        narrow(keepMatchesWithAncestors(rows, model,
                   [&](std::size_t row) {
                       return lowerCaseText(model.tasks[row].title.view()).find(needle) != std::string::npos;
                   }),
            v->counts_.find);
    }
    CellContext const context {&model, v->source_.minutesPerDay, &q.dates, &q.epicNames};
    ColumnTest const columns(q.columnFilters, context);
    if (columns.any())
        narrow(keepMatchesWithAncestors(rows, model, [&](std::size_t row) { return columns(model.tasks[row]); }),
            v->counts_.columns);
    if (q.sort && rows.size() > 1) rows = sortedRows(rows, model, *q.sort, context);

    v->bars_.reserve(rows.size());
    for (std::size_t row : rows) v->bars_.push_back(std::move(bars[static_cast<std::size_t>(barOfModel[row])]));
    v->arrange();
    return v;
}

void RowView::arrange()
{
    ChartModel const& model = *source_.model;
    GanttRowOptions const options {
        source_.minutesPerDay, source_.calendar.get(), &overrides_, query_.flags, query_.forceOpen};
    std::vector<GanttTreeRow> placed = ganttTree(bars_, model, options);

    // Parents before their subtrees, roots and children in the order placed.
    std::vector<std::int64_t> placedOfBar(bars_.size(), kNone);
    for (std::size_t i = 0; i < placed.size(); ++i) placedOfBar[placed[i].bar] = static_cast<std::int64_t>(i);
    std::vector<std::vector<std::uint32_t>> children(placed.size());
    std::vector<std::uint32_t> roots;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].parent < 0)
            roots.push_back(static_cast<std::uint32_t>(i));
        else
            children[static_cast<std::size_t>(placedOfBar[static_cast<std::size_t>(placed[i].parent)])].push_back(
                static_cast<std::uint32_t>(i));
    }
    tree_.clear();
    tree_.reserve(placed.size());
    std::vector<std::uint32_t> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        std::uint32_t const at = stack.back();
        stack.pop_back();
        tree_.push_back(placed[at]);
        stack.insert(stack.end(), children[at].rbegin(), children[at].rend());
    }

    barOfModelRow_.assign(model.tasks.size(), kNone);
    for (std::size_t i = 0; i < bars_.size(); ++i) barOfModelRow_[bars_[i].modelRow] = static_cast<std::int64_t>(i);
    treeOfBar_.assign(bars_.size(), kNone);
    for (std::size_t i = 0; i < tree_.size(); ++i) treeOfBar_[tree_[i].bar] = static_cast<std::int64_t>(i);
    list();
}

void RowView::list()
{
    listed_.clear();
    listed_.reserve(tree_.size());
    listedOfTree_.assign(tree_.size(), kNone);
    int closedAt = -1;  // depth of the collapsed row being passed, or -1
    for (std::size_t i = 0; i < tree_.size(); ++i) {
        GanttTreeRow const& row = tree_[i];
        if (closedAt >= 0 && row.depth > closedAt) continue;
        closedAt = -1;
        listedOfTree_[i] = static_cast<std::int64_t>(listed_.size());
        listed_.push_back(static_cast<std::uint32_t>(i));
        if (row.open == false) closedAt = row.depth;
    }
}

RowViewRef RowView::rebuilt(Source source, RowQuery query) const
{
    return build(std::move(source), std::move(query), overrides_);
}

RowViewRef RowView::withOverrides(OpenOverrides overrides) const
{
    if (overrides == overrides_) return shared_from_this();
    std::shared_ptr<RowView> v(new RowView(*this));
    v->overrides_ = std::move(overrides);
    GanttRowOptions const options {
        source_.minutesPerDay, source_.calendar.get(), &v->overrides_, query_.flags, query_.forceOpen};
    for (GanttTreeRow& row : v->tree_) {
        if (!row.hasChildren) continue;
        Text const& uid = v->bars_[row.bar].id;
        if (options.forceOpen)
            row.open = true;
        else if (auto found = v->overrides_.find(uid.view()); found != v->overrides_.end())
            row.open = found->second;
        else
            row.open = row.depth <= 1;
    }
    v->list();
    return v;
}

RowViewRef RowView::withOpen(std::string_view uid, bool open) const
{
    OpenOverrides next = overrides_;
    next[std::string(uid)] = open;
    return withOverrides(std::move(next));
}

RowViewRef RowView::withAllOpen(bool open) const
{
    OpenOverrides next = overrides_;
    for (GanttTreeRow const& row : tree_)
        if (row.hasChildren) next[bars_[row.bar].id.str()] = open;
    return withOverrides(std::move(next));
}

RowViewRef RowView::revealing(std::string_view uid) const
{
    ChartModel const& model = *source_.model;
    std::int64_t const row = model.rowOf(uid);
    if (row < 0) return shared_from_this();
    OpenOverrides next = overrides_;
    for (std::int64_t at = model.tasks[static_cast<std::size_t>(row)].parentRow; at >= 0;
         at = model.tasks[static_cast<std::size_t>(at)].parentRow) {
        Text const& ancestor = model.tasks[static_cast<std::size_t>(at)].uid;
        std::int64_t const bar = barOfModelRow_[static_cast<std::size_t>(at)];
        bool open = false;
        if (bar >= 0) {
            open = tree_[static_cast<std::size_t>(treeOfBar_[static_cast<std::size_t>(bar)])].open != false;
        } else {
            auto const found = next.find(ancestor.view());
            open = found != next.end() && found->second;
        }
        if (!open) next[ancestor.str()] = true;
    }
    return withOverrides(std::move(next));
}

GanttTaskRow RowView::row(std::size_t listed) const
{
    GanttTreeRow const& tree = tree_[listed_[listed]];
    GanttRowOptions const options {
        source_.minutesPerDay, source_.calendar.get(), &overrides_, query_.flags, query_.forceOpen};
    return ganttTaskRow(bars_[tree.bar], tree, bars_, *source_.model, options);
}

std::int64_t RowView::listedIndexOf(std::string_view uid) const
{
    std::int64_t const modelRow = source_.model->rowOf(uid);
    if (modelRow < 0) return kNone;
    std::int64_t const bar = barOfModelRow_[static_cast<std::size_t>(modelRow)];
    if (bar < 0) return kNone;
    std::int64_t const tree = treeOfBar_[static_cast<std::size_t>(bar)];
    return tree < 0 ? kNone : listedOfTree_[static_cast<std::size_t>(tree)];
}

BarRow const* RowView::shownBar(std::string_view uid) const
{
    std::int64_t const modelRow = source_.model->rowOf(uid);
    if (modelRow < 0) return nullptr;
    std::int64_t const bar = barOfModelRow_[static_cast<std::size_t>(modelRow)];
    return bar < 0 ? nullptr : &bars_[static_cast<std::size_t>(bar)];
}

bool RowView::hasShownChildren(std::string_view uid) const
{
    BarRow const* bar = shownBar(uid);
    if (!bar) return false;
    std::int64_t const barAt = bar - bars_.data();
    return tree_[static_cast<std::size_t>(treeOfBar_[static_cast<std::size_t>(barAt)])].hasChildren;
}

std::vector<ListedLink> RowView::links() const
{
    ChartModel const& model = *source_.model;
    std::vector<ListedLink> out;
    for (std::size_t to = 0; to < listed_.size(); ++to) {
        BarRow const& target = bars_[tree_[listed_[to]].bar];
        ChartTask const& task = model.tasks[target.modelRow];
        for (auto d = model.predecessorsBegin(task); d != model.predecessorsEnd(task); ++d) {
            std::int64_t const from = listedIndexOf(d->predecessorId.view());
            if (from < 0) continue;
            BarRow const& source = bars_[tree_[listed_[static_cast<std::size_t>(from)]].bar];
            out.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), d->type, source.start,
                toKitEndDate(source.end, source.isMilestone), target.start,
                toKitEndDate(target.end, target.isMilestone)});
        }
    }
    return out;
}

bool RowView::sameListing(RowView const& other) const
{
    if (listed_.size() != other.listed_.size()) return false;
    for (std::size_t i = 0; i < listed_.size(); ++i) {
        GanttTreeRow const& a = tree_[listed_[i]];
        GanttTreeRow const& b = other.tree_[other.listed_[i]];
        if (a.depth != b.depth || a.hasChildren != b.hasChildren || a.open != b.open) return false;
        if (!(bars_[a.bar].id == other.bars_[b.bar].id)) return false;
    }
    return true;
}

}  // namespace vx
