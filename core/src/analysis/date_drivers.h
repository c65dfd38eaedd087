#pragma once
// Date drivers: for every leaf task, why it starts when it does. Which links,
// constraint or project start allow its start, whether its saved start lies
// later or earlier than that, and which links actually drive it. Works on the
// dates the plan carries (nothing moves) with the engine's calendar, durations
// and link arithmetic, so the explanation agrees with what a reschedule would
// do.

#include "base/dates.h"
#include "base/large_memory.h"
#include "model/plan.h"
#include "schedule/calendar.h"
#include "schedule/engine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx {

enum class DriveReason : std::uint8_t {
    manual,
    started,
    alap,
    later,
    earlier,
    constraint,
    predecessors,
    projectStart,
    ownDate,
    undated,
    summary,  // explanations of summary tasks only
};
char const* driveReasonName(DriveReason r);  // "manual", "started", ...

struct SuccessorLink {
    Text uid;  // the successor
    LinkType type = LinkType::FS;
    std::int64_t lagDays = 0;
    bool operator==(SuccessorLink const&) const = default;
};

// The small members last: a large plan's drives hold a link for every link of
// the plan, and packed this way each takes one cache line.
struct DriveLink {
    Text uid;  // the predecessor
    std::int64_t lagDays = 0;  // whole working days
    std::vector<Text> through;  // summaries the link was drawn from or to; empty when direct
    std::optional<Day> allowsStart;  // the start this link alone allows
    LinkType type = LinkType::FS;
    bool driving = false;
    bool operator==(DriveLink const&) const = default;
};

// A read-only run of values inside a block that many runs share: the drivers
// of a plan keep the links of all their leaves in one block, so a plan of 100k
// tasks makes one allocation for them, not one per task. Copies share the
// block and keep it alive.
template <class T>
class SharedRun {
public:
    using value_type = T;
    using const_iterator = T const*;

    SharedRun() = default;
    // `size` values of `block` from `first`.
    SharedRun(std::shared_ptr<ReusableVector<T> const> const& block, std::size_t first, std::size_t size)
        : items_(size ? std::shared_ptr<T const>(block, block->data() + first) : nullptr)
        , size_(size)
    {
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T const* begin() const noexcept { return items_.get(); }
    T const* end() const noexcept { return items_.get() + size_; }
    T const& operator[](std::size_t i) const noexcept { return items_.get()[i]; }
    T const& front() const noexcept { return items_.get()[0]; }
    T const& back() const noexcept { return items_.get()[size_ - 1]; }

    friend bool operator==(SharedRun const& a, SharedRun const& b)
    {
        if (a.size_ != b.size_) return false;
        for (std::size_t i = 0; i < a.size_; ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

private:
    std::shared_ptr<T const> items_;  // the first value, owning the whole block
    std::size_t size_ = 0;
};

struct DateDrive {
    Text uid;
    DriveReason reason = DriveReason::undated;
    std::optional<Day> allowedStart;  // the earliest start links, constraint and project start allow
    std::int64_t gapDays = 0;  // saved start against allowedStart; only for later and earlier
    SharedRun<DriveLink> predecessors;
    bool operator==(DateDrive const&) const = default;
};

class DateDrivers {
public:
    CalendarRef calendar;
    std::string calendarName;
    ReusableVector<DateDrive> drives;  // one per leaf, in row order

    // The drive of a leaf; none for summaries and unknown uids.
    DateDrive const* driveOf(std::string_view uid) const;
    // Position of a leaf's drive in `drives`, or -1.
    std::int64_t positionOf(std::string_view uid) const;
    // The links from a task to its successors, in the order the leaves and
    // their links are visited.
    std::span<SuccessorLink const> successorsOfTask(std::string_view uid) const;
    std::span<SuccessorLink const> successorsAt(std::size_t position) const;
    // Positions of the predecessors of the drive at `position`, one per
    // entry of its `predecessors` (-1 for none), and of its successors, one
    // per entry of `successorsAt`.
    std::span<std::int32_t const> predecessorPositions(std::size_t position) const;
    std::span<std::int32_t const> successorPositions(std::size_t position) const;

private:
    friend DateDrivers analyzeDateDrivers(Project const& project);
    void indexDrives();

    // Successors grouped by predecessor position. Only the few tasks a user
    // asks about need them, so they are worked out from the drives' links on
    // the first question, not with the drives; copies share them.
    struct Successors;
    Successors const* successorTables() const;
    std::shared_ptr<Successors> successors_;
    ReusableVector<std::int32_t> predecessorPositions_;  // flat, in drive and link order
    ReusableVector<std::uint32_t> predecessorStart_;
    // Drives by uid: through the plan's own uid index and the drive of each
    // row when every uid names one row, else open addressing over drive
    // positions (+1; 0 is free).
    std::shared_ptr<TextIndex const> rowOfUid_;
    ReusableVector<std::int32_t> driveOfRow_;
    ReusableVector<std::int32_t> slots_;
};

DateDrivers analyzeDateDrivers(Project const& project);

// What the version comparison needs of the date drivers of a whole plan, on
// the engine's compact input and without the explanation's texts and lists:
// each leaf's reason and gap, and which of its links drive it. Leaves are the
// input's tasks, as in `DateDrivers::drives`; links are the input's links.
struct LeafDrives {
    std::vector<DriveReason> reasons;
    std::vector<std::int64_t> gapDays;
    std::vector<std::uint32_t> linkStart;  // links of leaf p: [linkStart[p], linkStart[p + 1])
    std::vector<char> driving;  // by link
};
// What a leaf's record says beyond the engine's input: it is scheduled by
// hand, it has started.
constexpr std::uint8_t kLeafManual = 1;
constexpr std::uint8_t kLeafStarted = 2;
std::uint8_t leafRecordFlags(ProjectTask const& record);
// `flags`: leafRecordFlags of each leaf's record. `out` keeps its memory.
void analyzeLeafDrives(EngineInput const& input, std::vector<std::uint8_t> const& flags, LeafDrives& out);
// The leaves a leaf's start hangs on: reachable from `start` over driving
// links towards predecessors, `start` itself left out (its "drivingPredecessor"
// path roles). `seen` is the caller's memory, one flag per leaf.
void drivingPredecessorsOf(
    EngineInput const& input, LeafDrives const& drives, std::size_t start, std::vector<char>& seen);

struct ExplainedSuccessor : SuccessorLink {
    bool driven = false;  // the successor's drive lists this task as a driving predecessor
    bool operator==(ExplainedSuccessor const&) const = default;
};

struct TaskDateExplanation : DateDrive {
    bool isSummary = false;
    std::vector<ExplainedSuccessor> successors;
    struct ConstraintInfo {
        Constraint type = Constraint::ASAP;
        std::optional<Day> date;
        bool operator==(ConstraintInfo const&) const = default;
    };
    std::optional<ConstraintInfo> constraint;
    struct DeadlineInfo {
        Day date = 0;
        std::int64_t daysLate = 0;
        bool operator==(DeadlineInfo const&) const = default;
    };
    std::optional<DeadlineInfo> deadline;
    struct Span {
        Text firstUid;  // the leaf with the earliest start
        Text lastUid;  // the leaf with the latest finish
        bool operator==(Span const&) const = default;
    };
    std::optional<Span> span;
    std::string calendarName;
};

// Nothing when no task has the uid.
std::optional<TaskDateExplanation> explainTaskDates(
    Project const& project, DateDrivers const& drivers, std::string_view uid);

enum class PathRole : std::uint8_t { drivingPredecessor, predecessor, drivenSuccessor, successor };
char const* pathRoleName(PathRole r);

// The tasks around one task and how they relate to it; empty when the task
// has no drive (a summary, an unknown uid).
std::unordered_map<Text, PathRole, TextHash> taskPathRoles(DateDrivers const& drivers, std::string_view uid);
// The same roles by position in `drivers.drives`; empty when the task has no drive.
std::vector<std::optional<PathRole>> pathRolesByPosition(DateDrivers const& drivers, std::string_view uid);

// Signed working days from a to b, both first moved forward to a working day.
std::int64_t workingDaysApart(Day a, Day b, EngineCalendar const* calendar);

}  // namespace vx
