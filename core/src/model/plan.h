#pragma once
// The plan model: one schedule as an immutable value. Nothing changes a plan
// or a record in it; an operation answers a new plan that shares every record
// it did not change, or the very same plan when nothing changed, so identity
// (`ProjectRef` pointers, `sameAs`) tells change. Tasks are held through a
// chunked, shared list, so a plan derived by editing one task of 100k shares
// all the others and all but one chunk of the list.
//
// Conventions: an empty `Text` or `DateText` is a missing value (the plan's
// JSON leaves such keys out, or writes null where a field is "text or null");
// a missing number is an empty std::optional, never NaN (readers map
// not-a-number to missing); dates are the plan's date-time texts, read by
// their day (`DateText::day`).

#include "base/dates.h"
#include "base/values.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

// Kinds of constraint. A task without a constraint holds ASAP (the plan's
// null); the other seven are stored under their codes.
enum class Constraint : std::uint8_t { ASAP, ALAP, MSO, MFO, SNET, SNLT, FNET, FNLT };
// All eight in the order of their codes, which is also the order Project XML
// numbers them in.
inline constexpr std::array<Constraint, 8> constraintTypes = {Constraint::ASAP, Constraint::ALAP, Constraint::MSO,
    Constraint::MFO, Constraint::SNET, Constraint::SNLT, Constraint::FNET, Constraint::FNLT};
// "ASAP", "ALAP", "MSO", ...
char const* constraintCode(Constraint c);
// The constraint of a code, or nothing when the text is not one of the eight.
std::optional<Constraint> constraintFromCode(std::string_view code);
bool isConstraintType(std::string_view code);
// MSO, MFO, SNET, SNLT, FNET and FNLT carry a date.
bool isDatedConstraint(Constraint c);
// MFO, FNET and FNLT date a finish: their date's time of day is the end of
// the day's work, and a midnight in a file means the working day before.
bool isFinishConstraint(Constraint c);

// Where a task stands by its percent complete.
enum class TaskStatus : std::uint8_t { TODO, IN_PROGRESS, DONE };
// DONE at 100 % or more, IN_PROGRESS above 0, else TODO.
inline TaskStatus statusFromPercent(double percent)
{
    if (percent >= 100) return TaskStatus::DONE;
    if (percent > 0) return TaskStatus::IN_PROGRESS;
    return TaskStatus::TODO;
}
// "TODO", "IN_PROGRESS", "DONE": the status as the page's texts and filters name it.
inline char const* taskStatusName(TaskStatus status)
{
    switch (status) {
    case TaskStatus::TODO: return "TODO";
    case TaskStatus::IN_PROGRESS: return "IN_PROGRESS";
    case TaskStatus::DONE: return "DONE";
    }
    return "TODO";
}

// Link kinds; any other text a source gives reads as finish-to-start.
enum class LinkType : std::uint8_t { FS, SS, FF, SF };
char const* linkTypeCode(LinkType t);  // "FS", "SS", "FF", "SF"
LinkType linkTypeFromCode(std::string_view code);  // unknown -> FS
char const* engineLinkTypeName(LinkType t);  // "FINISH_TO_START", ...

struct ExtendedValue {
    Text fieldId;
    Text value;  // never empty
    bool operator==(ExtendedValue const&) const = default;
};

struct PredecessorLink {
    Text predecessorUid;
    LinkType type = LinkType::FS;
    double lagDays = 0;  // working days of the plan's day length; negative for a lead
    std::optional<std::int64_t> lagMinutes;  // authoritative when present
    bool operator==(PredecessorLink const&) const = default;
};

// Members are grouped by use, not in the order of the plan's JSON: the fields
// scheduling reads come first, so a pass over 100k tasks touches as few
// cache lines of each record as it can.
struct ProjectTask {
    Text uid;
    DateText start;
    DateText finish;
    std::optional<double> estimatedHours;
    double percentComplete = 0;  // 0..100; readers store 0 for an unreadable value
    int outlineLevel = 1;  // readers store 1 for an unreadable value
    bool isMilestone = false;
    bool isSummary = false;
    bool isCritical = false;
    bool isManual = false;
    Constraint constraintType = Constraint::ASAP;
    DateText constraintDate;
    DateText deadline;
    std::optional<std::int64_t> totalSlackMinutes;
    List<PredecessorLink> predecessorLinks;

    Text id;
    Text name;
    Text notes;  // empty = absent
    Text notesOriginal;  // empty = absent
    DateText actualStart;
    DateText actualFinish;
    int priority = 500;  // readers store 500 for an unreadable value
    std::optional<double> plannedCost;
    std::optional<double> fixedCost;
    std::optional<double> baselineCost;
    DateText baselineStart;
    DateText baselineFinish;
    List<ExtendedValue> extendedValues;
    Text activityId;  // empty = absent

    bool operator==(ProjectTask const&) const = default;
};

// A task that takes no time: a milestone, or a task whose length is known to
// be zero (a file may give one without the milestone flag). It is scheduled
// as a milestone is, keeping its own flag.
inline bool takesNoTime(ProjectTask const& task)
{
    return task.isMilestone || task.estimatedHours == 0.0;
}

using TaskRef = std::shared_ptr<ProjectTask const>;
TaskRef makeTask(ProjectTask task);
// A new record: a copy of `base` with `change` applied, made in place.
template <class Change>
TaskRef makeTaskFrom(ProjectTask const& base, Change&& change);

namespace detail {
void* takeRecordBlock();
void giveRecordBlock(void* block) noexcept;
// Five cache lines: a record and its shared count. Every line of padding is a
// line more that each pass over a large plan streams through the cache.
constexpr std::size_t kRecordBlock = 320;

// Task records come and go by the hundred thousand (a reschedule of a large
// plan renews most of them), so they live in fixed-size blocks of a pool
// that keeps freed blocks for the next ones.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(PoolAllocator<U> const&) noexcept
    {
    }
    static constexpr bool pooled(std::size_t n) { return n == 1 && sizeof(T) <= kRecordBlock && alignof(T) <= 16; }
    T* allocate(std::size_t n)
    {
        if (pooled(n)) return static_cast<T*>(takeRecordBlock());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (pooled(n))
            giveRecordBlock(p);
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(PoolAllocator<U> const&) const noexcept
    {
        return true;
    }
};
}  // namespace detail

template <class Change>
TaskRef makeTaskFrom(ProjectTask const& base, Change&& change)
{
    auto made = std::allocate_shared<ProjectTask>(detail::PoolAllocator<ProjectTask>(), base);
    change(*made);
    return made;
}

// Task records live in a pool that keeps freed blocks for new records: the
// bytes it holds for live records, and the bytes it keeps free.
struct RecordPoolUse {
    std::size_t liveBytes = 0;
    std::size_t freeBytes = 0;
};
RecordPoolUse recordPoolUse();

enum class ResourceType : std::uint8_t { Work, Material, Cost };

struct ProjectResource {
    Text uid;
    Text name;
    Text email;
    ResourceType type = ResourceType::Work;
    Text materialLabel;
    Text initials;
    Text group;
    std::optional<double> maxUnits;
    std::optional<double> standardRate;
    std::optional<std::int64_t> standardRateFormat;
    std::optional<double> overtimeRate;
    std::optional<std::int64_t> overtimeRateFormat;
    std::optional<double> costPerUse;
    bool operator==(ProjectResource const&) const = default;
};

struct Assignment {
    Text taskUid;
    Text resourceUid;
    std::optional<int> unitsPct;  // 0..100
    bool operator==(Assignment const&) const = default;
};

enum class FieldType : std::uint8_t { TEXT, NUMBER, DATE, CHECKBOX, DROPDOWN };
char const* fieldTypeName(FieldType t);
std::optional<FieldType> fieldTypeFromName(std::string_view name);

struct ValueListItem {
    Text id;
    Text text;
    bool operator==(ValueListItem const&) const = default;
};

struct ExtendedAttribute {
    Text fieldId;
    Text name;
    FieldType fieldType = FieldType::TEXT;
    Text fieldName;  // empty = absent
    Text cfType;  // empty = absent
    List<Text> options;  // empty = absent
    List<ValueListItem> valueList;  // empty = absent
    bool operator==(ExtendedAttribute const&) const = default;
};

struct WorkingTime {
    Text from;
    Text to;
    bool operator==(WorkingTime const&) const = default;
};

struct CalendarException {
    DateText from;  // YYYY-MM-DD; empty = null
    DateText to;
    bool working = false;
    Text name;
    DateText fromDateTime;
    DateText toDateTime;
    Text enteredByOccurrences;
    Text occurrences;
    Text type;
    Text period;
    Text daysOfWeek;
    Text monthItem;
    Text monthPosition;
    Text month;
    Text monthDay;
    List<WorkingTime> workingTimes;
    bool operator==(CalendarException const&) const = default;
};

// Only a simple exception (both days, `to` not before `from`, type and
// period absent or "1") takes part in scheduling; the others are kept for
// writing back.
bool isSimpleException(CalendarException const& e);

struct ProjectCalendar {
    Text uid = "1";
    Text name = "Standard";
    std::vector<int> workDays;  // 0 = Sunday .. 6 = Saturday
    List<CalendarException> exceptions;
    bool operator==(ProjectCalendar const&) const = default;
};

// Kinds of source data a converted plan carried.
enum class SourceField : std::uint8_t { Constraints, Deadlines, Baselines, ActualStarts, StatusDate, ActivityIds };
char const* sourceFieldName(SourceField f);  // "constraints", "deadlines", ...
std::optional<SourceField> sourceFieldFromName(std::string_view name);

class SourceFields {
public:
    SourceFields() = default;
    SourceFields(std::initializer_list<SourceField> fields);
    bool has(SourceField f) const { return (bits_ >> static_cast<int>(f)) & 1u; }
    SourceFields with(SourceField f) const;
    std::vector<SourceField> list() const;  // in the order of the enum
    bool operator==(SourceFields const&) const = default;

private:
    std::uint8_t bits_ = 0;
};

// The tasks of a plan in row order: a persistent list of shared records.
class TaskList {
    struct Root;

public:
    TaskList();
    explicit TaskList(std::vector<TaskRef> tasks);

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    ProjectTask const& operator[](std::size_t row) const { return *ref(row); }
    TaskRef const& ref(std::size_t row) const;
    bool sameAs(TaskList const& other) const noexcept { return root_ == other.root_; }
    // Whether this value is the only holder of its chunks and of their
    // records: then no other list, plan or caller can see a record of it.
    bool heldAlone() const;
    std::vector<TaskRef> refs() const;
    // The row of each uid (its first row), built once per list value and
    // handed on to lists derived by replacing records that keep their uids.
    std::shared_ptr<TextIndex const> uidIndex() const;

    // The list with one record replaced (this list when it is the same record).
    TaskList set(std::size_t row, TaskRef task) const;
    // The list with rows [first, last) replaced by the given records.
    TaskList splice(std::size_t first, std::size_t last, std::vector<TaskRef> tasks) const;
    TaskList insert(std::size_t row, std::vector<TaskRef> tasks) const { return splice(row, row, std::move(tasks)); }
    TaskList erase(std::size_t first, std::size_t last) const { return splice(first, last, {}); }
    TaskList pushBack(TaskRef task) const { return splice(size_, size_, {std::move(task)}); }

    // Replaces many records at once, copying each touched chunk once.
    class Editor {
    public:
        explicit Editor(TaskList base);
        void set(std::size_t row, TaskRef task);
        TaskList finish();

    private:
        std::shared_ptr<Root const> root_;
        std::size_t size_;
        std::vector<std::vector<TaskRef>> touched_;  // per chunk; empty = untouched
        bool changed_ = false;
        bool sameUids_ = true;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ProjectTask;
        using difference_type = std::ptrdiff_t;
        using pointer = ProjectTask const*;
        using reference = ProjectTask const&;
        const_iterator() = default;
        reference operator*() const { return *ref(); }
        pointer operator->() const { return ref().get(); }
        TaskRef const& ref() const;
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            auto copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const_iterator const& o) const { return chunk_ == o.chunk_ && at_ == o.at_; }

    private:
        friend class TaskList;
        Root const* root_ = nullptr;
        std::size_t chunk_ = 0;
        std::size_t at_ = 0;
    };
    const_iterator begin() const;
    const_iterator end() const;
    // From a row.
    const_iterator at(std::size_t row) const;

    friend bool operator==(TaskList const& a, TaskList const& b);

private:
    std::shared_ptr<Root const> root_;
    std::size_t size_ = 0;
    std::pair<std::size_t, std::size_t> locate(std::size_t row) const { return locateIn(*root_, row); }
    static std::pair<std::size_t, std::size_t> locateIn(Root const& root, std::size_t row);
};

struct Project {
    Text name;
    std::shared_ptr<ProjectCalendar const> calendar;  // null when the source had none
    DateText startDate;
    DateText endDate;
    TaskList tasks;
    List<ProjectResource> resources;
    List<Assignment> assignments;
    List<ExtendedAttribute> extendedAttributes;
    bool newTasksAreManual = false;
    DateText statusDate;
    Text currency;
    std::optional<double> projectCost;
    std::optional<double> minutesPerDay;  // not positive or absent means 480
    List<Text> warnings;
    std::optional<SourceFields> readFields;  // only on plans from a cloud conversion

    // Equal values, calendars compared by content.
    friend bool operator==(Project const& a, Project const& b);
};

// A plan value. Identity of the pointer is identity of the plan.
using ProjectRef = std::shared_ptr<Project const>;
ProjectRef makeProject(Project project);

// Whether the plan carried data of a kind: always for plans read from a file
// (no readFields), else when the conversion listed the kind.
bool carriesField(Project const& project, SourceField field);

// How many levels below the plan's top level (its smallest outline level) a
// task may lie. A file with a task deeper is refused, and so is an edit that
// would put one there: an outline as deep as it has tasks would make outline
// numbers, and what walks the tree, grow with the square of its size.
inline constexpr int kMaxOutlineDepth = 100;

// Tree functions. Rows are positions in the list; -1 is "none".
std::int64_t taskIndex(TaskList const& tasks, std::string_view uid);
std::size_t subtreeEnd(TaskList const& tasks, std::size_t row);
bool hasSubtasks(TaskList const& tasks, std::size_t row);
std::vector<std::size_t> leafTasksUnder(TaskList const& tasks, std::size_t row);
std::int64_t parentIndex(TaskList const& tasks, std::size_t row);
bool isInsideSubtree(TaskList const& tasks, std::size_t row, std::size_t other);
// id = row number, isSummary = has subtasks, isMilestone cleared on summaries;
// a record whose three values already hold is kept, and the list itself when
// all are.
TaskList renumberTasks(TaskList const& tasks);

// Minutes per working day of the plan: minutesPerDay when positive, else 480.
double minutesPerDayOf(Project const& project);

// The first row of each uid, in constant time.
class TaskUidIndex {
public:
    explicit TaskUidIndex(TaskList const& tasks);
    std::int64_t find(std::string_view uid) const noexcept { return index_->find(uid); }

private:
    std::shared_ptr<TextIndex const> index_;
};

}  // namespace vx
