#pragma once
// Date drivers: for every leaf task, why it starts when it does. Which links,
// constraint or project start allow its start, whether its saved start lies
// later or earlier than that, and which links actually drive it. Works on the
// dates the plan carries (nothing moves) with the engine's calendar, durations
// and link arithmetic, so the explanation agrees with what a reschedule would
// do.

#include "calendar.h"
#include "dates.h"
#include "engine.h"
#include "plan.h"

#include <cstdint>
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

struct DriveLink {
    Text uid;  // the predecessor
    LinkType type = LinkType::FS;
    std::int64_t lagDays = 0;          // whole working days
    std::optional<Day> allowsStart;    // the start this link alone allows
    bool driving = false;
    std::vector<Text> through;         // summaries the link was drawn from or to; empty when direct
    bool operator==(DriveLink const&) const = default;
};

struct DateDrive {
    Text uid;
    DriveReason reason = DriveReason::undated;
    std::optional<Day> allowedStart;  // the earliest start links, constraint and project start allow
    std::int64_t gapDays = 0;         // saved start against allowedStart; only for later and earlier
    std::vector<DriveLink> predecessors;
    bool operator==(DateDrive const&) const = default;
};

class DateDrivers {
public:
    CalendarRef calendar;
    std::string calendarName;
    std::vector<DateDrive> drives;  // one per leaf, in row order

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

    // Successors grouped by predecessor position: those of drive p lie in
    // [successorStart_[p], successorStart_[p + 1]).
    std::vector<SuccessorLink> successors_;
    std::vector<std::int32_t> successorPositions_;
    std::vector<std::uint32_t> successorStart_;
    std::vector<std::int32_t> predecessorPositions_;  // flat, in drive and link order
    std::vector<std::uint32_t> predecessorStart_;
    // Open addressing over drive positions (+1; 0 is free), keyed by uid.
    std::vector<std::int32_t> slots_;
};

DateDrivers analyzeDateDrivers(Project const& project);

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
        Text lastUid;   // the leaf with the latest finish
        bool operator==(Span const&) const = default;
    };
    std::optional<Span> span;
    std::string calendarName;
};

// Nothing when no task has the uid.
std::optional<TaskDateExplanation> explainTaskDates(Project const& project, DateDrivers const& drivers,
                                                    std::string_view uid);

enum class PathRole : std::uint8_t { drivingPredecessor, predecessor, drivenSuccessor, successor };
char const* pathRoleName(PathRole r);

// The tasks around one task and how they relate to it; empty when the task
// has no drive (a summary, an unknown uid).
std::unordered_map<Text, PathRole, TextHash> taskPathRoles(DateDrivers const& drivers, std::string_view uid);
// The same roles by position in `drivers.drives`; empty when the task has no drive.
std::vector<std::optional<PathRole>> pathRolesByPosition(DateDrivers const& drivers, std::string_view uid);

// Working days an engine task lasts by the engine's rule: 0 for a milestone,
// else its original minutes, its own dates or its hours; nothing when none of
// them says (the engine then takes 1).
std::optional<std::int64_t> knownDurationDays(ScheduleInputTask const& task, EngineCalendar const* calendar);

// Signed working days from a to b, both first moved forward to a working day.
std::int64_t workingDaysApart(Day a, Day b, EngineCalendar const* calendar);

}  // namespace vx
