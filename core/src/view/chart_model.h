#pragma once
// What the chart and the task table draw: one row per task with its parent,
// day dates, status and progress, its drawable links, and ready-made lookups
// by uid (critical set, slack in days, baseline spans, resources). Built in
// one pass over tasks, one over resources and one over assignments, after
// every edit. Also the Gantt bar rows, the automatic time scale, and the
// small geometry of the chart's overlays.

#include "base/dates.h"
#include "base/shared_rows.h"
#include "model/plan.h"
#include "schedule/engine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// A span of calendar days, both ends included.
struct DaySpan {
    Day start = 0;
    Day end = 0;
    bool operator==(DaySpan const&) const = default;
};

struct ChartDependency {
    Text predecessorId;
    Text successorId;
    LinkType type = LinkType::FS;
    double lag = 0;  // the link's lagDays
    // "<predecessor>-><successor>:<type>", e.g. 12->15:FS.
    std::string id() const;
    bool operator==(ChartDependency const&) const = default;
};

struct ChartTask {
    Text uid;  // also the row's id
    Text rowNumber;  // the task's id text
    Text title;
    TaskStatus status = TaskStatus::TODO;
    std::optional<Day> startDate;
    std::optional<Day> dueDate;  // a milestone without a finish takes its start day
    int progress = 0;  // 0..100
    bool isMilestone = false;
    Text parentId;  // empty at the top
    std::int64_t parentRow = -1;
    std::uint32_t firstDependency = 0;  // its links in ChartModel::dependencies
    std::uint32_t dependencyCount = 0;
    int outlineLevel = 1;
    bool isSummary = false;
    std::optional<double> estimatedHours;
    double percentComplete = 0;
    List<ExtendedValue> custom;  // where a field repeats, the last value counts
    Text notes;  // empty = none
    Constraint constraintType = Constraint::ASAP;
    DateText constraintDate;
    // Lookups per row, also reachable by uid through the model.
    bool isCritical = false;
    std::optional<double> slackDays;  // one decimal
    std::optional<DaySpan> baseline;
    List<Text> resourceUids;  // assignment order, each once

    // The value of a custom field, or nothing.
    std::optional<Text> customValue(std::string_view fieldId) const;
};

class ChartModel {
public:
    Text name;
    std::optional<Day> startDate;
    std::optional<Day> endDate;
    // Shared, chunk by chunk, with the model an edit derives from this one:
    // only the chunks of the rows an edit changed are copied.
    SharedRows<ChartTask> tasks;
    // Shared with the model an edit derives from this one while the links stay.
    List<ChartDependency> dependencies;
    List<ExtendedAttribute> customFields;
    std::vector<std::string> warnings;

    // Lookups by uid (for a uid that repeats, the last row answers).
    std::int64_t rowOf(std::string_view uid) const;
    bool isCritical(std::string_view uid) const;
    std::vector<Text> criticalIds() const;  // in row order
    std::optional<double> slackDays(std::string_view uid) const;
    std::optional<DaySpan> baselineSpan(std::string_view uid) const;
    List<Text> const& resourceUidsOf(std::string_view taskUid) const;
    std::optional<Text> resourceName(std::string_view resourceUid) const;
    // Whether the plan names any resource or assigns any task.
    bool hasResources() const;
    // The plan's resources as (uid, name), in the plan's order.
    std::vector<std::pair<Text, Text>> const& resources() const { return resourceNames_; }
    // A task's links.
    ChartDependency const* predecessorsBegin(ChartTask const& t) const
    {
        return dependencies.begin() + t.firstDependency;
    }
    ChartDependency const* predecessorsEnd(ChartTask const& t) const
    {
        return dependencies.begin() + t.firstDependency + t.dependencyCount;
    }

private:
    friend class ChartModelBuilder;
    std::shared_ptr<TextIndex const> rows_;
    bool rowsReversed_ = false;  // built last row first, where uids repeat
    std::vector<std::pair<Text, Text>> resourceNames_;
    TextIndex resources_;
    std::size_t droppedLinks_ = 0;
};

using ChartModelRef = std::shared_ptr<ChartModel const>;

ChartModelRef buildChartModel(Project const& project);
// The model of a plan derived from another whose model is known (the next
// plan of an edit, an undo): when both plans hold the same rows, resources
// and fields, the earlier model is taken over and only the rows whose
// records changed are read again; otherwise the model is built anew.
ChartModelRef buildChartModel(Project const& project, Project const& before, ChartModelRef const& beforeModel);

// `dateSpanOf`: the days of a start and a finish text, or nothing when either
// does not read; a milestone's missing side takes the other.
std::optional<DaySpan> dateSpanOf(DateText const& start, DateText const& finish, bool isMilestone);

// Gantt bars.
struct BarRowFlags {
    bool showCriticalPath = true;
    bool hideDone = false;
    bool showBaseline = false;
};
struct BarRowOptions {
    ChartModel const* model = nullptr;
    BarRowFlags flags;
};
BarRowOptions barRowOptions(ChartModel const& model, BarRowFlags flags);

extern char const* const kTodoColor;  // "#64748b"
extern char const* const kInProgressColor;  // "#2563eb"
extern char const* const kDoneColor;  // "#15803d"
extern char const* const criticalBarColor;  // "#ef4444"
extern char const* const kFallbackBarColor;  // "#3b82f6"
char const* taskStatusColor(TaskStatus s);

struct BarRow {
    std::size_t modelRow = 0;  // the task's row in the model
    Text id;
    Text title;
    Day start = 0;
    Day end = 0;  // the start for a milestone
    int progress = 0;
    bool isMilestone = false;
    bool isCritical = false;  // shown as critical
    char const* color = kTodoColor;
    std::optional<double> floatDays;
    std::optional<DaySpan> baseline;
    std::uint32_t firstDependency = 0;  // into the model's dependencies
    std::uint32_t dependencyCount = 0;
};
std::vector<BarRow> buildBarRows(BarRowOptions const& options);
// Whether a task gets a bar (both dates, and not hidden as done), and its bar.
bool hasBar(ChartTask const& task, BarRowFlags const& flags);
BarRow barRowOf(ChartTask const& task, std::size_t modelRow, BarRowFlags const& flags);

// "Day", "Week", "Month" or "Year", by the span of the dated tasks.
char const* autoZoomScale(SharedRows<ChartTask> const& tasks);

// The chart component takes exclusive ends: a finish day becomes the next day;
// a milestone keeps its day.
Day toKitEndDate(Day date, bool isMilestone);
Day fromKitEndDate(Day date, bool isMilestone);
Day addLocalDays(Day date, std::int64_t n);

// Chart geometry. Times are milliseconds.
struct KitScale {
    double startMs = 0;
    std::string unit;
    double unitWidth = 0;
};
std::optional<KitScale> readKitScale(std::optional<double> startMs, std::string_view unit, double unitWidth);
double pixelsPerHour(KitScale const& scale);
std::optional<double> dateToX(double dateMs, double scaleStartMs, double pixelsPerHour);

struct RowWindow {
    double pitch = 0;
    std::int64_t overscan = 0;
    double correction = 0;
    bool operator==(RowWindow const&) const = default;
};
std::int64_t firstWindowRow(double position, RowWindow const& window);
double rowOffsetInWindow(double position, RowWindow const& window);
RowWindow fitRowWindow(double position, double targetOffset, double pitch, std::int64_t overscan = 1);
bool isPlausibleRowOffset(double offset, double pitch);

}  // namespace vx
