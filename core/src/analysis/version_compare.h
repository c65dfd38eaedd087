#pragma once
// Version comparison: what changed between another version of a plan (side
// "a": a second file, a converted file or a baseline) and the open plan (side
// "b", this version). Leaf tasks are matched one to one by uid, activity ID or
// outline path and name; every added, removed and changed leaf is listed with
// the fields that changed, and the changes are counted per category, with the
// finish shift, the changes on the path to the finish and the tasks that
// joined or left the critical path. Summaries are never compared; they only
// help matching and predecessor naming.

#include "analysis/date_drivers.h"
#include "base/dates.h"
#include "model/plan.h"
#include "schedule/calendar.h"
#include "view/chart_model.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vx {

enum class MatchMethod : std::uint8_t { Uid, ActivityId, OutlinePathAndName };
char const* matchMethodName(MatchMethod m);  // "uid", "activityId", "outlinePathAndName"

// Below this share of matched leaves, matching by uid or activity ID is
// suspect and outline matching is suggested.
constexpr double MATCH_FALLBACK_RATE = 0.5;

struct CompareOptions {
    MatchMethod match = MatchMethod::Uid;
    // The source-field kinds each side carried; absent: everything.
    struct Read {
        SourceFields a;
        SourceFields b;
    };
    std::optional<Read> read;
};

// Change categories, in the order of the counts.
enum class ChangeCategory : std::uint8_t {
    added,
    removed,
    datesMoved,
    durationChanged,
    linksChanged,
    progressChanged,
    constraintChanged,
    renamed,
    movedInOutline,
    floatChanged,
    criticalChanged,
    assignmentsChanged,
};
constexpr std::size_t kChangeCategoryCount = 12;
char const* changeCategoryName(ChangeCategory c);
// The order the Changes view shows the categories in.
extern std::array<ChangeCategory, kChangeCategoryCount> const changeCategoryOrder;

struct VersionSummary {
    Text name;
    std::optional<Day> finish;  // latest leaf finish
    std::int64_t taskCount = 0;  // leaves
    std::int64_t milestoneCount = 0;
    std::int64_t criticalCount = 0;
    std::optional<Text> calendarName;
    bool operator==(VersionSummary const&) const = default;
};

struct AmbiguousTask {
    char side = 'a';  // 'a' or 'b'
    Text uid;
    Text name;
    bool operator==(AmbiguousTask const&) const = default;
};

struct MatchingSummary {
    MatchMethod method = MatchMethod::Uid;
    std::int64_t matched = 0;
    std::int64_t unmatchedA = 0;
    std::int64_t unmatchedB = 0;
    std::vector<AmbiguousTask> ambiguous;
    double matchRate = 1;
    bool fallbackSuggested = false;
    bool activityIds = false;  // both plans carry activity IDs
};

struct FinishShift {
    std::optional<Day> a;
    std::optional<Day> b;
    std::optional<std::int64_t> workingDays;  // from a to b, in this version's calendar
    std::optional<std::int64_t> calendarDays;
    std::vector<Text> onDrivingPath;  // this version's leaves, plan order
};

struct CriticalPathChanges {
    std::vector<Text> joined;  // this version's uids
    std::vector<Text> left;  // the other version's uids
};

// Field changes of a matched pair.
struct DateFieldChange {
    bool finish = false;  // false: "start", true: "finish"
    std::optional<Day> a;
    std::optional<Day> b;
    std::optional<std::int64_t> workingDays;
    bool operator==(DateFieldChange const&) const = default;
};
struct DurationChange {
    double aHours = 0;
    double bHours = 0;
    bool operator==(DurationChange const&) const = default;
};
struct PercentCompleteChange {
    double a = 0;
    double b = 0;
    bool operator==(PercentCompleteChange const&) const = default;
};
struct NameChange {
    Text a;
    Text b;
    bool operator==(NameChange const&) const = default;
};
struct OutlineChange {
    std::optional<Text> aParent;
    std::optional<Text> bParent;
    std::optional<Text> aParentName;
    std::optional<Text> bParentName;
    int aLevel = 1;
    int bLevel = 1;
    bool operator==(OutlineChange const&) const = default;
};
struct ConstraintValue {
    Constraint type = Constraint::ASAP;  // the plan's null
    std::optional<Day> date;
    bool operator==(ConstraintValue const&) const = default;
};
struct ConstraintChange {
    ConstraintValue a;
    ConstraintValue b;
    bool operator==(ConstraintChange const&) const = default;
};
struct DeadlineChange {
    std::optional<Day> a;
    std::optional<Day> b;
    bool operator==(DeadlineChange const&) const = default;
};
struct FloatChange {
    std::int64_t aMinutes = 0;
    std::int64_t bMinutes = 0;
    bool operator==(FloatChange const&) const = default;
};
struct CriticalChange {
    bool a = false;
    bool b = false;
    bool operator==(CriticalChange const&) const = default;
};
struct LinkKey {
    Text predecessorUid;
    Text predecessorName;
    LinkType type = LinkType::FS;
    bool operator==(LinkKey const&) const = default;
};
struct LagChange {
    LinkKey link;
    std::int64_t aMinutes = 0;
    std::int64_t bMinutes = 0;
    bool operator==(LagChange const&) const = default;
};
struct LinksChange {
    std::vector<LinkKey> added;
    std::vector<LinkKey> removed;
    std::vector<LagChange> lagChanged;
    bool operator==(LinksChange const&) const = default;
};
struct AssignmentsChange {
    std::vector<Text> added;  // resource names, sorted
    std::vector<Text> removed;
    bool operator==(AssignmentsChange const&) const = default;
};
using TaskFieldChange = std::variant<DateFieldChange, DurationChange, PercentCompleteChange, NameChange, OutlineChange,
    ConstraintChange, DeadlineChange, FloatChange, CriticalChange, LinksChange, AssignmentsChange>;
// "start", "finish", "duration", "percentComplete", "name", "outline",
// "constraint", "deadline", "float", "critical", "links", "assignments"
char const* fieldChangeName(TaskFieldChange const& change);

struct SavedDatesDisagreement {
    char version = 'a';  // 'a' or 'b'
    DriveReason reason = DriveReason::later;  // later or earlier
    std::int64_t workingDays = 0;
    bool operator==(SavedDatesDisagreement const&) const = default;
};

enum class TaskChangeKind : std::uint8_t { added, removed, changed };

struct TaskChange {
    TaskChangeKind kind = TaskChangeKind::changed;
    Text uid;  // this version's, or the other's for a removed task
    Text aUid;  // changed only
    Text name;  // this version's, or the other's for a removed task
    std::vector<TaskFieldChange> changes;  // changed only; never empty
    MatchMethod matchedBy = MatchMethod::Uid;
    std::vector<SavedDatesDisagreement> savedDatesDisagree;
};

struct NotComparable {
    std::vector<std::string> fields;  // of "constraint", "deadline", "float", "critical"
    std::vector<char> sides;  // 'a' and/or 'b'
    std::vector<SourceField> missing;
    bool operator==(NotComparable const&) const = default;
};

struct ComparisonResult {
    VersionSummary a;
    VersionSummary b;
    MatchingSummary matching;
    FinishShift finish;
    CriticalPathChanges criticalPath;
    std::array<std::int64_t, kChangeCategoryCount> counts {};  // by ChangeCategory
    std::vector<TaskChange> tasks;
    bool calendarChanged = false;
    std::optional<NotComparable> notComparable;
    std::vector<std::string> notes;

    std::int64_t count(ChangeCategory c) const { return counts[static_cast<std::size_t>(c)]; }
};

ComparisonResult compareVersions(Project const& other, Project const& current, CompareOptions const& options = {});

// Every matched row, summaries included: this version's uid -> the other's.
std::unordered_map<Text, Text, TextHash> rowMatches(
    Project const& other, Project const& current, CompareOptions const& options = {});

// The other version's dates of each matched row, for drawing them as baseline
// bars; rows whose match lacks a date are left out.
std::unordered_map<Text, DaySpan, TextHash> comparedSpans(
    Project const& other, Project const& current, CompareOptions const& options = {});

bool hasActivityIds(Project const& project);
// Activity IDs when both plans have some, else uids.
MatchMethod defaultMatchMethod(Project const& other, Project const& current);

std::vector<ChangeCategory> changeCategoriesOf(TaskChange const& change);

}  // namespace vx
