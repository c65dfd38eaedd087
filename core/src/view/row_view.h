#pragma once
// The rows a view lists: a chart model's bar rows narrowed by the editor's
// filters (resource, a finding's tasks, the task filter, the find text, the
// column filters, in that order), sorted within their parents, laid out as
// an outline, with the rows inside collapsed summaries left out. A view is a
// value: built in O(n) when the model, the query or an open state changes,
// it answers the listed rows by position, each row's values on demand, and
// the links between listed rows with both ends' positions and days, so a
// page draws only what is in its window.

#include "schedule/calendar.h"
#include "view/chart_model.h"
#include "view/gantt_look.h"
#include "view/gantt_rows.h"
#include "view/plan_changes.h"
#include "view/task_columns.h"
#include "view/task_filter.h"
#include "view/task_query.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct RowQuery {
    ViewFlags flags;
    std::string resourceUid;  // empty: every resource
    std::optional<std::set<std::string, std::less<>>> ids;  // a finding's tasks
    TaskFilter taskFilter;
    std::string find;
    ColumnFilters columnFilters;
    std::optional<SortState> sort;
    bool forceOpen = false;
    LocaleDates dates;
    std::map<std::string, std::string, std::less<>> epicNames;
    bool operator==(RowQuery const&) const = default;
};

// The query the page sends (JSON); nothing when the text is not a query.
std::optional<RowQuery> rowQueryFromJson(std::string_view text, std::string* reason);

// How many rows passed each active filter themselves (ancestors not counted).
struct FilterCounts {
    std::optional<std::size_t> resource;
    std::optional<std::size_t> ids;
    std::optional<std::size_t> taskFilter;
    std::optional<std::size_t> find;
    std::optional<std::size_t> columns;
};

// A link between two listed rows.
struct ListedLink {
    std::uint32_t from = 0;  // listed position of the predecessor
    std::uint32_t to = 0;  // of the successor
    LinkType type = LinkType::FS;
    Day fromStart = 0;  // the bars' days, ends exclusive
    Day fromEnd = 0;
    Day toStart = 0;
    Day toEnd = 0;
};

class RowView;
using RowViewRef = std::shared_ptr<RowView const>;

class RowView : public std::enable_shared_from_this<RowView> {
public:
    struct Source {
        ChartModelRef model;
        CalendarRef calendar;
        double minutesPerDay = 480;
        // The plan the model was built from, when known: it tells which rows
        // an edit changed without reading every row of both models.
        ProjectRef plan = nullptr;
    };

    static RowViewRef build(Source source, RowQuery query, OpenOverrides overrides = {});
    // The rows of another model (the next plan of the same document) under a
    // query, keeping the open states. When the new model lists the same
    // rows in the same outline and the query reads no value of a row (no
    // filter but a set of tasks, no sort, completed tasks shown), the
    // outline is taken over as it is: an edit of dates costs no new layout.
    RowViewRef rebuilt(Source source, RowQuery query) const;
    // Open states changed: one row, every row that has one, or the
    // ancestors of a row (a reveal); the same view when nothing changes.
    RowViewRef withOpen(std::string_view uid, bool open) const;
    RowViewRef withAllOpen(bool open) const;
    RowViewRef revealing(std::string_view uid) const;

    ChartModel const& model() const { return *source_.model; }
    EngineCalendar const* calendar() const { return source_.calendar.get(); }
    double minutesPerDay() const { return source_.minutesPerDay; }
    RowQuery const& query() const { return query_; }
    OpenOverrides const& openOverrides() const { return overrides_; }

    // Shown rows: every row the filters keep, listed or inside a collapsed row.
    std::size_t shownCount() const { return layout_->tree.size(); }
    std::size_t listedCount() const { return layout_->listed.size(); }
    FilterCounts const& counts() const { return layout_->counts; }
    // The model row of a listed row.
    std::size_t modelRowAt(std::size_t listed) const;
    Text const& uidAt(std::size_t listed) const { return source_.model->tasks[modelRowAt(listed)].uid; }
    GanttTaskRow row(std::size_t listed) const;
    // -1 when the task is not listed.
    std::int64_t listedIndexOf(std::string_view uid) const;
    // The bar of a shown row (listed or not), or nothing.
    std::optional<BarRow> shownBar(std::string_view uid) const;
    // Whether a row is shown with shown children.
    bool hasShownChildren(std::string_view uid) const;
    std::vector<ListedLink> links() const;
    // The same rows in the same outline, open states and order.
    bool sameListing(RowView const& other) const;
    // Whether two views share one outline (one was taken over from the other).
    bool sharesLayout(RowView const& other) const { return layout_ == other.layout_; }

private:
    // The shown rows and their outline, shared between the views of one
    // outline.
    struct Layout {
        std::vector<std::uint32_t> shown;  // model rows, filtered and sorted
        std::vector<GanttTreeRow> tree;  // outline order, parents before their subtrees
        std::vector<std::uint32_t> listed;  // tree positions outside collapsed rows
        std::vector<std::int64_t> shownOfModelRow;
        std::vector<std::int64_t> treeOfShown;
        std::vector<std::int64_t> listedOfTree;
        FilterCounts counts;
        // The links between listed rows by position, worked out on the first
        // question and kept while the model's links stay the same: a view that
        // takes this outline over after an edit answers its links without
        // looking up a single task by uid.
        struct LinkPlaces {
            List<ChartDependency> dependencies;
            std::vector<ListedLink> links;  // days left at 0
        };
        mutable std::shared_ptr<LinkPlaces const> linkPlaces;
        void arrange(ChartModel const& model, GanttRowOptions const& options);
        void list();
    };

    std::shared_ptr<Layout::LinkPlaces const> linkPlaces() const;

    RowView() = default;
    GanttRowOptions rowOptions(OpenOverrides const* overrides) const;
    RowViewRef withOverrides(OpenOverrides overrides) const;
    // The tree position of a shown row, or -1.
    std::int64_t treeIndexOf(std::string_view uid) const;

    Source source_;
    RowQuery query_;
    OpenOverrides overrides_;
    std::shared_ptr<Layout const> layout_;
};

}  // namespace vx
